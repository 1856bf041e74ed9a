#include "look/Contrast.h"
#include "look/KnobLook.h"
#include "look/Palette.h"
#include "look/PaletteGuard.h"

#include <gtest/gtest.h>

namespace
{

using namespace velunk;
using velunk::test::PaletteGuard;

constexpr float pi = juce::MathConstants<float>::pi;

// A knob painted into a software image, no window needed. The angles put the
// scale from three o'clock round to nine o'clock through six, so at the middle
// position the pointer hangs straight down.
juce::Image paintKnob (int w, int h, float sliderPos = 0.5f, juce::var capRole = {})
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    if (! capRole.isVoid())
        slider.getProperties().set (capRoleProperty, capRole);

    VelunkLookAndFeel lf;
    juce::Graphics g (image);
    lf.drawRotarySlider (g, 0, 0, w, h, sliderPos, 0.5f * pi, 1.5f * pi, slider);
    return image;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

int lightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

// A 104 x 104 knob: centre (52, 52), scale radius 50, body 40, cap 23.
constexpr int size = 104;
constexpr int centre = 52;

TEST (KnobLook, CapColourFollowsTheRoleProperty)
{
    const std::pair<juce::var, juce::Colour*> cases[] = {
        { juce::var(), &colours::knobBlue }, { 0, &colours::knobBlue },  { 1, &colours::capRed },
        { 2, &colours::capCream },           { 3, &colours::capBlack },  { 4, &colours::jackOrange },
        { 5, &colours::knobBlue },           { -1, &colours::knobBlue }, { "2", &colours::knobBlue },
    };
    for (const auto& [role, colour] : cases)
        EXPECT_EQ (capColourFor (role), *colour) << role.toString();
}

TEST (KnobLook, PointerIsDarkOnlyOnLightCaps)
{
    struct Case
    {
        int finish;
        int role;
        juce::uint32 pointer;
    };
    const Case cases[] = {
        { 0, capRoleDefault, 0xFFFFFFFF },                                    // blue cap
        { 0, capRoleCream, 0xFF17171A },                                      // cream cap of a light finish
        { 0, capRoleBlack, 0xFFFFFFFF },   { 4, capRoleDefault, 0xFF17171A }, // Blueprint's pale knobs
        { 6, capRoleDefault, 0xFF17171A },                                    // Chrome's knobs, just above the line
        { 3, capRoleCream, 0xFF17171A },                                      // Neon's cream, just above
        { 11, capRoleCream, 0xFFFFFFFF },                                     // Oxblood's cream, just below
        { 8, capRoleCream, 0xFFFFFFFF },                                      // Copper's cream is a tan
        { 0, capRoleOrange, 0xFFFFFFFF },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.finish) + "/" + juce::String (c.role));
        PaletteGuard guard;
        applyTheme (c.finish);

        const auto cap = capColourFor (c.role);
        EXPECT_EQ (knobPointerColour (cap), juce::Colour (c.pointer));
        EXPECT_EQ (cap.getPerceivedBrightness() > 0.75f, c.pointer != 0xFFFFFFFF);

        // The pointer hangs from the centre; 2.4 px wide, it covers columns 51
        // and 52 whole, well inside the cap and out to the body.
        const auto image = paintKnob (size, size, 0.5f, c.role);
        for (int y : { 60, 70, 85 })
        {
            EXPECT_EQ (image.getPixelAt (51, y), juce::Colour (c.pointer)) << "y " << y;
            EXPECT_EQ (image.getPixelAt (52, y), juce::Colour (c.pointer)) << "y " << y;
        }
        // Nothing of it on the other side of the centre.
        EXPECT_NE (image.getPixelAt (51, 40), juce::Colour (c.pointer));
    }
}

TEST (KnobLook, PointerFollowsTheSliderPosition)
{
    PaletteGuard guard;
    applyTheme (0);
    // Position 0 points at three o'clock, 1 at nine o'clock.
    const auto white = juce::Colours::white;
    const auto atStart = paintKnob (size, size, 0.0f);
    EXPECT_EQ (atStart.getPixelAt (80, 51), white);
    EXPECT_NE (atStart.getPixelAt (24, 51), white);
    const auto atEnd = paintKnob (size, size, 1.0f);
    EXPECT_EQ (atEnd.getPixelAt (24, 51), white);
    EXPECT_NE (atEnd.getPixelAt (80, 51), white);
}

