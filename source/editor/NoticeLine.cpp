#include "editor/NoticeLine.h"

#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <cmath>

namespace velunk
{
namespace
{
// The button sits in the first line's band, inside the strip's padding; the
// text's lines run from textTop down, textBottom above the strip's foot.
constexpr int margin = 6, padding = 3, gap = 6, buttonWidth = 80;
constexpr int textTop = 6, textBottom = 5;

// Light on a dark strip in every finish: the palette's text colour is made
// for the plates, which some finishes make dark.
const juce::Colour stripColour { 0xf0141414 };
const juce::Colour textColour { 0xffe8e4dc };

// The text broken at its blanks into lines no wider than width (a word wider
// than that, such as a long path, is broken where the line ends).
juce::GlyphArrangement laidOut (const juce::String& text, int width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (NoticeLine::font(), text, 0.0f, 0.0f, (float) juce::jmax (1, width),
                             juce::Justification::left);
    return glyphs;
}

int textWidthFor (int lineWidth)
{
    return lineWidth - 2 * margin - gap - buttonWidth;
}
} // namespace

NoticeLine::NoticeLine (const juce::String& noticeText) : text (noticeText)
{
    dismissButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (dismissButton);
}

NoticeLine::~NoticeLine() = default;

juce::Font NoticeLine::font()
{
    return uiFont (13.0f);
}

int NoticeLine::heightFor (int width) const
{
    const auto lines = laidOut (text, textWidthFor (width)).getBoundingBox (0, -1, true);
    const int textHeight = (int) std::ceil (lines.getHeight());
    return juce::jmax (height, textTop + textHeight + textBottom);
}

juce::Rectangle<int> NoticeLine::textArea() const
{
    auto area = getLocalBounds().withTrimmedTop (textTop).withTrimmedBottom (textBottom).reduced (margin, 0);
    area.removeFromRight (buttonWidth + gap);
    return area;
}

void NoticeLine::paint (juce::Graphics& g)
{
    g.fillAll (stripColour);
    g.setColour (colours::accent);
    g.fillRect (getLocalBounds().removeFromTop (1));

    const auto area = textArea();
    auto glyphs = laidOut (text, area.getWidth());
    glyphs.moveRangeOfGlyphs (0, -1, (float) area.getX(),
                              (float) area.getY() - glyphs.getBoundingBox (0, -1, true).getY());
    g.setColour (textColour);
    glyphs.draw (g);
}

void NoticeLine::resized()
{
    auto area = getLocalBounds().reduced (margin, padding);
    dismissButton.setBounds (area.removeFromRight (buttonWidth).withHeight (height - 2 * padding));
}

} // namespace velunk
