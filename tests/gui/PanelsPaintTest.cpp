// The Orbit, Spectra, Flight Path, Vector Field, Memory Core, Contact Plate
// and Flight Computer panels painted into images: their frames, circles,
// legends, dots, take display, pads and slots where they belong, in a test
// finish whose colours tell the parts apart.

#include "gui/GuiRig.h"

#include "frame/ParameterHost.h"
#include "panels/NullPanelHost.h"
#include "look/PaletteGuard.h"

#include <look/Palette.h>
#include <modules/ContactPlate.h>
#include <modules/FlightComputer.h>
#include <modules/MemoryCore.h>
#include <panels/ContactPlatePanel.h>
#include <panels/FlightComputerPanel.h>
#include <panels/FlightPathPanel.h>
#include <panels/MemoryCorePanel.h>
#include <panels/OrbitPanel.h>
#include <panels/SpectraPanel.h>
#include <panels/VectorFieldPanel.h>

using velunk::rig::GuiTest;
namespace rig = velunk::rig;
using namespace velunk;

namespace
{

using NoCables = test::NullPanelHost;

// Frames in pure green, the accent magenta, legends blue and the red of
// the finish pure red, on the usual grey plate with the brushed surface.
struct TestFinish
{
    TestFinish()
    {
        colours::boxLine = juce::Colour (0xFF00FF00);
        colours::accent = juce::Colour (0xFFFF00FF);
        colours::textDim = juce::Colour (0xFF0000FF);
        colours::capRed = juce::Colour (0xFFFF0000);
        gSurface = surfaceBrushed;
        ++gThemeGen;
    }

