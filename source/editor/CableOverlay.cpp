#include "editor/CableOverlay.h"

// The cable drawing and the overlay's own gestures are not built yet: the
// overlay draws nothing and lets every click through.

namespace velunk
{

CableOverlay::CableOverlay()
{
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (true);
}

CableOverlay::~CableOverlay() = default;

void CableOverlay::mouseDown (const juce::MouseEvent&) {}

void CableOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && onDragMove)
        onDragMove (e.getScreenPosition());
}

void CableOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (dragging && onDragEnd)
        onDragEnd (e.getScreenPosition());
}

bool CableOverlay::hitTest (int, int)
{
    return false;
}

void CableOverlay::paint (juce::Graphics&) {}

bool CableOverlay::keyPressed (const juce::KeyPress&)
{
    return false;
}

bool CableOverlay::findCable (juce::Point<float>, Cable&) const
{
    return false;
}

juce::Path CableOverlay::cablePath (juce::Point<float>, juce::Point<float>) const
{
    return {};
}

void CableOverlay::strokeCable (juce::Graphics&, juce::Point<float>, juce::Point<float>, juce::Colour, float, float) const {}

void CableOverlay::drawCable (juce::Graphics&, juce::Point<float>, juce::Point<float>, juce::Colour, float) const {}

void CableOverlay::drawPlug (juce::Graphics&, juce::Point<float>, juce::Colour, float) {}

void CableOverlay::drawSuggestions (juce::Graphics&) const {}

} // namespace velunk
