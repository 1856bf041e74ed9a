#include "editor/PaletteGuard.h"
#include "editor/SyntheticMouse.h"
#include "panels/BlankPanel.h"
#include "panels/PaintProbe.h"
#include "panels/PanelBase.h"

#include "editor/Palette.h"
#include "editor/UiHelpers.h"

#include <gtest/gtest.h>

using namespace velunk;
using velunk::test::click;
using velunk::test::colourDistance;
using velunk::test::leftButton;
using velunk::test::mouseAt;
using velunk::test::paintToImage;
using velunk::test::rightButton;

namespace
{

// A panel that records what the plate asked the editor for.
struct RecordingPanel
{
    explicit RecordingPanel (bool withPresetMenu, int w = 300, int h = 432)
        : panel ("TIME RIFT", "DELAY", "A")
    {
        panel.setSize (w, h);
        panel.onDrag = [this] (PanelBase* p, int phase, juce::Point<int>)
        {
            EXPECT_EQ (p, &panel);
            drags.add (phase);
        };
        if (withPresetMenu)
            panel.onPresetMenu = [this] (PanelBase*) { ++presetMenus; };
        panel.onContextMenu = [this] (PanelBase*) { ++contextMenus; };
    }

    PanelBase panel;
    juce::Array<int> drags;
    int presetMenus = 0;
    int contextMenus = 0;
};

TEST (PanelBase, ChipWidthFollowsThePanelWidth)
{
    const std::pair<int, int> cases[] = { { 100, 58 }, { 173, 58 }, { 174, 58 }, { 240, 80 },
                                          { 312, 104 }, { 600, 104 } };
    for (auto [w, cw] : cases)
        EXPECT_EQ (PanelBase::chipWidthFor (w), cw) << w;

    RecordingPanel withChip (true, 240);
    EXPECT_EQ (withChip.panel.chipBounds(), juce::Rectangle<int> (240 - 22 - 80, 10, 80, 16));

    // No preset menu, no chip: its rectangle contains nothing.
    RecordingPanel without (false, 240);
    EXPECT_TRUE (without.panel.chipBounds().isEmpty());
    EXPECT_FALSE (without.panel.chipBounds().contains (juce::Point<int> (200, 15)));
}

TEST (PanelBase, HeaderDropsTheSubtitleOnlyWhenTheWholeLineIsWider)
{
    const auto font = PanelBase::headerFont();
    const juce::String full = "TIME RIFT    DELAY  A";
    const int exact = font.getStringWidth (full);

    EXPECT_EQ (PanelBase::fittedHeaderText ("TIME RIFT", "DELAY", "A", font, exact), full);
    EXPECT_EQ (PanelBase::fittedHeaderText ("TIME RIFT", "DELAY", "A", font, exact - 1), "TIME RIFT  A");
    EXPECT_EQ (PanelBase::fittedHeaderText ("TIME RIFT", "DELAY", "", font, 10), "TIME RIFT");

    // The limit stops before the chip, and never comes closer than 46 px.
    RecordingPanel chip (true, 300);
    EXPECT_EQ (chip.panel.headerRightLimit(), 300 - 22 - 100 - 8);
    RecordingPanel plain (false, 300);
    EXPECT_EQ (plain.panel.headerRightLimit(), 278);
    RecordingPanel narrow (true, 100);
    EXPECT_EQ (narrow.panel.headerRightLimit(), 46);
}

TEST (PanelBase, PressesAreRoutedByTheHeaderEdgeAndTheButton)
{
    RecordingPanel r (true);
    auto& p = r.panel;

    // Just above the header's lower edge: a left press starts a move.
    p.mouseDown (mouseAt (p, { 60.0f, 37.9f }, leftButton));
    EXPECT_TRUE (p.dragging);
    p.mouseDrag (mouseAt (p, { 70.0f, 40.0f }, leftButton));
    p.mouseUp (mouseAt (p, { 70.0f, 40.0f }, leftButton));
    EXPECT_FALSE (p.dragging);
    EXPECT_EQ (r.drags, juce::Array<int> ({ 0, 1, 2 }));

    // At the edge: the body, where a left press is the widgets' business.
    click (p, { 60.0f, 38.0f }, leftButton);
    EXPECT_EQ (r.drags.size(), 3);
    EXPECT_EQ (r.contextMenus, 0);

    // A popup press on the body asks for the context menu and never moves.
    click (p, { 60.0f, 38.0f }, rightButton);
    click (p, { 60.0f, 200.0f }, test::ctrlLeftButton);
    EXPECT_EQ (r.contextMenus, 2);
    EXPECT_EQ (r.drags.size(), 3);

    // The chip takes either button; a popup press anywhere in the header too.
    const auto chip = p.chipBounds().getCentre().toFloat();
    click (p, chip, leftButton);
    click (p, chip, rightButton);
    click (p, { 60.0f, 20.0f }, rightButton);
    EXPECT_EQ (r.presetMenus, 3);
    EXPECT_EQ (r.drags.size(), 3); // no release reached onDrag: no drag was running
    EXPECT_EQ (r.contextMenus, 2);
}

TEST (PanelBase, WithoutAPresetMenuTheWholeHeaderMovesThePanel)
{
    RecordingPanel r (false);
    auto& p = r.panel;

    // Where the chip would be: a move. A right-click in the header: nothing.
    click (p, { 250.0f, 18.0f }, leftButton);
    click (p, { 60.0f, 18.0f }, rightButton);
    EXPECT_EQ (r.drags, juce::Array<int> ({ 0, 2 }));
    EXPECT_EQ (r.presetMenus, 0);
    EXPECT_EQ (r.contextMenus, 0);

    // Without callbacks nothing happens at all.
    PanelBase bare ("X", "Y", "");
    bare.setSize (300, 432);
    click (bare, { 60.0f, 18.0f }, leftButton);
    EXPECT_FALSE (bare.dragging);
}

TEST (PanelBase, ChipHoverFollowsThePointer)
{
    RecordingPanel r (true);
    auto& p = r.panel;
    const auto chip = p.chipBounds();

    p.mouseMove (mouseAt (p, chip.getCentre().toFloat(), {}));
    EXPECT_TRUE (p.chipHover);
    p.mouseMove (mouseAt (p, { 20.0f, 20.0f }, {}));
    EXPECT_FALSE (p.chipHover);
    p.mouseMove (mouseAt (p, chip.getCentre().toFloat(), {}));
    p.mouseExit (mouseAt (p, { -5.0f, -5.0f }, {}));
    EXPECT_FALSE (p.chipHover);
}

TEST (PanelBase, SurfaceIsDrawnOnceAndRebuiltAfterAFinishChangeOrAResize)
{
    test::PaletteGuard guard;
    PanelBase p ("PRISM", "TRIPLE MORPHING FILTER", "A");
    p.setSize (300, 432);

    paintToImage (p);
    const auto* first = p.surfaceCache.getPixelData();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (p.surfaceGen, gThemeGen);
    paintToImage (p);
    EXPECT_EQ (p.surfaceCache.getPixelData(), first);

    applyTheme (3);
    paintToImage (p);
    const auto* afterTheme = p.surfaceCache.getPixelData();
    EXPECT_NE (afterTheme, first);
    EXPECT_EQ (p.surfaceGen, gThemeGen);

    p.setSize (301, 432);
    paintToImage (p);
    EXPECT_NE (p.surfaceCache.getPixelData(), afterTheme);
    EXPECT_EQ (p.surfaceCache.getWidth(), 301);

    p.setSize (0, 0);
    const auto& empty = p.surfaceTexture();
    EXPECT_EQ (empty.getWidth(), 1);
    EXPECT_EQ (empty.getHeight(), 1);
}

TEST (PanelBase, EverySurfaceStyleDrawsAndTracesRepeatThemselves)
{
    const auto draw = [] (int style, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        PanelBase::drawSurface (g, style, w, h);
        return image;
    };
    const auto equal = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto marked = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    };

