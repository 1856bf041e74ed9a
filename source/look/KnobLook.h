#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// The slider property (an int) through which a knob widget picks its cap
// colour; a slider without it gets the default cap.
constexpr const char* capRoleProperty = "caprole";

enum CapRole
{
    capRoleDefault = 0,   // knobBlue
    capRoleRed = 1,
    capRoleCream = 2,
    capRoleBlack = 3,
    capRoleOrange = 4     // jackOrange
};

// The cap colour of a role as read from the slider's properties (a void var
// when the property is absent); anything that is not a known role gets the
// default cap.
juce::Colour capColourFor (const juce::var& role);

// Dark on light caps, white on the rest.
juce::Colour knobPointerColour (juce::Colour cap);

// The editor's look and feel: moulded knobs in the current finish, and the
// framework's menus, boxes, buttons, labels and value bubbles in the palette's
// colours. Everything else is the framework's own drawing.
class VelunkLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Reads the palette, gGloss and the slider's cap role on every call, so a
    // finish change shows at the knob's next repaint.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float startAngle, float endAngle,
                           juce::Slider& slider) override;

    // Copies the palette into the framework colour ids; run after every
    // applyTheme, then repaint.
    void applyPalette();
};

} // namespace velunk
