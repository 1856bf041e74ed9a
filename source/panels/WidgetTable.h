#pragma once

#include "look/KnobLook.h"
#include "panels/CableHost.h"
#include "panels/Jack.h"
#include "panels/PanelBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace velunk
{

// One widget of a panel as the panel's table lists it. A table's order is
// the order its widgets join the panel: later ones lie on top, and the editor
// finds the jacks in it.
struct WidgetRow
{
    enum Type
    {
        knob,         // LabeledKnob
        miniKnob,     // MiniKnob
        switchButton, // SwitchButton
        modeBox,      // ModeBox
        stepper,      // SemitoneStepper
        jack,         // Jack of port `port` in direction `dir`
        placed        // a lamp or control the panel makes and owns itself
    };

    Type type;
    juce::String suffix;          // appended to the module key: the bound parameter
    juce::String text;            // knob legend, button text or jack label
    juce::Rectangle<int> bounds;  // a jack given no width keeps its own size
    int capRole = capRoleDefault;
    Jack::Dir dir = Jack::input;
    int port = 0;
    juce::StringArray items;      // mode box items; none: the choice parameter's own
    juce::Component* component = nullptr;
};

namespace rows
{
    WidgetRow knob (const juce::String& suffix, const juce::String& legend, juce::Rectangle<int> bounds,
                    int capRole = capRoleDefault);
    WidgetRow miniKnob (const juce::String& suffix, juce::Rectangle<int> bounds);
    WidgetRow switchButton (const juce::String& suffix, const juce::String& text, juce::Rectangle<int> bounds);
    WidgetRow modeBox (const juce::String& suffix, juce::Rectangle<int> bounds, const juce::StringArray& items = {});
    WidgetRow stepper (const juce::String& suffix, juce::Rectangle<int> bounds);
    WidgetRow input (int port, const juce::String& label, juce::Point<int> topLeft);
    WidgetRow output (int port, const juce::String& label, juce::Point<int> topLeft);
    WidgetRow placed (juce::Component& component, juce::Rectangle<int> bounds);
} // namespace rows

// A section frame of a panel and its label.
struct SectionRow
{
    juce::Rectangle<int> box;
    juce::String label;
};

// A fixed legend of a panel, in the palette's dim text colour.
struct LegendRow
{
    juce::Rectangle<int> box;
    juce::String text;
    float height;
    juce::Justification justification = juce::Justification::centred;
    float kerning = 0.0f;
};

void paintSections (juce::Graphics& g, const std::vector<SectionRow>& sections);
void paintLegends (juce::Graphics& g, const std::vector<LegendRow>& legends);

// Makes the widgets of a panel's table, adds them to the panel in table order
// and gives them their bounds when the panel is laid out. Parameters are the
// module key followed by each row's suffix; jacks take their port's kind from
// the kind's port lists.
class PanelWidgets
{
public:
    PanelWidgets (PanelBase& panel, juce::AudioProcessorValueTreeState& parameters, CableHost& host,
                  const char* kindCode, int graphIndex, const juce::String& key);
    ~PanelWidgets();

    juce::Component& add (const WidgetRow& row);
    void add (const std::vector<WidgetRow>& table);

    // Every widget to its row's bounds (a jack without width: its corner only).
    void layout() const;

    // The made widget of type T bound to the module key + suffix; null when none.
    template <typename T>
    T* find (const juce::String& suffix) const
    {
        for (const auto& w : made)
            if (auto* t = dynamic_cast<T*> (w.component.get()))
                if (t->paramId == key + suffix)
                    return t;
        return nullptr;
    }

    Jack* findJack (Jack::Dir dir, int port) const;

    const juce::String key;

private:
    struct Made
    {
        std::unique_ptr<juce::Component> component; // null for placed rows
        juce::Component* placed;
        WidgetRow row;
    };

    PanelBase& panel;
    juce::AudioProcessorValueTreeState& parameters;
    CableHost& host;
    const char* const kindCode;
    const int graphIndex;
    std::vector<Made> made;

    JUCE_DECLARE_NON_COPYABLE (PanelWidgets)
};

} // namespace velunk
