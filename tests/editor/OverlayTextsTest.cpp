// Where the cable overlay's texts lie, as plain functions: HINTS' panel keeps
// its corner until the pointer reaches it, takes a form that leaves the jack
// under the pointer in sight wherever the room allows one, and the label that
// follows a dragged module stays whole inside the case the editor shows.

#include "editor/CaseGeometry.h"
#include "editor/OverlayTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace texts = velunk::overlayTexts;
using Corner = texts::Corner;

namespace
{

// The case a first start on a 1366 x 768 screen shows whole (zoom 0.401), in
// case units, and how many times its case size the overlay draws its texts
// there: the framework's size.
const juce::Rectangle<float> laptopCase { 0.0f, 0.0f, 2036.0f, 1830.0f };
constexpr float laptopGrowth = 1.0f / 0.401f;
// A compact panel of three suggestions, at the framework's size.
const juce::Point<float> compactSize { 200.0f, 101.0f };

TEST (SuggestionPanel, KeepsItsCornerUntilThePointerReachesIt)
{
    const auto shape = texts::shapeIn (laptopCase, laptopGrowth, compactSize);
    ASSERT_FALSE (shape.compact);
    const auto box = [&] (Corner corner) { return shape.in (laptopCase, corner); };

    // The plug the cable hangs from lies under the upper left corner, a
    // suggested jack under the upper right, another in the open.
    const auto fixedEnd = box (Corner::upperLeft).getCentre();
    const std::vector<juce::Point<float>> suggested { box (Corner::upperRight).getCentre(), laptopCase.getCentre() };
    const auto place = [&] (std::optional<Corner> corner, juce::Point<float> pointer)
    { return texts::cornerFor (corner, shape, laptopCase, pointer, fixedEnd, suggested); };

    // Placed as the drag begins, with the pointer on the fixed end: the lower left.
    EXPECT_EQ (place (std::nullopt, fixedEnd), Corner::lowerLeft);

    {
        SCOPED_TRACE ("back and forth across the edge of its reach");
        auto corner = Corner::lowerLeft;
        int moves = 0;
        const float edge = box (Corner::lowerLeft).getRight() + texts::jackReach;
        for (int crossing = 0; crossing < 8; ++crossing)
        {
            const auto next = place (corner, { edge + (crossing % 2 == 0 ? -15.0f : 15.0f),
                                               box (Corner::lowerLeft).getCentreY() });
            moves += next != corner ? 1 : 0;
            corner = next;
        }
        EXPECT_EQ (moves, 1);
        // The pointer reached both lower corners: of the upper ones, the
        // fixed end's outweighs none of a suggested jack's.
        EXPECT_EQ (corner, Corner::upperLeft);
    }

    {
        SCOPED_TRACE ("along the lower edge and back");
        auto corner = place (std::nullopt, fixedEnd);
        int moves = 0;
        for (int step = 0; step <= 200; ++step)
        {
            const float along = (float) (step <= 100 ? step : 200 - step) / 100.0f;
            const juce::Point<float> pointer (laptopCase.getX() + along * laptopCase.getWidth(),
                                              laptopCase.getBottom() - 30.0f);
            const auto next = place (corner, pointer);
            if (next != corner)
            {
                ++moves;
                EXPECT_TRUE (texts::reaches (box (corner), pointer, suggested)) << pointer.toString();
                EXPECT_FALSE (texts::reaches (box (next), pointer, suggested)) << pointer.toString();
            }
            corner = next;
        }
        EXPECT_GE (moves, 1);
    }

    // Reached in one lower corner alone, it takes the other, which covers
    // nothing, over the fixed end's.
    EXPECT_EQ (place (Corner::lowerLeft,
                      { box (Corner::lowerLeft).getX() + 20.0f, box (Corner::lowerLeft).getCentreY() }),
               Corner::lowerRight);
    // A suggested jack the pointer comes to, under the panel's edge, reaches it.
    const auto atEdge = box (Corner::lowerRight).getTopLeft() + juce::Point<float> (-texts::markReach + 1.0f, 200.0f);
    const std::vector<juce::Point<float>> onEdge { atEdge };
    EXPECT_TRUE (texts::reaches (box (Corner::lowerRight), atEdge + juce::Point<float> (-texts::jackReach + 1.0f, 0.0f),
                                 onEdge));

    // Where every corner covers the pointer, it stays.
    const juce::Rectangle<float> narrow { 0.0f, 0.0f, 600.0f, 300.0f };
    const texts::PanelShape whole;
    EXPECT_EQ (texts::cornerFor (Corner::lowerRight, whole, narrow, narrow.getCentre(), fixedEnd, {}),
               Corner::lowerRight);
}

TEST (SuggestionPanel, TakesTheFormTheRoomLeavesTheTargetInSightWith)
{
    struct Row
    {
        const char* what;
        juce::Rectangle<float> room;
        float growth;
        bool compact;
        float grown;
    };
    const Row table[] = {
        { "a first start on a laptop", laptopCase, laptopGrowth, false, laptopGrowth },
        { "one row at 0.40", { 0, 0, 2036, 498 }, 2.5f, true, 2.5f },
        { "two rows at 0.40", { 0, 0, 2036, 942 }, 2.5f, true, 2.5f },
        { "three rows at 0.40", { 0, 0, 2036, 1386 }, 2.5f, false, 2.5f },
        { "one row at zoom 1", { 0, 0, 2036, 498 }, 1.0f, false, 1.0f },
        { "a laptop's view of the case at zoom 1", { 500, 300, 1358, 734 }, 1.0f, false, 1.0f },
        // Too small to leave the target in sight: compact, as large as the
        // room holds it, and never smaller than the case.
        { "a room for the compact panel at 1.86", { 0, 0, 520, 240 }, 2.5f, true, 240.0f / 129.0f },
        { "a room smaller than the case's own", { 0, 0, 150, 80 }, 2.5f, true, 1.0f },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.what);
        const auto shape = texts::shapeIn (row.room, row.growth, compactSize);
        EXPECT_EQ (shape.compact, row.compact);
        EXPECT_FLOAT_EQ (shape.growth, row.grown);
        EXPECT_EQ (shape.size, row.compact ? compactSize : juce::Point<float> (texts::panelWidth, texts::panelHeight));
        if (row.grown < row.growth)
            continue;

        // Wherever the pointer goes, one corner keeps clear of the jack under it.
        for (float x = row.room.getX(); x <= row.room.getRight(); x += 8.0f)
            for (float y = row.room.getY(); y <= row.room.getBottom(); y += 8.0f)
            {
                bool clear = false;
                for (const auto corner : texts::corners)
                    clear = clear || ! texts::reaches (shape.in (row.room, corner), { x, y }, {});
                ASSERT_TRUE (clear) << x << ", " << y;
            }
    }
}