    for (int style : { 0, 1, 2, 3, 4, 99 })
        EXPECT_TRUE (marked (draw (style, 300, 432))) << style;

    EXPECT_TRUE (equal (draw (surfaceTraces, 300, 432), draw (surfaceTraces, 300, 432)));
    EXPECT_TRUE (equal (draw (99, 120, 80), draw (surfaceBrushed, 120, 80)));
    // Too small for a single trace row.
    EXPECT_FALSE (marked (draw (surfaceTraces, 300, 44)));

    // Brushed: light lines on even columns from x 6, nothing left of them.
    const auto brushed = draw (surfaceBrushed, 40, 40);
    EXPECT_EQ (brushed.getPixelAt (4, 20).getAlpha(), 0);
    EXPECT_GT (brushed.getPixelAt (6, 20).getAlpha(), 0);
    EXPECT_EQ (brushed.getPixelAt (6, 0).getAlpha(), 0);
}

TEST (PanelBase, PaintsScrewsChipAndAnimationMark)
{
    test::PaletteGuard guard;
    RecordingPanel r (true);
    auto& p = r.panel;

    auto image = paintToImage (p);
    // Screw heads at each corner, 11 px in: probed 3 px above their centres,
    // clear of the slot.
    for (auto [x, y] : { std::pair { 11, 8 }, { 289, 8 }, { 11, 418 }, { 289, 418 } })
        EXPECT_LE (colourDistance (image.getPixelAt (x, y), juce::Colour (0xFFC3C2BD)), 3) << x << "," << y;

    // The menu mark of the chip, in textDim.
    const auto chip = p.chipBounds();
    const int tx = chip.getRight() - 7;
    EXPECT_LE (colourDistance (image.getPixelAt (tx, 17), colours::textDim), 40);

    EXPECT_GT (colourDistance (image.getPixelAt (p.getWidth() - 40, 36), colours::accent), 40);
    p.animSelected = true;
    image = paintToImage (p);
    // The badge, and the frame 3 px in.
    EXPECT_LE (colourDistance (image.getPixelAt (p.getWidth() - 64, 32), colours::accent), 12);
    EXPECT_LE (colourDistance (image.getPixelAt (150, 3), colours::accent), 40);
}

