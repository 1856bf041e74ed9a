#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hand-made mouse events sent straight to a component's handlers, so widget
// interaction can be tested without a window or a pointer. One object follows
// one press: down, drags, up, like the framework delivers them.
// (The GUI tests' rig::SyntheticMouse sends its events through a window on
// the desktop instead, as the pointer would.)
namespace velunk::test
{

using Mods = juce::ModifierKeys;

inline const Mods leftButton { Mods::leftButtonModifier };
inline const Mods rightButton { Mods::rightButtonModifier };
inline const Mods ctrlClick { Mods::leftButtonModifier | Mods::ctrlModifier };
inline const Mods altClick { Mods::leftButtonModifier | Mods::altModifier };

// The value bubble of a dragged slider goes to the desktop, which needs a
// display; a test gives it this parent instead.
struct BubbleHost : juce::Component
{
    void take (juce::Slider& slider) { slider.setPopupDisplayEnabled (true, false, this); }
};

class HandlerMouse
{
public:
    explicit HandlerMouse (juce::Component& target) : component (target) {}

    void down (juce::Point<float> at, Mods mods = leftButton, int clicks = 1)
    {
        downAt = at;
        buttons = mods;
        component.mouseDown (event (at, mods, clicks, false));
    }

    // A drag by (dx, dy) from where the button went down.
    void dragBy (float dx, float dy)
    {
        component.mouseDrag (event (downAt + juce::Point<float> (dx, dy), buttons, 1, true));
    }

    void up() { component.mouseUp (event (downAt, buttons.withoutMouseButtons(), 1, false)); }

    void click (juce::Point<float> at, Mods mods = leftButton)
    {
        down (at, mods);
        up();
    }

    // The framework's second press, release and double-click callback.
    void doubleClick (juce::Point<float> at, Mods mods = leftButton)
    {
        click (at, mods);
        down (at, mods, 2);
        up();
        component.mouseDoubleClick (event (at, mods, 2, false));
    }

    void enter (juce::Point<float> at) { component.mouseEnter (event (at, {}, 0, false)); }

private:
    juce::MouseEvent event (juce::Point<float> at, Mods mods, int clicks, bool dragged) const
    {
        const juce::Time when; // the widgets read no event times
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                 &component, when, downAt, when, clicks, dragged);
    }

    juce::Component& component;
    juce::Point<float> downAt;
    Mods buttons;
};

} // namespace velunk::test