TEST (DragLabel, StaysWholeInsideTheRoom)
{
    const auto& room = laptopCase;
    const struct
    {
        const char* what;
        juce::Point<float> pointer;
    } table[] = {
        { "in the middle", room.getCentre() },
        { "at the right edge", { room.getRight() - 10.0f, 900.0f } },
        { "at the lower edge", { 900.0f, room.getBottom() - 10.0f } },
        { "in the lower right corner", room.getBottomRight() - juce::Point<float> (4.0f, 4.0f) },
        { "beyond the upper left", room.getTopLeft() - juce::Point<float> (60.0f, 60.0f) },
    };
    for (const int width : { 1, 2 })
        for (const auto& row : table)
        {
            SCOPED_TRACE (juce::String (row.what) + ", " + juce::String (width) + " slots wide");
            const auto free = velunk::caseGeometry::ghostBox (row.pointer, width, laptopGrowth);
            const auto box = texts::labelBox (row.pointer, width, laptopGrowth, room);
            EXPECT_TRUE (room.contains (box)) << box.toString();
            EXPECT_EQ (box.getWidth(), free.getWidth());
            EXPECT_EQ (box.getHeight(), free.getHeight());
            EXPECT_FLOAT_EQ (texts::labelGrowth (box), laptopGrowth);
            // Shifted in only from the edges it would cross.
            if (room.contains (free))
            {
                EXPECT_EQ (box, free);
            }
            if (free.getX() >= room.getX() && free.getRight() <= room.getRight())
            {
                EXPECT_EQ (box.getX(), free.getX());
            }
            if (free.getY() >= room.getY() && free.getBottom() <= room.getBottom())
            {
                EXPECT_EQ (box.getY(), free.getY());
            }
        }

    // A room too small for it: drawn as large as the room holds, never
    // smaller than the case.
    const juce::Rectangle<float> small { 100.0f, 50.0f, 200.0f, 100.0f };
    const auto shrunk = texts::labelBox (small.getBottomRight(), 1, 2.5f, small);
    EXPECT_FLOAT_EQ (texts::labelGrowth (shrunk), 1.25f);
    EXPECT_TRUE (small.contains (shrunk)) << shrunk.toString();
    const juce::Rectangle<float> tiny { 0.0f, 0.0f, 100.0f, 50.0f };
    EXPECT_FLOAT_EQ (texts::labelGrowth (texts::labelBox ({ 50.0f, 25.0f }, 1, 2.5f, tiny)), 1.0f);
}

} // namespace
