#pragma once

#include <frame/KnobSets.h>
#include <panels/CableHost.h>

namespace velunk::test
{

// A cable host that ignores every gesture: for panels that a test only builds,
// lays out, paints or feeds.
struct NullCableHost : CableHost
{
    void jackDragStart (Jack*) override {}
    void jackDragMove (juce::Point<int>) override {}
    void jackDragEnd (juce::Point<int>) override {}
    void jackRightClicked (Jack*) override {}
    KnobSets& knobSets() override { return sets; }

    KnobSets sets;
};

} // namespace velunk::test
