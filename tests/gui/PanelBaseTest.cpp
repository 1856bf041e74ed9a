// The panel plate painted into images and pressed by the synthetic mouse; the
// blank plate.

#include "gui/GuiRig.h"

#include "look/PaletteGuard.h"

#include <look/Contrast.h>
#include <look/Palette.h>
#include <panels/BlankPanel.h>
#include <panels/PanelBase.h>

using velunk::rig::GuiTest;
namespace rig = velunk::rig;
using namespace velunk;

namespace
{

// A panel that records what the plate asked the editor for.
struct RecordingPanel
{
    explicit RecordingPanel (bool withPresetMenu) : panel ("TIME RIFT", "DELAY", "A")
    {
        panel.setSize (300, 432);
        panel.onDrag = [this] (PanelBase* p, DragPhase phase, juce::Point<int>)
        {
            EXPECT_EQ (p, &panel);
            drags.add (phase);
        };
        if (withPresetMenu)
            panel.onPresetMenu = [this] (PanelBase*) { ++presetMenus; };
        panel.onContextMenu = [this] (PanelBase*) { ++contextMenus; };
    }

    PanelBase panel;
    juce::Array<DragPhase> drags;
    int presetMenus = 0;
    int contextMenus = 0;
};

int lightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    return rig::countPixels (
        image, [] (juce::Colour c) { return c.getBrightness() > 0.3f; }, area);
}

TEST_F (GuiTest, PanelPressesAreRoutedByTheHeaderEdgeAndTheButton)
{
    RecordingPanel r (true);
    auto& p = r.panel;
    showOnDesktop (p);
    auto mouse = mouseOn (p);

    // Just above the header's lower edge: a left press starts a move.
    mouse.press ({ 60.0f, 37.9f });
    EXPECT_TRUE (p.dragging);
    mouse.drag ({ 70.0f, 60.0f });
    mouse.release ({ 70.0f, 60.0f });
    EXPECT_FALSE (p.dragging);
    EXPECT_EQ (r.drags, juce::Array<DragPhase> ({ DragPhase::press, DragPhase::move, DragPhase::release }));

    // At the edge: the body, where a left press is the widgets' business.
    mouse.click ({ 60.0f, 38.0f });
    EXPECT_EQ (r.drags.size(), 3);

    // A popup press on the body asks for the context menu and never moves.
    mouse.rightClick ({ 60.0f, 38.0f });
    mouse.ctrlClick ({ 60.0f, 200.0f });
    EXPECT_EQ (r.contextMenus, 2);
    EXPECT_EQ (r.drags.size(), 3);

    // The chip takes either button; a popup press anywhere in the header too.
    // Their releases reach no onDrag: no move was running.
    const auto chip = p.chipBounds().getCentre().toFloat();
    mouse.click (chip);
    mouse.rightClick (chip);
    mouse.rightClick ({ 60.0f, 20.0f });
    mouse.ctrlClick ({ 60.0f, 37.9f });
    EXPECT_EQ (r.presetMenus, 4);
    EXPECT_EQ (r.drags.size(), 3);
    EXPECT_EQ (r.contextMenus, 2);
}

TEST_F (GuiTest, PanelWithoutAPresetMenuMovesFromAnywhereInItsHeader)
{
    RecordingPanel r (false);
    showOnDesktop (r.panel);
    auto mouse = mouseOn (r.panel);

    // Where the chip would be: a move. A right-click in the header: nothing.
    mouse.click ({ 250.0f, 18.0f });
    mouse.rightClick ({ 60.0f, 18.0f });
    EXPECT_EQ (r.drags, juce::Array<DragPhase> ({ DragPhase::press, DragPhase::release }));
    EXPECT_EQ (r.presetMenus, 0);
    EXPECT_EQ (r.contextMenus, 0);
}

TEST_F (GuiTest, PanelChipLightsUnderThePointer)
{
    RecordingPanel r (true);
    auto& p = r.panel;
    showOnDesktop (p);
    auto mouse = mouseOn (p);
    const auto chip = p.chipBounds().getCentre().toFloat();

    const auto chipFill = [&p]
    {
        const auto image = rig::paintToImage (p);
        return rig::pixelAt (image, { p.chipBounds().getX() + 3, 12 });
    };
    const auto quiet = chipFill();

    mouse.move (chip);
    EXPECT_TRUE (p.chipHover);
    EXPECT_NE (chipFill(), quiet);
    mouse.move ({ 20.0f, 20.0f });
    EXPECT_FALSE (p.chipHover);
    EXPECT_EQ (chipFill(), quiet);
}

