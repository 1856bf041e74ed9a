#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// Stands as a component's cached image and passes every repaint of it and
// its children on to the window while open; while shut, it keeps back what
// was asked (the children's own pictures still learn what they must redraw)
// and asks for it all when opened again. Painting is the component's own.
class RepaintGate : public juce::CachedComponentImage
{
public:
    explicit RepaintGate (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return pass (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override { return pass (area); }
    void releaseResources() override {}

    void setOpen (bool shouldBeOpen);

    // What was kept back since the gate shut, in the component's coordinates.
    juce::Rectangle<int> held() const noexcept { return kept; }

private:
    bool pass (juce::Rectangle<int> area)
    {
        if (open)
            return true;
        kept = kept.isEmpty() ? area : kept.getUnion (area);
        return false;
    }

    juce::Component& component;
    juce::Rectangle<int> kept;
    bool open = true;

    // Its component owns it and deletes it when another image takes its place.
    JUCE_DECLARE_WEAK_REFERENCEABLE (RepaintGate)
};

} // namespace velunk
