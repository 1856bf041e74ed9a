#pragma once

#include "panels/Controls.h"
#include "panels/Jack.h"
#include "panels/Knobs.h"
#include "panels/Led.h"
#include "panels/PanelBase.h"
#include "panels/PanelRegistry.h"
#include "frame/Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

// Panels whose face is plain data: a table of rows, one per knob, mode box,
// switch, button, jack or lamp, in the order the panel adds them (which
// decides what lies on top and the order in which the editor finds the
// jacks), and the section frames and legends drawn behind them. One builder
// turns any such table into widgets and lays them out.
namespace velunk::table
{

// Panel-local pixels. Plain numbers, so tables are constant data.
struct Bounds
{
    int x, y, w, h;

    juce::Rectangle<int> toRectangle() const noexcept { return { x, y, w, h }; }
};

enum class Make
{
    knob,   // LabeledKnob on key + id
    box,    // ModeBox on key + id, listing the parameter's choices
    toggle, // ToggleSwitch on key + id
    hold,   // HoldButton; the panel gives it its action
    jack,   // Jack on port `index`; only the top-left of bounds counts
    lamp    // Led number `index`
};

struct Row
{
    Make make;
    const char* id;     // parameter suffix after the key (and unit number)
    const char* text;   // legend or button text; a jack of a repeated group
                        // without one shows its unit number
    int index;          // jack: port; lamp: lamp number; knob: cap role
    Jack::Dir dir;
    Bounds bounds;
};

constexpr Row knob (const char* id, const char* legend, Bounds b, int capRole = capRoleDefault)
{
    return { Make::knob, id, legend, capRole, Jack::input, b };
}

constexpr Row box (const char* id, Bounds b) { return { Make::box, id, nullptr, 0, Jack::input, b }; }

constexpr Row toggle (const char* id, const char* text, Bounds b)
{
    return { Make::toggle, id, text, 0, Jack::input, b };
}

constexpr Row hold (const char* text, Bounds b) { return { Make::hold, nullptr, text, 0, Jack::input, b }; }

constexpr Row input (int port, const char* legend, int x, int y)
{
    return { Make::jack, nullptr, legend, port, Jack::input, { x, y, Jack::standardWidth, Jack::standardHeight } };
}

constexpr Row output (int port, const char* legend, int x, int y)
{
    return { Make::jack, nullptr, legend, port, Jack::output, { x, y, Jack::standardWidth, Jack::standardHeight } };
}

constexpr Row lamp (int number, Bounds b) { return { Make::lamp, nullptr, nullptr, number, Jack::input, b }; }

// A constant array seen as a range.
template <typename T>
struct List
{
    const T* first = nullptr;
    int size = 0;

    const T* begin() const noexcept { return first; }
    const T* end() const noexcept { return first + size; }
};

template <typename T, std::size_t N>
constexpr List<T> list (const T (&items)[N])
{
    return { items, (int) N };
}

// How a group of rows repeats over a kind's channels or bays: copy u (from 0)
// moves down by u × dy, its ports and lamp numbers advance by u × their step,
// and with `numbered` its parameter IDs carry the unit number u + 1 after the
// module key ("envA" "3" ".attack").
struct Repeat
{
    int count = 1;
    int dy = 0;
    int inputStep = 0;
    int outputStep = 0;
    int lampStep = 0;
    bool numbered = false;
};

struct Group
{
    List<Row> rows;
    Repeat repeat;
};

// A section frame (PanelBase::sectionBox) and its label.
struct Section
{
    Bounds box;
    const char* label;
};

// A legend in the dim text colour; too long a text ends in an ellipsis.
struct Legend
{
    const char* text;
    Bounds box;
    float height;
    juce::Justification::Flags justification;
};

struct PanelTable
{
    List<Group> groups;       // made and added in this order
    List<Section> sections;   // drawn in this order, behind the widgets
    List<Legend> legends;
    bool brand = true;        // the brand line at the foot of the plate
};

// The widgets a table made, by kind, each list in add order; lamps by number.
// Declared so that each list goes before the lists made before it.
class Parts
{
public:
    Parts (PanelBase& panel, const PanelArgs& args);
    ~Parts();

    // Makes every row of the group (for every unit), adds it to the panel and shows it.
    void add (const Group& group);

    // Gives every widget its bounds (jacks keep their own size).
    void layOut();

    // Lamp `number`; made by the table.
    Led& lamp (int number) const;

    // The knob turning key + suffix, or null.
    LabeledKnob* knob (const juce::String& suffix) const;

    std::vector<std::unique_ptr<LabeledKnob>> knobs;
    std::vector<std::unique_ptr<ModeBox>> boxes;
    std::vector<std::unique_ptr<ToggleSwitch>> toggles;
    std::vector<std::unique_ptr<HoldButton>> holds;
    std::vector<std::unique_ptr<Jack>> jacks;
    std::vector<std::unique_ptr<Led>> lamps;

private:
    void addRow (const Row& row, const juce::String& prefix, int unit, const Repeat& repeat);

    struct Placed
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
        bool topLeftOnly;
    };

    PanelBase& panel;
    juce::AudioProcessorValueTreeState& parameters;
    CableHost& host;
    const int graphIndex;
    const juce::String key;
    const ports::KindPorts kindPorts;
    std::vector<Placed> placed;

    JUCE_DECLARE_NON_COPYABLE (Parts)
};

// A panel that is nothing but its table: the kind's title and subtitle from
// the kind table, the widgets of the table, its sections and legends.
// Panels with behaviour of their own derive from it.
class TablePanel : public PanelBase
{
public:
    TablePanel (const PanelArgs& args, const PanelTable& table);
    ~TablePanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;

    const PanelTable& table;
    Parts parts;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TablePanel)
};

// Carries a module's published lamp levels, in order, into lamps 0, 1, ... of
// its table panel by the lamp rule. Lamps are display values: relaxed loads.
template <typename Levels>
void feedLamps (PanelBase& panel, const Levels& levels)
{
    const auto& parts = static_cast<TablePanel&> (panel).parts;
    int number = 0;
    for (const auto& level : levels)
        parts.lamp (number++).setLevel (level.load (std::memory_order_relaxed));
}

} // namespace velunk::table
