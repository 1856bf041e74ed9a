// A shape kept as the renderer's mask fills the bytes g.fillPath fills.

#include <paint/KeptShape.h>
#include "ImageRows.h"
#include "paint/PaintWindows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{

using velunk::rig::byFillPath;
using velunk::rig::Clip;
using velunk::rig::cut;
using velunk::rig::Fill;
using velunk::rig::shapeFilled;
using velunk::rig::strokePieces;
using velunk::rig::strokeWindows;
using velunk::rig::Through;

Fill fromKept (velunk::KeptShape& kept)
{
    return [&kept] (juce::Graphics& g, const juce::Path& shape) { kept.fill (g, shape); };
}

// A shape kept as the renderer's mask fills the bytes g.fillPath fills, in
// any colour, through whole and cut clips at whole and fractional scales,
// and is traced once for as long as the scale and fraction of a pixel it is
// drawn through stay, wherever whole pixels move it.
// Where the clip's bounds cut the shape, g.fillPath's mask, made only that
// wide, ends a 256th of a pixel short in the last column: there, and only
// there, the kept mask may be up to two levels stronger.
TEST (KeptShape, FillsWhatFillPathFillsAndTracesOnce)
{
    juce::Path wave;
    wave.startNewSubPath (12.3f, 40.0f);
    for (int k = 1; k <= 24; ++k)
        wave.lineTo (12.3f + 9.7f * (float) k, 40.0f + 30.0f * std::sin ((float) k * 0.7f) + (float) k * 2.1f);
    juce::Path glow;
    juce::PathStrokeType (3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (glow, wave, {}, 0.637158f);

    const auto pieces = strokePieces();
    const juce::Colour colours[] = { juce::Colours::orange.withAlpha (0.3f), juce::Colours::cyan.withAlpha (0.9f),
                                     juce::Colours::white };

    velunk::KeptShape kept;
    for (const auto& c : strokeWindows)
    {
        const auto tracedBefore = kept.traced;
        int moved = 0;
        for (const auto& colour : colours)
        {
            const juce::Point<float> shift ((float) (7 * moved), (float) (-3 * moved));
            ++moved;
            SCOPED_TRACE (c.name() + " " + colour.toString());
            const auto transform = juce::AffineTransform::scale (c.scale).translated (c.fraction + shift);
            const auto filled = shapeFilled (c.window, c.clip, pieces, transform, colour, glow, fromKept (kept));
            const auto drawn = shapeFilled (c.window, c.clip, pieces, transform, colour, glow, byFillPath);
            const juce::Image::BitmapData a (filled, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (drawn, juce::Image::BitmapData::readOnly);
            int differing = 0, beyondTheCut = 0;
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                    for (int k = 0; k < a.pixelStride; ++k)
                    {
                        const int levels = std::abs ((int) a.getPixelPointer (x, y)[k]
                                                     - (int) b.getPixelPointer (x, y)[k]);
                        if (levels == 0)
                            continue;
                        ++differing;
                        if (c.clip != Clip::cutAtRight || x != cut - 1 || levels > 2)
                            ++beyondTheCut;
                    }
            EXPECT_EQ (beyondTheCut, 0);
            if (c.clip == Clip::cutAtRight && colour == juce::Colours::white)
            {
                EXPECT_GT (differing, 0); // the case does reach that column
            }
        }
        EXPECT_EQ (kept.traced, tracedBefore + 1);
    }
}

TEST (KeptShape, ReusedOnlyThroughOneTransformGivesFillPathsVeryPixels)
{
    // A lamp's body and its rim (a circle's outline: two rings, even-odd),
    // drawn as a picture draws them: through a scale and a fraction of a pixel.
    juce::Path disc, ring;
    disc.addEllipse (180.0f, 40.0f, 130.0f, 130.0f);
    ring.addEllipse (juce::Rectangle<float> (180.0f, 40.0f, 130.0f, 130.0f).expanded (0.5f));
    ring.addEllipse (juce::Rectangle<float> (180.0f, 40.0f, 130.0f, 130.0f).reduced (0.5f));
    ring.setUsingNonZeroWinding (false);

    juce::RectangleList<int> pieces;
    pieces.add ({ 3, 4, 200, 70 });
    pieces.add ({ 120, 80, 250, 100 });
    struct FillCase : Through
    {
        bool traced; // the shape lies within the clip's bounds
    };
    // Whole pixels ride along with the fraction, as a lamp's place in its picture.
    const FillCase cases[] = {
        { { juce::Image::ARGB, 0.637158f, { 0.37f, 0.61f }, Clip::whole }, true },
        { { juce::Image::RGB, 0.637158f, { 61.37f, 40.61f }, Clip::pieces }, true },
        { { juce::Image::ARGB, 1.0f, { 1.37f, 1.61f }, Clip::softEdged }, true },
        { { juce::Image::ARGB, 1.5f, { -20.1f, -30.3f }, Clip::cutAtRight }, false },
    };

    for (const auto* shape : { &disc, &ring })
    {
        velunk::KeptShape kept (velunk::KeptShape::Reuse::sameTransformOnly);
        for (const auto& c : cases)
        {
            const auto tracedBefore = kept.traced;
            for (const auto& colour : { juce::Colours::orange.withAlpha (0.3f), juce::Colours::white })
            {
                SCOPED_TRACE (c.name() + " " + colour.toString());
                const auto transform = juce::AffineTransform::scale (c.scale).translated (c.fraction);
                EXPECT_EQ (velunk::rig::rowsDiffering (
                               shapeFilled (c.window, c.clip, pieces, transform, colour, *shape, fromKept (kept)),
                               shapeFilled (c.window, c.clip, pieces, transform, colour, *shape, byFillPath)),
                           0);
            }
            // Traced once for each transform; where the clip's bounds cut
            // the shape, filled as fillPath fills it instead.
            EXPECT_EQ (kept.traced, tracedBefore + (c.traced ? 1 : 0));
        }
    }
}

// A kept ellipse fills and outlines the bytes g.fillEllipse and
// g.drawEllipse give, as a lamp draws its body and rim into its picture, and
// is traced anew only for a new area; an ellipse that is not a circle is
// outlined by the framework's stroke.
TEST (KeptShape, KeptEllipsesGiveTheFrameworksEllipses)
{
    const auto pieces = strokePieces();
    const juce::Rectangle<float> circle (180.3f, 40.6f, 130.0f, 130.0f), oval (40.0f, 30.5f, 210.0f, 95.25f);

    struct EllipseCase
    {
        juce::Rectangle<float> area;
        float thickness; // below zero: filled
        int traces;      // for the two colours
    };
    const EllipseCase cases[] = {
        { circle, -1.0f, 1 }, { oval, -1.0f, 1 }, { circle, 1.0f, 1 }, { circle, 2.5f, 1 }, { oval, 1.0f, 0 }
    };
    for (const auto& c : cases)
        for (const auto& window : strokeWindows)
        {
            SCOPED_TRACE (c.area.toString() + " " + juce::String (c.thickness) + " " + window.name());
            const auto through = juce::AffineTransform::scale (window.scale).translated (window.fraction);
            velunk::KeptEllipse kept (velunk::KeptShape::Reuse::sameTransformOnly);
            const Fill byKept = [&] (juce::Graphics& g, const juce::Path&)
            {
                if (c.thickness < 0.0f)
                    kept.fill (g, c.area);
                else
                    kept.outline (g, c.area, c.thickness);
            };
            const Fill byFramework = [&] (juce::Graphics& g, const juce::Path&)
            {
                if (c.thickness < 0.0f)
                    g.fillEllipse (c.area);
                else
                    g.drawEllipse (c.area, c.thickness);
            };
            for (const auto& colour : { juce::Colours::orange.withAlpha (0.3f), juce::Colours::white })
                EXPECT_EQ (velunk::rig::rowsDiffering (
                               shapeFilled (window.window, window.clip, pieces, through, colour, {}, byKept),
                               shapeFilled (window.window, window.clip, pieces, through, colour, {}, byFramework)),
                           0);
            // Traced once for both colours; where the clip's bounds cut the
            // shape, filled as fillPath fills it instead.
            if (window.clip == Clip::whole)
                EXPECT_EQ (kept.shape().traced, c.traces);
            else
                EXPECT_LE (kept.shape().traced, c.traces);
        }
}

} // namespace
