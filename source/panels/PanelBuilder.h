#pragma once

#include "panels/Jack.h"
#include "panels/Led.h"
#include "panels/PanelArgs.h"
#include "panels/PanelBase.h"
#include "panels/PanelHost.h"
#include "frame/ModuleFrame.h"
#include "frame/ModuleKinds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

// Panels whose face is plain data: a table of widgets at fixed plate pixels,
// a table of section frames and a table of legends, turned into components and
// drawing by one builder. A panel class derived from TablePanel (below) adds
// its widget tables through its builder and names its frames and legends in
// its constructor; the base lays the widgets out and paints the rest. A panel
// with a face of its own may use a PanelBuilder member directly.
namespace velunk
{

class HoldButton;
class ToggleSwitch;

// One widget of a panel table. Tables list widgets in the order they are
// added to the panel: that order decides which stands on top and the order in
// which the editor collects the jacks.
struct PanelPiece
{
    enum Type
    {
        knob,
        jack,
        lamp,
        modeBox,
        stepper,
        toggle,    // a latching switch bound to a two-state parameter
        miniKnob,  // an unlabelled knob (the sequencers' stages)
        fader,     // a plain vertical slider (a filter bank's bands)
        holdButton // a momentary button; the panel gives it its action
    };

    Type type;
    int x, y, w, h;     // a jack takes only its top-left corner: its size is its own
    const char* suffix; // bound widgets: appended to the panel's parameter prefix
    const char* text;   // knob or jack legend, button text; a mode box's items, separated by "|"
    Jack::Dir dir;      // jack
    int index;          // jack: port index; lamp: index into the panel's lamps
    int capRole;        // knob
};

// Where a table is stamped more than once, channel by channel: channel c
// (from 0) is moved by c times (dx, dy), its lamp indices advance by c, its
// input ports by c times inputStride and its output ports by c times
// outputStride (a kind whose channels own two inputs each has a stride of 2),
// and "#" in a suffix, legend or label reads as the channel number c + 1
// (".lev#" becomes ".lev2", "#.freq" becomes "2.freq").
struct PanelRepeat
{
    int count = 1;
    int dx = 0;
    int dy = 0;
    int inputStride = 1;
    int outputStride = 1;
};

namespace piece
{
constexpr PanelPiece knob (const char* suffix, const char* label, int x, int y, int w, int h, int capRole = 0)
{
    return { PanelPiece::knob, x, y, w, h, suffix, label, Jack::input, 0, capRole };
}

constexpr PanelPiece input (int port, const char* label, int x, int y)
{
    return { PanelPiece::jack, x, y, Jack::standardWidth, Jack::standardHeight, "", label, Jack::input, port, 0 };
}

constexpr PanelPiece output (int port, const char* label, int x, int y)
{
    return { PanelPiece::jack, x, y, Jack::standardWidth, Jack::standardHeight, "", label, Jack::output, port, 0 };
}

constexpr PanelPiece lamp (int index, int x, int y, int w, int h)
{
    return { PanelPiece::lamp, x, y, w, h, "", "", Jack::input, index, 0 };
}

// items: the choice parameter's choices in order, as the panel shows them;
// empty where the panel shows the parameter's own names for them.
constexpr PanelPiece modeBox (const char* suffix, const char* items, int x, int y, int w, int h)
{
    return { PanelPiece::modeBox, x, y, w, h, suffix, items, Jack::input, 0, 0 };
}

constexpr PanelPiece stepper (const char* suffix, int x, int y, int w, int h)
{
    return { PanelPiece::stepper, x, y, w, h, suffix, "", Jack::input, 0, 0 };
}

constexpr PanelPiece toggle (const char* suffix, const char* text, int x, int y, int w, int h)
{
    return { PanelPiece::toggle, x, y, w, h, suffix, text, Jack::input, 0, 0 };
}

constexpr PanelPiece miniKnob (const char* suffix, int x, int y, int w, int h, int capRole = 0)
{
    return { PanelPiece::miniKnob, x, y, w, h, suffix, "", Jack::input, 0, capRole };
}

constexpr PanelPiece fader (const char* suffix, int x, int y, int w, int h)
{
    return { PanelPiece::fader, x, y, w, h, suffix, "", Jack::input, 0, 0 };
}

constexpr PanelPiece holdButton (const char* text, int x, int y, int w, int h)
{
    return { PanelPiece::holdButton, x, y, w, h, "", text, Jack::input, 0, 0 };
}
} // namespace piece

// A section frame of a panel (PanelBase::sectionBox).
struct PanelSection
{
    int x, y, w, h;
    const char* label;
};

// A one-line legend in textDim, plain, shortened with an ellipsis when it does
// not fit.
struct PanelLegend
{
    const char* text;
    int x, y, w, h;
    float height;
    int justification; // juce::Justification flags
};

// "#" in text read as channel + 1.
juce::String withChannel (const char* text, int channel);

void paintSections (juce::Graphics& g, const PanelSection* sections, size_t count, PanelRepeat repeat = {});
void paintLegends (juce::Graphics& g, const PanelLegend* legends, size_t count, PanelRepeat repeat = {});

template <size_t N>
void paintSections (juce::Graphics& g, const PanelSection (&sections)[N], PanelRepeat repeat = {})
{
    paintSections (g, sections, N, repeat);
}

template <size_t N>
void paintLegends (juce::Graphics& g, const PanelLegend (&legends)[N], PanelRepeat repeat = {})
{
    paintLegends (g, legends, N, repeat);
}

// Makes a panel's widgets from its tables and owns them. Knobs, boxes,
// steppers, switches and faders bind the parameter prefix followed by their
// suffix; jacks carry the panel's graph index and take their signal kind from
// the kind's port list; lamps are the panel's own members, named by index.
class PanelBuilder
{
public:
    PanelBuilder (PanelBase& panel, juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                  const char* kindCode, juce::String parameterPrefix);

