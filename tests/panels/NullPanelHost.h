#pragma once

#include <frame/KnobSets.h>
#include <panels/PanelHost.h>

namespace velunk::test
{

// A panel host that ignores every gesture and keeps knob sets of its own: for
// panels that a test only builds, lays out, paints or feeds.
struct NullPanelHost : PanelHost
{
    void jackDragStart (Jack*) override {}
    void jackDragMove (juce::Point<int>) override {}
    void jackDragEnd (juce::Point<int>) override {}
    void jackRightClicked (Jack*) override {}
    KnobSets& knobSets() override { return sets; }

    KnobSets sets;
};

} // namespace velunk::test