TEST (KnobLook, GlossDrawsTheHighlightOnlyAboveOnePercent)
{
    PaletteGuard guard;
    applyTheme (6); // Chrome, gloss 1.0
    ASSERT_FLOAT_EQ (gGloss, 1.0f);
    const auto glossy = paintKnob (size, size);

    gGloss = 0.0f;
    const auto matt = paintKnob (size, size);
    gGloss = 0.01f;
    EXPECT_TRUE (sameImage (paintKnob (size, size), matt));
    gGloss = 0.05f;
    EXPECT_FALSE (sameImage (paintKnob (size, size), matt));

    // The highlight starts at 62 % white 0.8 body radii above the centre (y 20)
    // and fades out 0.1 radii below it (y 56); row 21 sits 1/36 of the way.
    const auto body = matt.getPixelAt (centre, 21);
    const auto lit = glossy.getPixelAt (centre, 21);
    const float alpha = 0.62f * (1.0f - 1.0f / 36.0f);
    for (auto [b, l] : { std::pair (body.getRed(), lit.getRed()), std::pair (body.getGreen(), lit.getGreen()),
                         std::pair (body.getBlue(), lit.getBlue()) })
        EXPECT_NEAR ((float) l, (float) b + (255.0f - (float) b) * alpha, 4.0f);

    // Outside the highlight only the white rim differs: below the centre the
    // body is untouched, at the body's left edge the rim lightens it.
    EXPECT_EQ (glossy.getPixelAt (30, 75), matt.getPixelAt (30, 75));
    EXPECT_GT (lightness (glossy.getPixelAt (12, centre)), lightness (matt.getPixelAt (12, centre)) + 10);
}

TEST (KnobLook, KnobIsTheLargestCircleInTheInsetArea)
{
    PaletteGuard guard;
    applyTheme (0);

    // 200 x 100: inset 196 x 96, so radius 48 around (100, 50); the scale runs
    // from x 144.6..148 at three o'clock to 52..55.4 at nine o'clock.
    const auto image = paintKnob (200, 100);
    EXPECT_TRUE (image.getPixelAt (100, 50).isOpaque());
    EXPECT_GT (image.getPixelAt (146, 50).getAlpha(), 100);
    EXPECT_GT (image.getPixelAt (53, 50).getAlpha(), 100);
    for (int x : { 20, 50, 149, 180 })
        EXPECT_EQ (image.getPixelAt (x, 50).getAlpha(), 0) << "x " << x;
    // The shadow reaches further down than up.
    EXPECT_GT (image.getPixelAt (100, 91).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 9).getAlpha(), 0);
}

TEST (KnobLook, NoAreaDrawsNothing)
{
    for (auto [w, h] : { std::pair (4, 30), std::pair (30, 3), std::pair (0, 0) })
    {
        const auto image = paintKnob (juce::jmax (1, w), juce::jmax (1, h));
        juce::Image blank (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
        EXPECT_TRUE (sameImage (image, blank));
    }
}

} // namespace

namespace
{
// Every text a menu draws, in every finish, against what it is drawn on: the
// section headers, the items with their ticks, the disabled items, and the
// highlighted item on the highlight.
TEST (MenuLook, EveryMenuTextReadsInEveryFinish)
{
    PaletteGuard guard;
    for (int i = 0; i < numThemes; ++i)
    {
        applyTheme (i);
        VelunkLookAndFeel lf;
        lf.applyPalette();
        SCOPED_TRACE (themeDefs()[(size_t) i].name);

        const auto ground = lf.findColour (juce::PopupMenu::backgroundColourId);
        EXPECT_EQ (ground, VelunkLookAndFeel::menuBackground());
        const auto text = lf.findColour (juce::PopupMenu::textColourId);
        const auto highlight = lf.findColour (juce::PopupMenu::highlightedBackgroundColourId);

        const std::pair<const char*, double> contrasts[] = {
            { "header", contrastRatio (lf.findColour (juce::PopupMenu::headerTextColourId), ground) },
            { "item and tick", contrastRatio (text, ground) },
            { "disabled item", contrastRatio (VelunkLookAndFeel::disabledText (text, ground), ground) },
            { "highlighted item", contrastRatio (lf.findColour (juce::PopupMenu::highlightedTextColourId), highlight) },
        };
        for (const auto& [what, ratio] : contrasts)
            EXPECT_GE (ratio, menuContrast) << what;

        // A disabled item still looks disabled.
        EXPECT_NE (VelunkLookAndFeel::disabledText (text, ground), text);
    }
}

// What a menu paints, not only the colours it is given: a header and a
// disabled item drawn on the menu's ground in the lightest finishes.
TEST (MenuLook, HeadersAndDisabledItemsArePaintedInTheirReadableColours)
{
    PaletteGuard guard;
    for (const int i : { 0, 6, 10 }) // Classic Silver, Chrome, Sea Foam
    {
        applyTheme (i);
        VelunkLookAndFeel lf;
        lf.applyPalette();
        SCOPED_TRACE (themeDefs()[(size_t) i].name);
        const auto ground = VelunkLookAndFeel::menuBackground();

        auto darkestOn = [&] (const std::function<void (juce::Graphics&)>& draw)
        {
            juce::Image image (juce::Image::RGB, 200, 24, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.fillAll (ground);
            draw (g);
            double most = 1.0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    most = juce::jmax (most, contrastRatio (image.getPixelAt (x, y), ground));
            return most;
        };

        const juce::PopupMenu::Options options;
        EXPECT_GE (darkestOn (
                       [&] (juce::Graphics& g) {
                           lf.drawPopupMenuSectionHeaderWithOptions (g, { 0, 0, 200, 24 }, "PANEL FINISH", options);
                       }),
                   menuContrast);
        EXPECT_GE (darkestOn (
                       [&] (juce::Graphics& g)
                       {
                           lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, false, false, false, false,
                                                 "Paste settings", {}, nullptr, nullptr);
                       }),
                   menuContrast);
    }
}
} // namespace
