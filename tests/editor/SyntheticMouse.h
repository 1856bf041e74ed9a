#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk::test
{

// A mouse event on `target` at a local position with the given buttons and
// keys held, for sending straight to a component's mouse handlers.
inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position,
                                 juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, position, now, clicks, false);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys ctrlLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

// A press and a release at the same place.
inline void click (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    target.mouseDown (mouseAt (target, position, mods));
    target.mouseUp (mouseAt (target, position, mods));
}

inline void click (juce::Component& target, juce::ModifierKeys mods)
{
    click (target, target.getLocalBounds().getCentre().toFloat(), mods);
}

} // namespace velunk::test