TEST (PanelBase, EmptyTitleDrawsNoHeaderChipOrBrand)
{
    test::PaletteGuard guard;
    applyTheme (1); // dark plate, light text: any text would show
    PanelBase titled ("WAVEFORM REACTOR", "DUAL FOLDING OSCILLATOR", "A");
    PanelBase bare ({}, {}, {});
    for (auto* p : { &titled, &bare })
    {
        p->setSize (300, 432);
        p->onPresetMenu = [] (PanelBase*) {};
    }

    const auto lightPixels = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                    ++n;
        return n;
    };

    const juce::Rectangle<int> header (22, 10, 256, 18), brand (0, 419, 300, 8);
    const auto withText = paintToImage (titled);
    const auto without = paintToImage (bare);
    EXPECT_GT (lightPixels (withText, header), 20);
    EXPECT_GT (lightPixels (withText, brand), 2);
    EXPECT_EQ (lightPixels (without, header), 0);
    EXPECT_EQ (lightPixels (without, brand.withTrimmedLeft (20).withTrimmedRight (20)), 0);
}

TEST (PanelBase, SectionBoxKnocksItsLabelOutOfTheFrame)
{
    test::PaletteGuard guard;
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        PanelBase::sectionBox (g, { 20, 30, 150, 50 }, "LFO");
    }
    // The frame's top edge at y 30, hidden under the label box x 30 .. 57.
    EXPECT_LE (colourDistance (image.getPixelAt (100, 30), colours::boxLine), 40);
    EXPECT_EQ (image.getPixelAt (100, 30).getAlpha() > 100, true);
    EXPECT_GT (colourDistance (image.getPixelAt (56, 30), colours::boxLine), 40);
}

TEST (BlankPanel, TwoHexagonsOnABarePlate)
{
    test::PaletteGuard guard;
    BlankPanel blank;
    blank.setSize (300, 432);
    EXPECT_TRUE (blank.title.isEmpty());

    const auto image = paintToImage (blank);
    // Right edges of the hexagons: radius 44 around (150, 129.6) and (150, 267.84),
    // a corner straight up, so the right edge is vertical at x = 150 + 38.1.
    for (int y : { 129, 267 })
    {
        const auto edge = image.getPixelAt (188, y);
        const auto plate = image.getPixelAt (170, y);
        EXPECT_LT (colourDistance (edge, colours::accent), colourDistance (plate, colours::accent)) << y;
    }
    // Nothing between them.
    EXPECT_LE (colourDistance (image.getPixelAt (188, 200), image.getPixelAt (170, 200)), 12);
}

} // namespace