TEST_F (GuiTest, PanelSurfaceIsDrawnOnceAndRebuiltAfterAFinishChangeOrAResize)
{
    test::PaletteGuard guard;
    PanelBase p ("PRISM", "TRIPLE MORPHING FILTER", "A");
    p.setSize (300, 432);

    rig::paintToImage (p);
    const auto* first = p.surfaceCache.getPixelData();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (p.surfaceGen, gThemeGen);
    rig::paintToImage (p);
    EXPECT_EQ (p.surfaceCache.getPixelData(), first);

    applyTheme (3);
    rig::paintToImage (p);
    const auto* afterTheme = p.surfaceCache.getPixelData();
    EXPECT_NE (afterTheme, first);
    EXPECT_EQ (p.surfaceGen, gThemeGen);

    p.setSize (301, 432);
    rig::paintToImage (p);
    EXPECT_NE (p.surfaceCache.getPixelData(), afterTheme);
    EXPECT_EQ (p.surfaceCache.getWidth(), 301);

    p.setSize (0, 0);
    const auto& empty = p.surfaceTexture();
    EXPECT_EQ (empty.getWidth(), 1);
    EXPECT_EQ (empty.getHeight(), 1);
}

TEST_F (GuiTest, PanelSurfaceStylesDrawAndTracesRepeatThemselves)
{
    const auto draw = [] (int style, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        PanelBase::drawSurface (g, style, w, h);
        return image;
    };
    const auto marked = [] (const juce::Image& image)
    { return rig::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }); };
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    for (int style : { 0, 1, 2, 3, 4, 99 })
        EXPECT_GT (marked (draw (style, 300, 432)), 1000) << style;

    EXPECT_EQ (differing (draw (surfaceTraces, 300, 432), draw (surfaceTraces, 300, 432)), 0);
    EXPECT_EQ (differing (draw (99, 120, 80), draw (surfaceBrushed, 120, 80)), 0);
    EXPECT_GT (differing (draw (surfaceGrid, 300, 432), draw (surfaceHexMesh, 300, 432)), 1000);
    // Too small for a single trace row.
    EXPECT_EQ (marked (draw (surfaceTraces, 300, 44)), 0);

    // Brushed: lines from x 6 on, from y 2 to h - 2.
    const auto brushed = draw (surfaceBrushed, 40, 40);
    EXPECT_EQ (rig::pixelAt (brushed, { 4, 20 }).getAlpha(), 0);
    EXPECT_GT (rig::pixelAt (brushed, { 6, 20 }).getAlpha(), 0);
    EXPECT_EQ (rig::pixelAt (brushed, { 6, 0 }).getAlpha(), 0);
    EXPECT_EQ (rig::pixelAt (brushed, { 6, 39 }).getAlpha(), 0);
}

TEST_F (GuiTest, PanelPaintsScrewsChipMarkAndAnimationBadge)
{
    test::PaletteGuard guard;
    RecordingPanel r (true);
    auto& p = r.panel;

    auto image = rig::paintToImage (p);
    // Screw heads 11 px in from each corner, probed 3 px above their centres,
    // clear of the slot.
    for (auto at : { juce::Point<int> (11, 8), { 289, 8 }, { 11, 418 }, { 289, 418 } })
        EXPECT_TRUE (rig::pixelNear (image, at, juce::Colour (0xFFC3C2BD), 3));

    // The chip's menu mark, in textDim.
    EXPECT_TRUE (rig::pixelNear (image, { p.chipBounds().getRight() - 7, 17 }, colours::textDim, 3));

    const juce::Point<int> badge (p.getWidth() - 64, 32), frame (150, 3);
    EXPECT_FALSE (rig::pixelNear (image, badge, colours::accent, 40));
    p.animSelected = true;
    image = rig::paintToImage (p);
    EXPECT_TRUE (rig::pixelNear (image, badge, colours::accent, 12));
    EXPECT_TRUE (rig::pixelNear (image, frame, colours::accent, 12));
}

