// The case surface's arithmetic as plain functions: the design sizes of the
// case for each size and side band, which slot a point falls in, where a
// dragged module is shown to land, and the zoom's range and fit.

#include "editor/CaseGeometry.h"
#include "frame/StateKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace geometry = velunk::caseGeometry;
namespace zoomRule = velunk::zoomRule;

namespace
{

struct LayoutRow
{
    int size;
    bool drawerOpen, columnOpen;
    int slots, rows, left, contentH, designW, designH;
};

TEST (CaseGeometry, DesignSizesForEachCaseSizeAndSideBand)
{
    const LayoutRow table[] = {
        // size, drawer, column: slots, rows, left, contentH, designW, designH
        { 1, false, false, 4, 1, 38, 484, 1600, 498 },
        { 1, true, false, 4, 1, 198, 484, 1600, 498 },
        { 1, false, true, 4, 1, 38, 484, 1600, 498 },
        { 1, true, true, 4, 1, 198, 484, 1728, 498 },
        { 4, false, false, 4, 1, 38, 484, 1600, 498 },
        { 4, true, true, 4, 1, 198, 484, 1728, 498 },
        { 8, false, false, 8, 2, 38, 928, 1876, 942 },
        { 8, true, false, 8, 2, 198, 928, 2036, 942 },
        { 8, false, true, 8, 2, 38, 928, 2168, 942 },
        { 8, true, true, 8, 2, 198, 928, 2328, 942 },
        { 12, false, false, 12, 2, 38, 928, 1876, 942 },
        { 12, true, true, 12, 2, 198, 928, 2328, 942 },
        { 24, false, false, 24, 4, 38, 1816, 1876, 1830 },
        { 24, true, false, 24, 4, 198, 1816, 2036, 1830 },
        { 24, false, true, 24, 4, 38, 1816, 2168, 1830 },
        { 24, true, true, 24, 4, 198, 1816, 2328, 1830 },
        // Stored sizes outside the range show 4 or 24 slots.
        { 0, true, false, 4, 1, 198, 484, 1600, 498 },
        { -7, true, false, 4, 1, 198, 484, 1600, 498 },
        { 30, true, true, 24, 4, 198, 1816, 2328, 1830 },
        { std::numeric_limits<int>::min(), false, false, 4, 1, 38, 484, 1600, 498 },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (juce::String ("size ") + juce::String (row.size) + (row.drawerOpen ? " drawer" : "")
                      + (row.columnOpen ? " column" : ""));
        const auto d = geometry::design (row.size, row.drawerOpen, row.columnOpen);
        EXPECT_EQ (d.slots, row.slots);
        EXPECT_EQ (d.rows, row.rows);
        EXPECT_EQ (d.left, row.left);
        EXPECT_EQ (d.contentH, row.contentH);
        EXPECT_EQ (d.designW, row.designW);
        EXPECT_EQ (d.designH, row.designH);
        EXPECT_EQ (d.drawerWidth, row.drawerOpen ? 186 : 26);
        EXPECT_EQ (d.columnWidth, row.columnOpen ? 318 : 26);
    }
}

TEST (CaseGeometry, ModulesAreDrawnOnlyWithinTheStoredSize)
{
    const std::pair<int, int> table[] = { { -3, 0 },  { 0, 0 },   { 1, 1 },
                                          { 2, 2 },   { 4, 4 },   { 13, 13 },
                                          { 24, 24 }, { 25, 24 }, { std::numeric_limits<int>::max(), 24 } };
    for (const auto& [size, drawable] : table)
        EXPECT_EQ (geometry::drawableSlots (size), drawable) << "size " << size;
}

// Slots run six to a row; a wide module dropped on the last column is shown
// over the last two, where the processor will fit it.
TEST (CaseGeometry, SlotRectanglesAndDropTargets)
{
    struct Case
    {
        int slot, width, left;
        juce::Rectangle<int> bounds, target;
    };
    const Case table[] = {
        { 0, 1, 198, { 198, 40, 300, 432 }, { 198, 40, 300, 432 } },
        { 7, 1, 198, { 498, 484, 300, 432 }, { 498, 484, 300, 432 } },
        { 23, 1, 38, { 1538, 1372, 300, 432 }, { 1538, 1372, 300, 432 } },
        { 4, 2, 38, { 1238, 40, 600, 432 }, { 1238, 40, 600, 432 } },
        { 5, 1, 198, { 1698, 40, 300, 432 }, { 1698, 40, 300, 432 } },
        { 5, 2, 198, { 1698, 40, 600, 432 }, { 1398, 40, 600, 432 } },
        { 11, 2, 38, { 1538, 484, 600, 432 }, { 1238, 484, 600, 432 } },
        { 6, 2, 198, { 198, 484, 600, 432 }, { 198, 484, 600, 432 } },
    };
    for (const auto& c : table)
    {
        EXPECT_EQ (geometry::slotBounds (c.slot, c.width, c.left), c.bounds)
            << "slot " << c.slot << " width " << c.width;
        EXPECT_EQ (geometry::dropTarget (c.slot, c.width, c.left), c.target.toFloat())
            << "slot " << c.slot << " width " << c.width;
    }
}

TEST (CaseGeometry, PointsFindTheirSlot)
{
    struct Case
    {
        float x, y;
        int left, contentH, caseSize, slot;
    };
    const Case table[] = {
        { 198.0f, 40.0f, 198, 1816, 24, 0 },
        { 498.0f, 484.0f, 198, 1816, 24, 7 },
        { 197.0f, 100.0f, 198, 1816, 24, -1 }, // over the drawer band
        { 300.0f, 39.9f, 198, 1816, 24, -1 },  // the top bar
        { 300.0f, 1811.9f, 198, 1816, 24, 18 },
        { 300.0f, 1812.0f, 198, 1816, 24, -1 }, // the last 4 pixels of the rows
        { 5000.0f, 100.0f, 198, 1816, 24, 5 },  // right of the grid: the last column
        { 38.0f, 40.0f, 38, 1816, 24, 0 },
        { 1100.0f, 500.0f, 198, 928, 8, -1 }, // row 1, column 3 of a case of 8: slot 9
        { 498.0f, 500.0f, 198, 928, 8, 7 },
        { 300.0f, 100.0f, 198, 484, 2, 0 },
        { 900.0f, 100.0f, 198, 484, 2, -1 }, // slot 2 is shown but the case has 2
        { std::numeric_limits<float>::quiet_NaN(), 100.0f, 198, 1816, 24, -1 },
        { 300.0f, std::numeric_limits<float>::quiet_NaN(), 198, 1816, 24, -1 },
        { std::numeric_limits<float>::infinity(), 100.0f, 198, 1816, 24, 5 },
    };
    for (const auto& c : table)
        EXPECT_EQ (geometry::slotAt ({ c.x, c.y }, c.left, c.contentH, c.caseSize), c.slot)
            << "(" << c.x << ", " << c.y << ") in a case of " << c.caseSize;
}

TEST (CaseGeometry, GhostBoxFollowsThePointer)
{
    EXPECT_EQ (geometry::ghostBox ({ 400.0f, 300.0f }, 1), juce::Rectangle<float> (325.0f, 260.0f, 150.0f, 80.0f));
    EXPECT_EQ (geometry::ghostBox ({ 400.0f, 300.0f }, 2), juce::Rectangle<float> (325.0f, 260.0f, 300.0f, 80.0f));
    // Drawn 2.5 times its case size (a case at 0.4): grown about the pointer.
    EXPECT_EQ (geometry::ghostBox ({ 400.0f, 300.0f }, 1, 2.5f),
               juce::Rectangle<float> (212.5f, 200.0f, 375.0f, 200.0f));
}

TEST (ZoomRule, StoredZoomReadsClampedAndUnreadableReadsOne)
{
    juce::ValueTree state ("PARAMS");
    EXPECT_DOUBLE_EQ (zoomRule::read (state), 1.0);

    const std::pair<juce::var, double> table[] = {
        { juce::var ("nan"), 1.0 },
        { juce::var (std::numeric_limits<double>::quiet_NaN()), 1.0 },
        { juce::var (std::numeric_limits<double>::infinity()), 1.0 },
        { juce::var ("inf"), 1.0 },
        { juce::var ("5"), 3.0 },
        { juce::var (5.0), 3.0 },
        { juce::var (0.1), 0.25 },
        { juce::var (-2), 0.25 },
        { juce::var ("0.7"), 0.7 },
        { juce::var (1.15), 1.15 },
    };
    for (const auto& [stored, expected] : table)
    {
        state.setProperty (velunk::stateKeys::zoom, stored, nullptr);
        EXPECT_DOUBLE_EQ (zoomRule::read (state), expected) << stored.toString();
    }
}

TEST (ZoomRule, StepsStopAtTheEndsOfTheRange)
{
    EXPECT_DOUBLE_EQ (zoomRule::clamp (1.0 * zoomRule::step), 1.15);
    EXPECT_DOUBLE_EQ (zoomRule::clamp (0.25 / zoomRule::step), 0.25);
    EXPECT_DOUBLE_EQ (zoomRule::clamp (3.0 * zoomRule::step), 3.0);
    EXPECT_DOUBLE_EQ (zoomRule::clamp (std::numeric_limits<double>::quiet_NaN()), 1.0);
}

// What is laid out at the framework's size is drawn at it on a case drawn
// smaller, as far as the room holds it and never smaller than the case; at
// zoom 1 and above it takes the case's zoom, whatever the room.
TEST (ZoomRule, ReadableScaleIsTheFrameworksBelowOneWhereTheRoomHoldsIt)
{
    struct Case
    {
        double zoom, fits, scale;
    };
    const Case table[] = {
        { 0.4, 1.0, 1.0 },   { 0.4, 5.0, 1.0 }, { 0.4, 0.7, 0.7 },   { 0.4, 0.2, 0.4 }, { 0.25, 0.0, 0.25 },
        { 0.999, 1.0, 1.0 }, { 1.0, 0.5, 1.0 }, { 1.15, 1.0, 1.15 }, { 3.0, 0.1, 3.0 },
    };
    for (const auto& c : table)
        EXPECT_DOUBLE_EQ (zoomRule::readableScale (c.zoom, c.fits), c.scale) << c.zoom << ", room for " << c.fits;
    EXPECT_DOUBLE_EQ (zoomRule::readableScale (0.637), 1.0);
}

TEST (ZoomRule, FitLeavesRoomForTheWindowAroundTheDesign)
{
    // The tighter side decides: here the width, (1440 - 8) / 1600.
    EXPECT_NEAR (zoomRule::fit ({ 0, 0, 1440, 875 }, 8, 34, 1600, 498), 0.895, 1.0e-12);
    // Height-bound: (1000 - 34) / 1830.
    EXPECT_NEAR (zoomRule::fit ({ 0, 25, 1600, 1000 }, 8, 34, 2036, 1830), 966.0 / 1830.0, 1.0e-12);
    // A taller title bar leaves less room.
    EXPECT_LT (zoomRule::fit ({ 0, 0, 1600, 1000 }, 8, 64, 2036, 1830),
               zoomRule::fit ({ 0, 0, 1600, 1000 }, 8, 34, 2036, 1830));
}

} // namespace
