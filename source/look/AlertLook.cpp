/*
 * Draws alert boxes with the icon kept inside the box. Boxes without an icon go straight to the
 * framework. For the rest, drawAlertBox draws the outline and the fill, then the icon shape with
 * its character cut out of it, then the text set to the right of a fixed icon column. iconArea
 * gives the icon's square inside the bounds that drawAlertBox has already inset by a pixel.
 */
#include "look/AlertLook.h"

namespace velunk
{
namespace
{
// The framework keeps this much room for the icon left of the text.
constexpr int iconColumn = 80;
constexpr int inset = 12;
} // namespace

AlertLook::~AlertLook() = default;

juce::Rectangle<int> AlertLook::iconArea (juce::Rectangle<int> box)
{
    // The side fits both the column and the box height, less the inset on each side. A 200-high
    // box gets min(56, 176) = 56. A 50-high box gets min(56, 26) = 26. A box under 24 high gives a
    // negative side, which is clamped to 0.
    const int side = juce::jmax (0, juce::jmin (iconColumn - 2 * inset, box.getHeight() - 2 * inset));
    return { box.getX() + inset, box.getY() + inset, side, side };
}

void AlertLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                              juce::TextLayout& textLayout)
{
    if (alert.getAlertType() == juce::MessageBoxIconType::NoIcon)
    {
        LookAndFeel_V4::drawAlertBox (g, alert, textArea, textLayout);
        return;
    }

    // As the framework's own, with the icon where iconArea says.
    constexpr float cornerSize = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    // The clip keeps the icon and text drawn below from painting over the outline drawn just
    // before.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    const auto area = iconArea (bounds).toFloat();
    juce::Path icon;
    juce::Colour colour;
    char character;
    if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
    {
        character = '!';
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                          area.getBottom());
        icon = icon.createPathWithRoundedCorners (5.0f);
        colour = juce::Colour (0x66ff2a00);
    }
    else
    {
        // Every type other than warning gets a circle: 'i' for info, '?' for the rest.
        character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        icon.addEllipse (area);
        colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
    }

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold },
                          juce::String::charToString ((juce::juce_wchar) (juce::uint8) character), area.getX(),
                          area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
    glyphs.createPath (icon);
    // The glyph outlines join the shape's path, and even-odd filling turns their overlap into
    // holes. So the character shows in the background colour through the icon.
    icon.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (icon);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text ignores textArea: it starts one icon column right of the bounds and stops short of
    // the buttons.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconColumn, 30, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

} // namespace velunk
