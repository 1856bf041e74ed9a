/*
 * Draws the editor's knobs and recolours the framework's menus, buttons, combo boxes and bubbles
 * from the palette. Each VelunkLookAndFeel enters itself in a static list on construction and
 * leaves it on destruction; knobLookOf searches that list by address, which tells a knob whether
 * its look can draw in parts. drawRotarySlider draws the still part through drawKnobStill and the
 * pointer on top, as knobPart selects. applyPalette must run after a finish change, because the
 * colour ids hold copies. Disabled texts come from disabledText, which fades towards the ground
 * only as far as the contrast floor allows.
 */
#include "look/KnobLook.h"

#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <algorithm>
#include <vector>

namespace velunk
{

juce::Colour capColourFor (const juce::var& role)
{
    // A void var (property absent), a string or a double all get the default cap.
    if (! (role.isInt() || role.isInt64()))
        return colours::knobBlue;

    switch (static_cast<juce::int64> (role))
    {
        case capRoleRed:
            return colours::capRed;
        case capRoleCream:
            return colours::capCream;
        case capRoleBlack:
            return colours::capBlack;
        case capRoleOrange:
            return colours::jackOrange;
        default:
            return colours::knobBlue;
    }
}

namespace
{
// The knob looks alive, on the message thread: an editor holds one.
std::vector<VelunkLookAndFeel*>& knobLooks()
{
    // Only the message thread touches this list, so it has no lock.
    static std::vector<VelunkLookAndFeel*> looks;
    return looks;
}
} // namespace

VelunkLookAndFeel::VelunkLookAndFeel()
{
    knobLooks().push_back (this);
}

VelunkLookAndFeel::~VelunkLookAndFeel()
{
    auto& looks = knobLooks();
    // Removing by value drops this look's entry wherever it sits, so the list never keeps a
    // dangling pointer.
    looks.erase (std::remove (looks.begin(), looks.end(), this), looks.end());
}

VelunkLookAndFeel* VelunkLookAndFeel::knobLookOf (juce::LookAndFeel& look) noexcept
{
    // This compares addresses only. A look that is not a VelunkLookAndFeel, or one already
    // destroyed, is never found, and the caller gets null.
    for (auto* knobLook : knobLooks())
        if (knobLook == &look)
            return knobLook;
    return nullptr;
}

juce::Colour knobPointerColour (juce::Colour cap)
{
    // Caps brighter than 0.75 get a near-black pointer; the rest get white.
    return cap.getPerceivedBrightness() > 0.75f ? juce::Colour (0xFF17171A) : juce::Colours::white;
}

namespace
{
// Angles run clockwise from straight up, as the slider passes them.
juce::Point<float> onRadius (float cx, float cy, float radius, float angle)
{
    // Angle 0 lands straight above the centre at (cx, cy - r); an angle of pi/2 lands at (cx + r,
    // cy).
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

juce::Rectangle<float> circle (float cx, float cy, float radius)
{
    return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
}

// The knob without its pointer, around (cx, cy) with the scale at radius r.
void drawKnobStill (juce::Graphics& g, float cx, float cy, float r, float startAngle, float span, juce::Colour cap)
{
    const float rb = 0.8f * r;
    const float rc = 0.46f * r;

    g.setColour (colours::boxLine);
    // Eleven ticks span the sweep. k = 0, 5 and 10 (start, middle, end) are the major ones, drawn
    // thicker.
    for (int k = 0; k <= 10; ++k)
    {
        const float a = startAngle + span * (float) k / 10.0f;
        const bool major = (k % 5) == 0;
        g.drawLine ({ onRadius (cx, cy, 0.93f * r, a), onRadius (cx, cy, r, a) }, major ? 1.4f : 1.0f);
    }

    // Soft shadow: the layers share their top, so it grows down and sideways.
    g.setColour (juce::Colours::black.withAlpha (0.07f));
    for (float e : { 4.4f, 3.3f, 2.2f, 1.1f })
        g.fillEllipse (cx - rb - e, cy - rb + 1.4f, 2.0f * (rb + e), 2.0f * (rb + e));

    g.setColour (juce::Colours::black.withAlpha (0.42f));
    // This darker disc sits 1.6 below the body, so it shows only at the bottom edge.
    g.fillEllipse (cx - rb, cy - rb + 1.6f, 2.0f * rb, 2.0f * rb);

    // The radial gradient is lit from the upper left and dark towards the lower right.
    g.setGradientFill (juce::ColourGradient (cap.brighter (0.25f), cx - 0.5f * rb, cy - 0.6f * rb, cap.darker (0.2f),
                                             cx + 0.6f * rb, cy + 0.8f * rb, true));
    g.fillEllipse (circle (cx, cy, rb));
    g.setColour (cap.darker (0.6f));
    g.drawEllipse (circle (cx, cy, rb), 1.0f);

    // The gloss is skipped when it is practically off. Its strength scales both the highlight's
    // and the rim's alpha.
    if (gGloss > 0.01f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (gGloss * 0.62f), cx, cy - 0.8f * rb,
                                                 juce::Colours::white.withAlpha (0.0f), cx, cy + 0.1f * rb, false));
        g.fillEllipse (cx - 0.74f * rb, cy - 0.86f * rb, 1.48f * rb, 0.78f * rb);

        g.setColour (juce::Colours::white.withAlpha (gGloss * 0.3f));
        g.drawEllipse (cx - rb + 0.8f, cy - rb + 0.8f, 2.0f * rb - 1.6f, 2.0f * rb - 1.6f, 0.9f);
    }