TEST_F (GuiTest, PanelWithoutTitleDrawsNoHeaderChipOrBrand)
{
    test::PaletteGuard guard;
    applyTheme (1); // a dark plate with light text, so any text shows
    PanelBase titled ("WAVEFORM REACTOR", "DUAL FOLDING OSCILLATOR", "A");
    PanelBase bare ({}, {}, {});
    for (auto* p : { &titled, &bare })
    {
        p->setSize (300, 432);
        p->onPresetMenu = [] (PanelBase*) {};
    }

    const juce::Rectangle<int> header (22, 10, 150, 18), brand (40, 419, 220, 8);
    const auto withText = rig::paintToImage (titled);
    const auto without = rig::paintToImage (bare);
    EXPECT_GT (lightPixels (withText, header), 20);
    EXPECT_GT (lightPixels (withText, brand), 2);
    EXPECT_EQ (lightPixels (without, header), 0);
    EXPECT_EQ (lightPixels (without, brand), 0);
    EXPECT_EQ (rig::countPixels (without, [] (juce::Colour c) { return c.getBrightness() > 0.4f; },
                                 { 178, 10, 100, 16 }),
               0); // no chip
}

TEST_F (GuiTest, SectionBoxKnocksItsLabelOutOfTheFrame)
{
    test::PaletteGuard guard;
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        PanelBase::sectionBox (g, { 20, 30, 150, 50 }, "LFO");
    }
    // The frame's top edge runs at y 30; under the label box (x 30 to 57) the
    // plate colour hides it.
    const auto edge = rig::pixelAt (image, { 100, 30 });
    EXPECT_TRUE (rig::coloursNear (edge.withAlpha (1.0f), colours::boxLine, 3));
    EXPECT_GT (edge.getAlpha(), 100);
    EXPECT_TRUE (rig::pixelNear (image, { 56, 30 }, colours::panel, 3));
}

TEST_F (GuiTest, BlankPlateShowsTwoHexagonsAndNoHeader)
{
    test::PaletteGuard guard;
    BlankPanel blank;
    blank.setSize (300, 432);
    EXPECT_TRUE (blank.title.isEmpty());

    const auto image = rig::paintToImage (blank);
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
             + std::abs (a.getBlue() - b.getBlue());
    };
    // Hexagons of radius 44 around (150, 129.6) and (150, 267.84) with a
    // corner straight up: their right sides are vertical at x = 150 + 38.1.
    for (int y : { 129, 267 })
        EXPECT_LT (distance (rig::pixelAt (image, { 188, y }), colours::accent),
                   distance (rig::pixelAt (image, { 170, y }), colours::accent))
            << y;
    // Nothing between them.
    EXPECT_LE (distance (rig::pixelAt (image, { 188, 200 }), rig::pixelAt (image, { 170, 200 })), 12);
    // Screws, like any plate.
    EXPECT_TRUE (rig::pixelNear (image, { 11, 8 }, juce::Colour (0xFFC3C2BD), 3));
}

} // namespace

namespace
{
// The chip reads in every finish, whether it names a preset or says the
// knobs match none: its text's colour stands at least 4.5 : 1 (the
// readability rule's floor for text, which the menus keep too) from the
// chip's ground as painted, at full size and at the zoom of a first start on
// a laptop; at full size the strongest pixel of its strokes does too.
TEST_F (GuiTest, ThePresetChipReadsInEveryFinish)
{
    test::PaletteGuard guard;
    RecordingPanel r (true);
    auto& p = r.panel;

    for (int finish = 0; finish < numThemes; ++finish)
    {
        applyTheme (finish);
        for (const juce::String name : { PanelBase::customPresetName, "Pure Sine" })
            for (const float scale : { 1.0f, 0.4f })
            {
                SCOPED_TRACE (themeDefs()[(size_t) finish].name + juce::String (", ") + name + " at "
                              + juce::String (scale));
                p.presetName = name;
                const auto image = rig::paintToImage (p, scale);
                const auto chip = p.chipBounds();
                const auto at = [scale] (int x, int y)
                { return juce::Point<int> ((int) ((float) x * scale), (int) ((float) y * scale)); };
                const auto ground = rig::pixelAt (image, at (chip.getX() + 3, chip.getCentreY()));
                const auto from = at (chip.getX() + 5, chip.getY() + 2),
                           to = at (chip.getRight() - 14, chip.getBottom() - 2);

                double strongest = 1.0;
                for (int y = from.y; y < to.y; ++y)
                    for (int x = from.x; x < to.x; ++x)
                        strongest = juce::jmax (strongest, contrastRatio (image.getPixelAt (x, y), ground));
                EXPECT_GE (contrastRatio (colours::text, ground), menuContrast)
                    << "ground " << ground.toDisplayString (false);
                // Drawn at full size, its strokes reach that colour.
                if (scale == 1.0f)
                {
                    EXPECT_GE (strongest, menuContrast) << "ground " << ground.toDisplayString (false);
                }
            }
    }
}
} // namespace
