// The cable overlay's geometry as plain functions: the curve's sag, the box a
// drag repaints, the colour a cable wears, and which cable or plug a point
// hits.

#include "editor/CableOverlay.h"
#include "look/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{

using velunk::CableOverlay;
using P = juce::Point<float>;

TEST (CableCurve, SagsBelowTheLowerEndAndKeepsOffTheBottomEdge)
{
    struct Case
    {
        P a, b;
        float height;
        float controlY;   // both control points
    };
    const Case table[] = {
        // Room to spare: 0.16 of the distance plus 26 below the lower end.
        { { 100, 100 }, { 400, 500 }, 2000, 500 + 500 * 0.16f + 26 },
        { { 400, 500 }, { 100, 100 }, 2000, 500 + 500 * 0.16f + 26 },
        // Less room: down to 12 above the bottom edge.
        { { 100, 100 }, { 400, 500 }, 560, 548 },
        // Less than 8 of room: exactly 8, past the margin.
        { { 100, 100 }, { 400, 500 }, 515, 508 },
        { { 100, 100 }, { 400, 500 }, 400, 508 },
    };
    for (const auto& c : table)
    {
        const auto curve = CableOverlay::curveIn (c.a, c.b, c.height);
        EXPECT_FLOAT_EQ (curve.c1.y, c.controlY) << "height " << c.height;
        EXPECT_FLOAT_EQ (curve.c2.y, c.controlY);
        EXPECT_FLOAT_EQ (curve.c1.x, c.a.x + 0.25f * (c.b.x - c.a.x));
        EXPECT_FLOAT_EQ (curve.c2.x, c.a.x + 0.75f * (c.b.x - c.a.x));
        EXPECT_EQ (curve.at (0.0f), c.a);
        EXPECT_EQ (curve.at (1.0f), c.b);
    }
}

TEST (CableCurve, DragBoxHoldsTheWholeCableAndItsPlugs)
{
    const std::pair<P, P> ends[] = { { { 100, 100 }, { 400, 500 } }, { { 900, 50 }, { 120, 60 } },
                                     { { 300, 300 }, { 300, 300 } }, { { 10.5f, 20.25f }, { 11, 900.75f } } };
    for (const auto& [a, b] : ends)
    {
        const auto box = CableOverlay::cableBox (a, b).toFloat();
        const auto curve = CableOverlay::curveIn (a, b, 1.0e6f);
        for (int i = 0; i <= 100; ++i)
        {
            const auto p = curve.at ((float) i / 100.0f);
            EXPECT_TRUE (box.reduced (8.0f).contains (p)) << box.toString() << " misses " << p.toString();
        }
        EXPECT_TRUE (box.contains (juce::Rectangle<float> (a.x - 8, a.y - 8, 16, 16)));
        EXPECT_TRUE (box.contains (juce::Rectangle<float> (b.x - 8, b.y - 8, 16, 16)));
    }
}

TEST (CableCurve, ColourComesFromTheCablesFourNumbers)
{
    EXPECT_EQ (CableOverlay::cableColour ({ 0, 1, 2, 3 }), velunk::colours::cables[0]);
    EXPECT_EQ (CableOverlay::cableColour ({ 5, 0, 300, 2 }), velunk::colours::cables[1]);
    // Hostile numbers still pick one of the six.
    const auto odd = CableOverlay::cableColour ({ std::numeric_limits<int32_t>::min(), -7, std::numeric_limits<int32_t>::max(), -1 });
    EXPECT_NE (std::find (velunk::colours::cables.begin(), velunk::colours::cables.end(), odd), velunk::colours::cables.end());
}

struct OverlayHits : ::testing::Test
{
    CableOverlay overlay;

    OverlayHits() { overlay.setSize (1200, 1000); }

    void add (P a, P b, velunk::Cable cable)
    {
        CableOverlay::DrawnCable d;
        d.a = a;
        d.b = b;
        d.cable = cable;
        overlay.drawn.push_back (d);
    }
};

TEST_F (OverlayHits, PlugsTakeClicksWithinTwelvePixels)
{
    add ({ 100, 100 }, { 700, 100 }, { 1, 0, 2, 0 });

    EXPECT_TRUE (overlay.hitTest (112, 100));
    EXPECT_TRUE (overlay.hitTest (100, 88));
    // Above the plug the cable does not pass: nothing takes the click.
    EXPECT_FALSE (overlay.hitTest (100, 87));
    EXPECT_FALSE (overlay.hitTest (400, 50));
}

TEST_F (OverlayHits, CableBodyTakesClicksWithinEightPixels)
{
    add ({ 100, 100 }, { 700, 100 }, { 1, 0, 2, 0 });
    const auto lowest = overlay.curve ({ 100, 100 }, { 700, 100 }).at (0.5f);

    velunk::Cable found { -1, -1, -1, -1 };
    EXPECT_TRUE (overlay.findCable (lowest.translated (0, 7.5f), found));
    EXPECT_EQ (found, (velunk::Cable { 1, 0, 2, 0 }));
    EXPECT_TRUE (overlay.hitTest ((int) lowest.x, (int) lowest.y + 7));

    velunk::Cable untouched { -1, -1, -1, -1 };
    EXPECT_FALSE (overlay.findCable (lowest.translated (0, 9.0f), untouched));
    EXPECT_EQ (untouched.srcModule, -1) << "a miss leaves the result alone";
}

TEST_F (OverlayHits, OfTwoCablesTheNearerBodyWins)
{
    add ({ 100, 100 }, { 700, 100 }, { 1, 0, 2, 0 });
    add ({ 100, 104 }, { 700, 104 }, { 3, 0, 4, 0 });
    const auto second = overlay.curve ({ 100, 104 }, { 700, 104 }).at (0.5f);

    velunk::Cable found;
    ASSERT_TRUE (overlay.findCable (second.translated (0, 1.0f), found));
    EXPECT_EQ (found, (velunk::Cable { 3, 0, 4, 0 }));
}

} // namespace