    // The cap's inner disc is darker than the body and has its own rim.
    g.setGradientFill (juce::ColourGradient (cap.darker (0.35f), cx - 0.5f * rc, cy - 0.7f * rc, cap.darker (0.55f),
                                             cx + 0.4f * rc, cy + 0.8f * rc, false));
    g.fillEllipse (circle (cx, cy, rc));
    g.setColour (cap.darker (0.7f));
    g.drawEllipse (circle (cx, cy, rc), 1.0f);
}
} // namespace

void VelunkLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    // A 2-pixel margin lies on each side. A 30x40 slider gives bw 26, bh 36, r 13, rb 10.4 and rc
    // 5.98.
    const float bw = (float) juce::jmax (0, width - 4);
    const float bh = (float) juce::jmax (0, height - 4);
    const float r = juce::jmin (bw, bh) / 2.0f;

    // Nothing to draw, and the gradients below would have no length.
    if (r <= 0.0f)
        return;

    const float cx = (float) x + 2.0f + bw / 2.0f;
    const float cy = (float) y + 2.0f + bh / 2.0f;
    const float span = endAngle - startAngle;
    const float rb = 0.8f * r;
    const float rc = 0.46f * r;

    static const juce::Identifier capRole (capRoleProperty); // looked up by name once, not on every paint
    const juce::Colour cap = capColourFor (slider.getProperties()[capRole]);
    // knobPart is read once, so both branches below see the same part.
    const auto part = knobPart;

    if (part != KnobPart::pointer)
        drawKnobStill (g, cx, cy, r, startAngle, span, cap);

    if (part != KnobPart::still)
    {
        // sliderPos runs 0..1 across the sweep. The pointer runs from near the centre (0.15 rc) to
        // just inside the body edge (0.95 rb).
        const float angle = startAngle + sliderPos * span;
        g.setColour (knobPointerColour (cap));
        g.drawLine ({ onRadius (cx, cy, 0.15f * rc, angle), onRadius (cx, cy, 0.95f * rb, angle) }, 2.4f);
    }
}

juce::Colour VelunkLookAndFeel::menuBackground()
{
    return colours::panelHi.brighter (0.1f);
}

void VelunkLookAndFeel::applyPalette()
{
    const auto bg = menuBackground();

    setColour (juce::ComboBox::backgroundColourId, bg);
    setColour (juce::ComboBox::textColourId, colours::text);
    setColour (juce::ComboBox::outlineColourId, colours::panelEdge);
    setColour (juce::ComboBox::arrowColourId, colours::textDim);
    setColour (juce::PopupMenu::backgroundColourId, bg);
    setColour (juce::PopupMenu::textColourId, colours::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours::accent);
    // By contrast rather than by brightness: white on a mid-tone accent
    // such as Sea Foam's green would not read.
    setColour (juce::PopupMenu::highlightedTextColourId, clearestOn (colours::accent));
    // The framework's headers are white, which vanishes on the light finishes.
    setColour (juce::PopupMenu::headerTextColourId, colours::text);
    setColour (juce::TextButton::buttonColourId, bg.darker (0.04f));
    setColour (juce::TextButton::buttonOnColourId, colours::jackOrange);
    setColour (juce::TextButton::textColourOffId, colours::text);
    // On the pressed colour only where it reads there: a light text on
    // Neon's cyan or a dark one on Sunburst's red would not.
    setColour (juce::TextButton::textColourOnId, readableOn (colours::text, colours::jackOrange));
    setColour (juce::Label::textColourId, colours::textDim);
    setColour (juce::Slider::textBoxTextColourId, colours::text);
    const auto bubble = colours::panelLo.darker (0.35f);
    setColour (juce::BubbleComponent::backgroundColourId, bubble);
    setColour (juce::BubbleComponent::outlineColourId, colours::accent);
    // A knob's value bubble writes in the tooltip's colour, the framework's
    // white, which a light finish's bubble is too light for.
    setColour (juce::TooltipWindow::textColourId, readableOn (juce::Colours::white, bubble));
}

