#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velunk
{

class Jack;

// What a jack reports its mouse gestures to. The editor implements it; a
// panel only passes it on to its jacks, so panels never see the editor.
class CableHost
{
public:
    virtual ~CableHost() = default;

    // A press on the jack that is not a popup press.
    virtual void jackDragStart (Jack* jack) = 0;
    // The pointer moved after a press on a jack (screen coordinates).
    virtual void jackDragMove (juce::Point<int> screenPos) = 0;
    // The button went up after a press on a jack, unless it was a popup release.
    virtual void jackDragEnd (juce::Point<int> screenPos) = 0;
    // A popup press (right button, or the control key held) on the jack.
    virtual void jackRightClicked (Jack* jack) = 0;
};

} // namespace velunk
