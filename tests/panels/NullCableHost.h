#pragma once

#include "panels/CableHost.h"

namespace velunk::test
{

// A cable host for panels under test that ignores every jack gesture.
struct NullCableHost : CableHost
{
    void jackDragStart (Jack*) override {}
    void jackDragMove (juce::Point<int>) override {}
    void jackDragEnd (juce::Point<int>) override {}
    void jackRightClicked (Jack*) override {}
};

} // namespace velunk::test