juce::Colour VelunkLookAndFeel::disabledText (juce::Colour text, juce::Colour background, double floor)
{
    // The fade starts at halfway and steps back by 0.05 while the floor is missed. If even the
    // 0.05 blend misses, the text is returned unfaded.
    for (float fade = 0.5f; fade > 0.0f; fade -= 0.05f)
    {
        const auto faded = text.interpolatedWith (background, fade);
        if (contrastRatio (faded, background) >= floor)
            return faded;
    }
    return text;
}

bool VelunkLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options)
{
    const auto* target = options.getTargetComponent();
    // Only zooms above 1 scale the menu; smaller zooms and a missing target keep the framework's
    // size.
    return target != nullptr && juce::Component::getApproximateScaleFactorForComponent (target) > 1.0f;
}

void VelunkLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Separators and enabled items are drawn by the framework unchanged.
    if (isSeparator || isActive)
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                           shortcutKeyText, icon, textColour);
        return;
    }

    const auto dimmed = disabledText (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId),
                                      findColour (juce::PopupMenu::backgroundColourId));
    // A disabled item is passed as active and unhighlighted with the dimmed colour, so the
    // framework does not halve its opacity again. Such an item never shows a highlight.
    LookAndFeel_V4::drawPopupMenuItem (g, area, false, true, false, isTicked, hasSubMenu, text, shortcutKeyText, icon,
                                       &dimmed);
}

juce::Rectangle<int> VelunkLookAndFeel::buttonTextArea (const juce::TextButton& button, const juce::Font& font)
{
    // For a 100x24 button with a 15 font: yIndent min(4, 7) = 4, corner 12, fontHeight 9, side
    // indents min(9, 8) = 8. The area is (8, 4, 84, 16).
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    return { leftIndent, yIndent, button.getWidth() - leftIndent - rightIndent, button.getHeight() - yIndent * 2 };
}

void VelunkLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    const bool on = button.getToggleState();
    const auto text = button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    const auto fill = button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    // Disabled captions keep the extra room, since the fill under them is known only roughly.
    g.setColour (button.isEnabled() ? text : disabledText (text, fill, menuContrast + readableRoom));

    const auto area = buttonTextArea (button, font);
    // A button too narrow for any text draws none.
    if (area.getWidth() > 0)
        g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, narrowestText);
}

void VelunkLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                              bool highlighted, bool down)
{
    if (button.isEnabled())
    {
        LookAndFeel_V4::drawButtonBackground (g, button, background, highlighted, down);
        return;
    }

    // As the framework draws an enabled one that nothing presses or points at.
    constexpr float cornerSize = 6.0f;
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);
    // Focus saturates the fill more (1.3) than the resting state (0.9).
    g.setColour (background.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
}

void VelunkLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The framework's own layout and tick box, without its dimming.
    const float fontSize = juce::jmin (15.0f, (float) button.getHeight() * 0.75f);
    const float tickWidth = fontSize * 1.1f;
    // The tick box sits 4 in from the left, centred vertically. Its own enabled state is still
    // passed through.
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    // The colour is used as set, even when the button is disabled.
    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

int VelunkLookAndFeel::comboArrowWidth (int boxWidth)
{
    // A 60-wide box gets a 15-pixel arrow; boxes 80 wide and up get 20.
    return juce::jmin (20, boxWidth / 4);
}

void VelunkLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    const int arrowWidth = comboArrowWidth (width);
    // The arrow's cell ends 4 pixels short of the right edge.
    const juce::Rectangle<float> arrow ((float) (width - arrowWidth - 4), 0.0f, (float) arrowWidth, (float) height);
    // The chevron keeps 20% of the cell's width clear on each side, at most 3.
    const float inset = juce::jmin (3.0f, arrow.getWidth() * 0.2f);
    juce::Path path;
    path.startNewSubPath (arrow.getX() + inset, arrow.getCentreY() - 2.0f);
    path.lineTo (arrow.getCentreX(), arrow.getCentreY() + 3.0f);
    path.lineTo (arrow.getRight() - inset, arrow.getCentreY() - 2.0f);
    // A disabled box keeps only a faint arrow.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

juce::Font VelunkLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // A 20-high box gets 12; boxes 24 high and up get 14.
    return uiFont (juce::jmin (14.0f, (float) box.getHeight() * 0.6f));
}

juce::Label* VelunkLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    auto* label = LookAndFeel_V4::createComboBoxTextBox (box);
    // The label narrows text down to the shared minimum before it cuts it.
    label->setMinimumHorizontalScale (narrowestText);
    label->setBorderSize ({ 1, 3, 1, 2 });
    return label;
}

void VelunkLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label stops 5 pixels short of the arrow, clamped at 0. A 120-wide box gives 120 - 20 - 5
    // = 95.
    label.setBounds (1, 1, juce::jmax (0, box.getWidth() - comboArrowWidth (box.getWidth()) - 5), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

} // namespace velunk