    test::PaletteGuard guard;
};

bool greenish (juce::Colour c)
{
    return c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 60;
}
// Thin or translucent lines in the frame colour only tint the plate.
bool tintedGreen (juce::Colour c)
{
    return c.getGreen() > c.getRed() + 12 && c.getGreen() > c.getBlue() + 12;
}
bool bluish (juce::Colour c)
{
    return c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen() + 60;
}
bool magentaish (juce::Colour c)
{
    return c.getRed() > 200 && c.getBlue() > 200 && c.getGreen() < 80;
}
bool reddish (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
}

int count (const juce::Image& image, bool (*test) (juce::Colour), juce::Rectangle<int> area)
{
    return rig::countPixels (image, test, area);
}

// A frame line runs through `line` (one pixel wide or high) and not 4 px inside it.
::testing::AssertionResult frameAt (const juce::Image& image, juce::Rectangle<int> line, juce::Point<int> inward)
{
    const int on = count (image, greenish, line.expanded (line.getWidth() == 1 ? 1 : 0, line.getHeight() == 1 ? 1 : 0));
    const int inside = count (image, greenish, line + inward * 4);
    if (on >= std::max (line.getWidth(), line.getHeight()) / 2 && inside == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame at " << line.toString() << ": " << on << " green on the line, "
                                         << inside << " inside";
}

// The lamp's lens in the middle of its bounds: lit red or dark.
bool lampLit (const juce::Image& image, const juce::Component& lamp)
{
    const auto c = lamp.getBounds().getCentre();
    return rig::coloursNear (rig::pixelAt (image, { c.x, c.y + 1 }), juce::Colour (0xFFD8402E), 6);
}

template <typename P, typename... Extra>
std::unique_ptr<P> make (test::ParameterHost& host, NoCables& cables, const juce::String& key, int width,
                         Extra&&... extra)
{
    auto panel = std::make_unique<P> (host.params, cables, 0, key, "A", std::forward<Extra> (extra)...);
    panel->setSize (width, 432);
    return panel;
}

struct PanelsPaint : GuiTest
{
    TestFinish finish;
    test::ParameterHost host;
    NoCables cables;
};

//==============================================================================
TEST_F (PanelsPaint, OrbitDrawsItsCircleInsideTheStagesAndLightsThePlayingStage)
{
    auto panel = make<OrbitPanel> (host, cables, "rotA", 600);
    panel->setActiveStep (4);
    const auto image = rig::paintToImage (*panel);
    rig::saveForInspection (image, "orbit");

    EXPECT_TRUE (frameAt (image, { 132, 150, 1, 40 }, { 1, 0 }));  // STAGES, left edge
    EXPECT_TRUE (frameAt (image, { 591, 150, 1, 40 }, { -1, 0 })); // right edge
    EXPECT_TRUE (frameAt (image, { 250, 425, 60, 1 }, { 0, -1 })); // bottom edge

    // The circle of radius 92 round (370, 226), and no green in its middle.
    for (auto p : { juce::Point<int> (278, 226), juce::Point<int> (461, 226), juce::Point<int> (370, 134),
                    juce::Point<int> (370, 317) })
        EXPECT_GT (count (image, greenish, juce::Rectangle<int> (p.x - 1, p.y - 1, 3, 3)), 0) << p.toString();
    EXPECT_EQ (count (image, greenish, { 330, 186, 80, 80 }), 0);

    // Stage numbers inside the circle: "1" at the top, "7" at the bottom.
    for (int n : { 1, 4, 7, 10 })
    {
        const auto box = OrbitPanel::stageNumberBounds (n);
        const auto ink = rig::boundsWhere (image, bluish, box.expanded (6));
        EXPECT_FALSE (ink.isEmpty()) << n;
        EXPECT_TRUE (box.expanded (1).contains (ink)) << n << ": " << ink.toString();
    }

    for (int n = 1; n <= OrbitPanel::numStages; ++n)
        EXPECT_EQ (lampLit (image, panel->stageLamps[(size_t) n - 1]), n == 5) << "stage " << n;
    // No brand line at the foot.
    EXPECT_EQ (count (image, bluish, { 200, 419, 200, 8 }), 0);
}

TEST_F (PanelsPaint, SpectraLabelsEachBandUnderItsSliderInsideTheBank)
{
    auto panel = make<SpectraPanel> (host, cables, "spcA", 600);
    panel->setBandLevel (11, 1.0f);
    const auto image = rig::paintToImage (*panel);
    rig::saveForInspection (image, "spectra");

    EXPECT_TRUE (frameAt (image, { 8, 120, 1, 40 }, { 1, 0 }));    // the bank, left edge
    EXPECT_TRUE (frameAt (image, { 591, 120, 1, 40 }, { -1, 0 })); // right edge
    EXPECT_TRUE (frameAt (image, { 100, 245, 60, 1 }, { 0, -1 })); // bottom edge
    EXPECT_TRUE (frameAt (image, { 150, 355, 60, 1 }, { 0, -1 })); // RESPONSE, bottom
    EXPECT_TRUE (frameAt (image, { 300, 300, 1, 30 }, { 1, 0 }));  // SIGNAL, left edge

    for (int i = 0; i < SpectraPanel::numBands; ++i)
    {
        const juce::Rectangle<int> box (14 + 35 * i, 236, 36, 8);
        const auto ink = rig::boundsWhere (image, bluish, box.expanded (3));
        ASSERT_FALSE (ink.isEmpty()) << "band " << i + 1;
        EXPECT_TRUE (box.expanded (1).contains (ink)) << "band " << i + 1 << ": " << ink.toString();
        EXPECT_NEAR (ink.getCentreX(), 32 + 35 * i, 2) << "band " << i + 1;
        EXPECT_EQ (lampLit (image, panel->bandLamps[(size_t) i]), i == 11) << "band " << i + 1;
    }
}

TEST_F (PanelsPaint, FlightPathFramesEachLaneAndNumbersItsStages)
{
    auto panel = make<FlightPathPanel> (host, cables, "seq", 600);
    panel->setActiveStep (0, 2);
    panel->setActiveStep (1, 11);
    const auto image = rig::paintToImage (*panel);
    rig::saveForInspection (image, "flightpath");

    for (int d : { 0, 192 })
    {
        EXPECT_TRUE (frameAt (image, { 8, 100 + d, 1, 40 }, { 1, 0 })) << d;
        EXPECT_TRUE (frameAt (image, { 200, 46 + d, 60, 1 }, { 0, 1 })) << d;   // top, right of the label
        EXPECT_TRUE (frameAt (image, { 200, 229 + d, 60, 1 }, { 0, -1 })) << d; // bottom
        EXPECT_TRUE (frameAt (image, { 591, 100 + d, 1, 40 }, { -1, 0 })) << d;

        for (int k : { 0, 9, 15 })
        {
            const juce::Rectangle<int> box (14 + 36 * k, 190 + d, 34, 8);
            const auto ink = rig::boundsWhere (image, bluish, box.expanded (3));
            EXPECT_FALSE (ink.isEmpty()) << k;
            EXPECT_NEAR (ink.getCentreX(), 31 + 36 * k, 2) << k;
        }
        // ROOT and SCALE start at their boxes' left edges.
        EXPECT_NEAR (rig::boundsWhere (image, bluish, { 376, 64 + d, 56, 13 }).getX(), 380, 1);
        EXPECT_NEAR (rig::boundsWhere (image, bluish, { 428, 64 + d, 60, 13 }).getX(), 432, 1);
    }
    for (int k = 0; k < FlightPathPanel::numStages; ++k)
    {
        EXPECT_EQ (lampLit (image, panel->stageLamps[0][(size_t) k]), k == 2) << k;
        EXPECT_EQ (lampLit (image, panel->stageLamps[1][(size_t) k]), k == 11) << k;
    }
}

TEST_F (PanelsPaint, VectorFieldPutsEachDotWhereItsSourceIsAndKeepsItsColour)
{
    auto panel = make<VectorFieldPanel> (host, cables, "rtrA", 600);
    panel->setSource (0, 1.0f, 1.0f, -1.0f); // rear right, loud
    panel->setSource (1, 0.0f, -1.0f, 1.0f); // front left, silent
    panel->setSource (2, 0.5f, -0.5f, -0.5f);
    panel->setSource (3, 0.5f, 0.5f, 0.5f);
    auto image = rig::paintToImage (*panel);
    rig::saveForInspection (image, "vectorfield");
    const auto& dot = VectorFieldPanel::dotColours();

    // The frame and its cross, in the frame colour at half strength.
    EXPECT_TRUE (frameAt (image, { 350, 100, 1, 40 }, { 1, 0 }));
    EXPECT_TRUE (frameAt (image, { 571, 100, 1, 40 }, { -1, 0 }));
    EXPECT_GT (count (image, tintedGreen, { 460, 120, 3, 20 }), 10);
    EXPECT_GT (count (image, tintedGreen, { 400, 164, 20, 3 }), 10);
    EXPECT_EQ (count (image, tintedGreen, { 470, 120, 20, 20 }), 0);

    // Source 1 at the lower right corner, 9 px round; source 2 at the upper
    // left, 4 px round and faint; sources 3 and 4 half way out.
    // A pixel belongs to a dot when it lies much nearer the dot's colour than
    // the bare field does.
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
             + std::abs (a.getBlue() - b.getBlue());
    };
    const auto bare = rig::pixelAt (image, { 480, 200 });
    const auto inDot = [&] (juce::Point<int> p, juce::Colour c)
    { return distance (rig::pixelAt (image, p), c) * 2 < distance (bare, c); };

    EXPECT_TRUE (inDot ({ 566, 272 }, dot[0]));
    EXPECT_TRUE (inDot ({ 572, 262 }, dot[0]));
    EXPECT_FALSE (inDot ({ 561, 270 }, dot[0])); // past its 9 px
    EXPECT_TRUE (inDot ({ 353, 60 }, dot[1]));
    EXPECT_FALSE (inDot ({ 356, 60 }, dot[1])); // past its 4 px
    for (auto [centre, source] :
         { std::pair (juce::Point<int> (405, 217), 2), std::pair (juce::Point<int> (516, 112), 3) })
    {
        EXPECT_TRUE (inDot (centre + juce::Point<int> (-4, 2), dot[(size_t) source])) << source;
        EXPECT_FALSE (inDot (centre + juce::Point<int> (-9, 2), dot[(size_t) source])) << source;
    }

    // A new finish repaints the frame, not the dots.
    const auto before = rig::pixelAt (image, { 566, 272 });
    colours::capRed = juce::Colour (0xFF0000FF);
    colours::boxLine = juce::Colour (0xFFFFFF00);
    image = rig::paintToImage (*panel);
    EXPECT_TRUE (rig::coloursNear (rig::pixelAt (image, { 566, 272 }), before, 2));
    EXPECT_EQ (count (image, greenish, { 350, 100, 2, 40 }), 0);

    // Corner names and no brand line.
    EXPECT_FALSE (rig::boundsOfInk (image, rig::pixelAt (image, { 400, 100 }), 60, { 352, 62, 20, 8 }).isEmpty());
}

TEST_F (PanelsPaint, MemoryCoreShowsItsTakeAndPlayheadInTheTakeBox)
{
    MemoryCore core (host.params, "loopA");
    auto panel = make<MemoryCorePanel> (host, cables, "loopA", 600, core);
    auto image = rig::paintToImage (*panel);
    rig::saveForInspection (image, "memorycore");

    EXPECT_TRUE (frameAt (image, { 8, 60, 1, 40 }, { 1, 0 }));     // LOOP
    EXPECT_TRUE (frameAt (image, { 577, 140, 1, 30 }, { -1, 0 })); // TAKE, right edge
    EXPECT_TRUE (frameAt (image, { 400, 245, 60, 1 }, { 0, -1 })); // TRANSPORT, bottom
    EXPECT_TRUE (frameAt (image, { 400, 341, 60, 1 }, { 0, -1 })); // IN / OUT, bottom

    // The dark display, its quarter marks, and the playhead at the left in the accent.
    EXPECT_TRUE (rig::pixelNear (image, { 100, 160 }, juce::Colour (0xFF17171A), 3));
    for (int x : { 156, 292, 429 })
        EXPECT_GT (count (image, tintedGreen, { x, 150, 2, 30 }), 10) << x;
    EXPECT_EQ (count (image, tintedGreen, { 200, 150, 50, 30 }), 0);
    EXPECT_GT (count (image, magentaish, { 19, 150, 2, 30 }), 50);
    EXPECT_EQ (count (image, magentaish, { 22, 150, 500, 30 }), 0);
    // The count line under the display, starting at its left edge.
    const auto line = rig::boundsWhere (image, bluish, { 16, 186, 300, 14 });
    EXPECT_NEAR (line.getX(), 20, 1);
    EXPECT_GT (line.getWidth(), 60);

    // Recording at the loop's end: the playhead stands at x 565 to 567 in red.
    panel->setTransport (1.0f, 1, true);
    image = rig::paintToImage (*panel);
    EXPECT_GT (count (image, reddish, { 565, 150, 2, 30 }), 50);
    EXPECT_EQ (count (image, reddish, { 20, 150, 540, 30 }), 0);
    EXPECT_EQ (count (image, magentaish, { 20, 150, 550, 30 }), 0);
}

TEST_F (PanelsPaint, ContactPlateHighlightsOnlyTheHeldPad)
{
    ContactPlate plate (host.params, "kbd");
    auto panel = make<ContactPlatePanel> (host, cables, "kbd", 600, plate);
    const auto centre = [] (int k) { return juce::Point<int> (39 + 38 * k, 232); };

    auto image = rig::paintToImage (*panel);
    EXPECT_TRUE (frameAt (image, { 8, 200, 1, 40 }, { 1, 0 }));
    EXPECT_TRUE (frameAt (image, { 200, 329, 60, 1 }, { 0, -1 }));
    for (int k = 0; k < ContactPlatePanel::numPads; ++k)
        EXPECT_FALSE (magentaish (rig::pixelAt (image, centre (k)))) << k;

    panel->heldPad = 3;
    image = rig::paintToImage (*panel);
    rig::saveForInspection (image, "contactplate");
    for (int k = 0; k < ContactPlatePanel::numPads; ++k)
        EXPECT_EQ (magentaish (rig::pixelAt (image, centre (k))), k == 3) << k;

    // Flat top and bottom (15.6 px from the centre), corners left and right (18 px).
    for (auto p : { juce::Point<int> (137, 232), juce::Point<int> (169, 232), juce::Point<int> (153, 218),
                    juce::Point<int> (153, 246) })
        EXPECT_TRUE (magentaish (rig::pixelAt (image, p))) << p.toString();
    for (auto p : { juce::Point<int> (153, 214), juce::Point<int> (153, 250), juce::Point<int> (140, 219) })
        EXPECT_FALSE (magentaish (rig::pixelAt (image, p))) << p.toString();
    // Its name under it.
    EXPECT_FALSE (rig::boundsOfInk (image, rig::pixelAt (image, { 153, 280 }), 60, { 141, 258, 24, 9 }).isEmpty());
}

TEST_F (PanelsPaint, FlightComputerLightsItsModulesCurrentSlot)
{
    FlightComputer computer (host.params, "prgA");
    FlightComputerPanel panel (host.params, cables, 0, "prgA", &computer, {});
    panel.setSize (300, 660);
    const auto inside = [] (int s)
    { return FlightComputerPanel::slotSquare (s).getPosition() + juce::Point<int> (5, 13); };

    for (int current : { 0, 5, 7, 20, -4 })
    {
        computer.currentSlot.store (current);
        const auto image = rig::paintToImage (panel);
        const int lit = juce::jlimit (0, 7, current);
        for (int s = 0; s < FlightComputerPanel::numSlots; ++s)
            EXPECT_EQ (magentaish (rig::pixelAt (image, inside (s))), s == lit)
                << "slot " << s << ", current " << current;
        if (current == 5)
        {
            rig::saveForInspection (image, "flightcomputer");
            EXPECT_TRUE (frameAt (image, { 8, 250, 1, 40 }, { 1, 0 }));    // SLOTS
            EXPECT_TRUE (frameAt (image, { 291, 380, 1, 30 }, { -1, 0 })); // CONTROL
            EXPECT_TRUE (frameAt (image, { 150, 189, 60, 1 }, { 0, -1 })); // PROGRAM, bottom
            // The two lines of text under the slots and under the CONTROL box.
            EXPECT_FALSE (rig::boundsWhere (image, bluish, { 8, 336, 284, 10 }).isEmpty());
            EXPECT_FALSE (rig::boundsWhere (image, bluish, { 8, 426, 284, 10 }).isEmpty());
        }
    }
}

} // namespace
