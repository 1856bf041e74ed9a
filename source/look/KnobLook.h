#pragma once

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

// A slider that can ask the look for one part of its knob at a time (the
// look draws any other slider whole).
class KnobInParts
{
public:
    virtual ~KnobInParts();

    // The part the slider's paint asks for now.
    KnobPart knobPart = KnobPart::whole;
};

// The cap colour of a role as read from the slider's properties (a void var
// when the property is absent); anything that is not a known role gets the
// default cap.
juce::Colour capColourFor (const juce::var& role);

// Dark on light caps, white on the rest.
juce::Colour knobPointerColour (juce::Colour cap);

// How much two colours stand apart as the common readability rule counts it,
// from relative luminance: 1 for equal colours up to 21 for black on white.
double contrastRatio (juce::Colour a, juce::Colour b);

// Black or white, whichever stands further from the background.
juce::Colour clearestOn (juce::Colour background);

// The colour itself where it reads on the ground, with room to spare above
// the menus' floor (VelunkLookAndFeel::menuContrast); otherwise moved
// towards black or white, whichever the ground wants, only as far as it
// takes. Texts drawn on a ground that moves with the finish or the live
// display keep their hue where they can. The room is for what the ground
// given leaves out: the plate's shade and texture, a hover's tint.
juce::Colour readableOn (juce::Colour colour, juce::Colour ground);

// The editor's look and feel: moulded knobs in the current finish, and the
// framework's menus, boxes, buttons, labels and value bubbles in the palette's
// colours. Everything else is the framework's own drawing.
class VelunkLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Reads the palette, gGloss and the slider's cap role on every call, so a
    // finish change shows at the knob's next repaint. Draws the part a
    // KnobInParts slider asks for.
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

    // Menus. Every text a menu draws stands at least this far from what it
    // is drawn on, in every finish: the ground, the highlight.
    static constexpr double menuContrast = 4.5;

    // The menus' ground in the current finish.
    static juce::Colour menuBackground();

    // Room above the floor that a text keeps where its ground is only known
    // roughly (readableOn, a disabled button's text).
    static constexpr double readableRoom = 1.0;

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