    // For a panel that binds no parameter: its tables hold jacks and lamps only.
    PanelBuilder (PanelBase& panel, PanelHost& host, int graphIndex, const char* kindCode);
    ~PanelBuilder();

    // Makes the table's widgets in order, channel by channel, adding each to
    // the panel and making it visible at once.
    void add (const PanelPiece* table, size_t count, const std::vector<Led*>& lamps, PanelRepeat repeat = {});

    void add (const PanelPiece* table, size_t count, std::initializer_list<Led*> lamps = {}, PanelRepeat repeat = {})
    {
        add (table, count, std::vector<Led*> (lamps), repeat);
    }

    template <size_t N>
    void add (const PanelPiece (&table)[N], std::initializer_list<Led*> lamps = {}, PanelRepeat repeat = {})
    {
        add (table, N, lamps, repeat);
    }

    // A row of lamps, lamp i named by index i.
    template <size_t N, size_t L>
    void add (const PanelPiece (&table)[N], std::array<Led, L>& lamps, PanelRepeat repeat = {})
    {
        std::vector<Led*> row;
        for (auto& lamp : lamps)
            row.push_back (&lamp);
        add (table, N, row, repeat);
    }

    // Gives every widget made so far its table bounds (a jack its corner).
    void layout() const;

    // The jacks, switches and hold buttons made, each in the order they were added.
    std::vector<Jack*> jacks;
    std::vector<ToggleSwitch*> toggles;
    std::vector<HoldButton*> holdButtons;

    // Every widget made, in the order it was added, with its table bounds.
    struct Placed
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
        bool cornerOnly;
    };
    std::vector<Placed> placed;

private:
    juce::Component* make (const PanelPiece& piece, const std::vector<Led*>& lamps, int channel,
                           const PanelRepeat& repeat);
    juce::Component* makeJack (const PanelPiece& piece, int channel, const PanelRepeat& repeat);
    juce::Component* makeModeBox (const PanelPiece& piece, const juce::String& id);

    PanelBase& panel;
    juce::AudioProcessorValueTreeState* const parameters;
    PanelHost& host;
    const int graphIndex;
    const char* const kindCode;
    const juce::String prefix;
    std::vector<std::unique_ptr<juce::Component>> owned;

    JUCE_DECLARE_NON_COPYABLE (PanelBuilder)
};

// A panel whose face is its tables: the header shows its kind's title and
// subtitle, its constructor adds its widgets through `builder`, resized() lays
// them out, and paintPanel() paints the section frames and legends it named.
// A panel that draws more overrides paintPanel() and calls this one first.
class TablePanel : public PanelBase
{
public:
    TablePanel (const ModuleKind& kind, const juce::String& tag, juce::AudioProcessorValueTreeState& parameters,
                PanelHost& host, int graphIndex, const juce::String& parameterPrefix);

    // For a panel that binds no parameter.
    TablePanel (const ModuleKind& kind, const juce::String& tag, PanelHost& host, int graphIndex);
    ~TablePanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;

protected:
    template <size_t N>
    void showSections (const PanelSection (&table)[N], PanelRepeat repeat = {})
    {
        sectionRows = { table, N, repeat };
    }

    template <size_t N>
    void showLegends (const PanelLegend (&table)[N], PanelRepeat repeat = {})
    {
        legendRows = { table, N, repeat };
    }

    PanelBuilder builder;

private:
    template <typename Row>
    struct Rows
    {
        const Row* first = nullptr;
        size_t count = 0;
        PanelRepeat repeat;
    };
    Rows<PanelSection> sectionRows;
    Rows<PanelLegend> legendRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TablePanel)
};

// The factory of a panel class made from the standard arguments: the
// parameter tree, the panel host, the graph index, the module key and the tag.
template <typename PanelClass>
std::unique_ptr<PanelBase> makePanel (const PanelArgs& args)
{
    return std::make_unique<PanelClass> (args.parameters, args.host, args.graphIndex, args.key, args.tag);
}

// The factory of a panel class that also acts on its module (plays it or
// clears it), made from the standard arguments followed by the module; none
// when the module is not of that class.
template <typename PanelClass, typename ModuleClass>
std::unique_ptr<PanelBase> makePanelOn (const PanelArgs& args)
{
    auto* module = dynamic_cast<ModuleClass*> (&args.module);
    jassert (module != nullptr); // a registry row names the wrong module class
    if (module == nullptr)
        return nullptr;
    return std::make_unique<PanelClass> (args.parameters, args.host, args.graphIndex, args.key, args.tag, *module);
}

// Runs fn (panel, module) when the panel and the module are of the given
// classes; the live feeds use it, so that a feed handed another kind's panel
// or module does nothing.
template <typename PanelClass, typename ModuleClass, typename Fn>
void feedAs (PanelBase& panel, const Module& module, Fn&& fn)
{
    auto* p = dynamic_cast<PanelClass*> (&panel);
    auto* m = dynamic_cast<const ModuleClass*> (&module);
    if (p != nullptr && m != nullptr)
        fn (*p, *m);
}

} // namespace velunk
