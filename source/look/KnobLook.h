#pragma once

#include "look/Contrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// The slider property (an int) through which a knob widget picks its cap
// colour; a slider without it gets the default cap.
constexpr const char* capRoleProperty = "caprole";

enum CapRole
{
    capRoleDefault = 0, // knobBlue
    capRoleRed = 1,
    capRoleCream = 2,
    capRoleBlack = 3,
    capRoleOrange = 4 // jackOrange
};

// The parts of a knob: what stays while its value moves (the scale, the
// shadows, the body, the gloss and the cap) and the pointer drawn over it.
// A picture may keep the first and draw only the pointer as the value moves;
// drawn whole, the knob is the first and then the second, as drawn in parts.
enum class KnobPart
{
    whole,
    still,
    pointer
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
    VelunkLookAndFeel();
    ~VelunkLookAndFeel() override;

    // The knob look that `look` is, or null where it is another look, which
    // draws a knob whole. A knob asks at every paint: the answer is the
    // address looked up among the knob looks alive. Message thread.
    static VelunkLookAndFeel* knobLookOf (juce::LookAndFeel& look) noexcept;

    // The part of a knob drawRotarySlider draws: a knob under this look sets
    // it around its own paint and puts `whole` back after, so any other
    // slider is drawn whole.
    KnobPart knobPart = KnobPart::whole;

    // Reads the palette, gGloss and the slider's cap role on every call, so a
    // finish change shows at the knob's next repaint. Draws knobPart.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider& slider) override;

    // Copies the palette into the framework colour ids; run after every
    // applyTheme, then repaint.
    void applyPalette();

    // Texts that do not fit their boxes at their font height are drawn
    // narrower, down to this share of their width, before they are cut.
    static constexpr float narrowestText = 0.55f;

    // Button captions on one line, narrowed before they are cut; a disabled
    // button's in disabledText rather than at half opacity.
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    // The framework's button, except that a disabled one keeps its whole
    // fill: at half opacity over the case its caption stood on a middling
    // shade on which no colour reads. Its caption is dimmed instead.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;
    // Where a button's caption goes, inside its rounded ends.
    static juce::Rectangle<int> buttonTextArea (const juce::TextButton& button, const juce::Font& font);

    // Mode boxes: an arrow no wider than a quarter of the box, the rest for
    // the choice in a font the box's height suits (at most 14), which
    // narrows before it is cut.
    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    static int comboArrowWidth (int boxWidth);

    // Toggles with their text in the toggle's own text colour, enabled or
    // not: the framework's half opacity would not read on the pop-ups'
    // ground, so whoever disables a toggle gives it a dimmer colour that does.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    // The menus' ground in the current finish. Every text a menu draws
    // reads on it and on the highlight at the menus' floor (menuContrast).
    static juce::Colour menuBackground();

    // A disabled item's or button's text: the text faded towards the ground
    // as far as it still reads at the floor given.
    static juce::Colour disabledText (juce::Colour text, juce::Colour background, double floor = menuContrast);

    // A menu keeps the framework's size where the case is drawn smaller, so
    // it reads at any zoom; it grows with a zoom above 1.
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options) override;

    // Disabled items in disabledText rather than at half opacity.
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
};

} // namespace velunk
