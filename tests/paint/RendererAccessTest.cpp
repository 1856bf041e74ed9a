// Pictures put straight onto the renderer's image give the renderer's own
// pixels: copied row by row, and blended row by row, on every window and
// clip the renderer serves so, and left to the renderer on the others.

#include <paint/RendererAccess.h>
#include "ImageRows.h"
#include "paint/PaintWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using velunk::rig::Clip;
using velunk::rig::fillAndClip;
using velunk::rig::Through;

// An opaque picture of random pixels.
juce::Image randomPicture (int width, int height, int seed)
{
    juce::Image picture (juce::Image::RGB, width, height, false);
    juce::Random random (seed);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    return picture;
}

// What copyOnto must equal: the part of the picture the clip
// reaches, drawn by the renderer itself.
void drawThroughRenderer (juce::Graphics& g, const juce::Image& picture, float scale, juce::Point<float> offset,
                          float alpha)
{
    const auto reached = (g.getClipBounds().toFloat() * scale + offset)
                             .getSmallestIntegerContainer()
                             .expanded (1)
                             .getIntersection (picture.getBounds());
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black.withAlpha (alpha));
    g.drawImageTransformed (
        picture.getClippedImage (reached),
        juce::AffineTransform::translation (reached.getPosition().toFloat() - offset).scaled (1.0f / scale));
}

// A window through c's clip and placement, its colour opaque black and, for
// a picture blended straight, low resampling quality (as the cables' picture
// is drawn), with `draw` drawn on it.
juce::Image blendedOnWindow (const Through& c, bool straight, const juce::RectangleList<int>& pieces,
                             const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image window (c.window, 260, 160, true);
    juce::Graphics g (window);
    fillAndClip (g, window.getBounds(), c.clip, pieces);
    g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.fraction));
    g.setColour (juce::Colours::black);
    if (straight)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    draw (g);
    return window;
}

// A picture copied onto the window's image row by row gives the pixels the
// renderer gives drawing it, on a window with alpha or without, at whole and
// fractional scales and corners; a clip with soft edges is left to the
// renderer.
TEST (RendererAccessCopy, RowsCopiedAreThePixelsTheRendererDraws)
{
    const auto picture = randomPicture (301, 173, 41);

    juce::RectangleList<int> pieces;
    pieces.add ({ 3, 4, 90, 70 });
    pieces.add ({ 120, 10, 100, 140 });
    pieces.add ({ 40, 100, 60, 55 });

    const Through cases[] = {
        { juce::Image::ARGB, 1.0f, {}, Clip::whole },
        { juce::Image::ARGB, 0.637158f, { 0.37f, 0.61f }, Clip::pieces },
        { juce::Image::RGB, 0.637158f, { 0.37f, 0.61f }, Clip::pieces },
        { juce::Image::RGB, 1.0f, { 0.5f, 0.0f }, Clip::whole },
        { juce::Image::ARGB, 0.637158f, { 0.1f, 0.9f }, Clip::softEdged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name());
        const auto paint = [&] (bool byRenderer, bool& rowsCopied)
        {
            juce::Image window (c.window, 260, 160, true);
            juce::Graphics g (window);
            fillAndClip (g, window.getBounds(), c.clip, pieces);
            g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.fraction));
            const juce::Point<float> offset (1.0f + c.fraction.x, 1.0f + c.fraction.y);
            if (byRenderer)
                drawThroughRenderer (g, picture, c.scale, offset, 1.0f);
            else
                rowsCopied = velunk::copyOnto (g, picture, c.scale, offset);
            return window;
        };

        bool rowsCopied = false, unused = false;
        const auto copied = paint (false, rowsCopied);
        const auto drawn = paint (true, unused);
        EXPECT_EQ (rowsCopied, c.clip != Clip::softEdged);
        int differing = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                differing += copied.getPixelAt (x, y) != drawn.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

// Rows of every length from every starting column, long enough for the
// copy's wide steps and their remainders, give the renderer's pixels; so
// does a picture shown at part alpha, which the renderer draws.
TEST (RendererAccessCopy, RowsOfAnyLengthAndAlphaGiveTheRenderersPixels)
{
    const auto picture = randomPicture (140, 90, 72);

    struct AlphaCase
    {
        float scale;
        juce::Point<float> fraction;
        float alpha;
    };
    const AlphaCase cases[] = { { 1.0f, {}, 1.0f },
                                { 0.637158f, { 0.37f, 0.61f }, 1.0f },
                                { 1.0f, {}, 0.5f },
                                { 0.637158f, { 0.2f, 0.8f }, 0.75f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + c.fraction.toString() + " " + juce::String (c.alpha));
        const auto paint = [&] (bool byRenderer, bool& rowsCopied)
        {
            juce::Image window (juce::Image::ARGB, 130, 80, true);
            juce::Graphics g (window);
            g.fillAll (juce::Colours::olive.withAlpha (0.6f));
            juce::RectangleList<int> rows;
            for (int length = 1; length <= 70; ++length)
                rows.add ({ length % 19, length, length + 33 * (length % 2), 1 });
            g.reduceClipRegion (rows);
            g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.fraction));
            const juce::Point<float> offset (1.0f + c.fraction.x, 1.0f + c.fraction.y);
            if (byRenderer)
                drawThroughRenderer (g, picture, c.scale, offset, c.alpha);
            else
                rowsCopied = velunk::copyOnto (g, picture, c.scale, offset, c.alpha);
            return window;
        };

        bool rowsCopied = false, unused = false;
        const auto copied = paint (false, rowsCopied);
        const auto drawn = paint (true, unused);
        EXPECT_EQ (rowsCopied, c.alpha == 1.0f);
        EXPECT_EQ (velunk::rig::rowsDiffering (copied, drawn), 0);
    }
}

// A picture with alpha blended onto the window's image row by row gives
// the bytes the renderer gives drawing it, on a window with alpha or
// without, over clear, opaque and translucent pixels, through clips of whole
// rectangles one pixel wide and more; a clip with soft edges and a picture
// that lands between pixels are left to the renderer, to the same pixels.
TEST (RendererAccessBlend, RowsBlendedAreTheBytesTheRendererDraws)
{
    juce::Image picture (juce::Image::ARGB, 211, 157, true);
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        juce::Random random (71);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                // Clear runs as long as a row of tiles and longer, between
                // strokes of any opacity.
                const int kind = (x / 9 + y / 5) % 4;
                const auto alpha = (juce::uint8) (kind == 0 ? 0 : kind == 1 ? 255 : random.nextInt (256));
                const auto part = [&] { return (juce::uint8) (alpha == 0 ? 0 : random.nextInt (alpha + 1)); };
                auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                p->setARGB (alpha, part(), part(), part());
            }
    }

    juce::RectangleList<int> pieces;
    pieces.add ({ 3, 4, 90, 70 });
    pieces.add ({ 120, 10, 1, 140 });
    pieces.add ({ 125, 10, 2, 140 });
    pieces.add ({ 40, 100, 60, 1 });
    pieces.add ({ 150, 20, 100, 130 });

    struct BlendCase : Through
    {
        bool straight; // also: drawn at low resampling quality, as the cables' picture is
    };
    const BlendCase cases[] = {
        { { juce::Image::ARGB, 1.0f, {}, Clip::whole }, true },
        { { juce::Image::RGB, 1.0f, {}, Clip::pieces }, true },
        { { juce::Image::ARGB, 0.637158f, { 0.37f, 0.61f }, Clip::pieces }, true },
        { { juce::Image::RGB, 0.637158f, { 0.37f, 0.61f }, Clip::whole }, true },
        { { juce::Image::ARGB, 0.637158f, { 0.1f, 0.9f }, Clip::softEdged }, false },
        // Between pixels, drawn smoothly: the renderer resamples it.
        { { juce::Image::RGB, 1.0f, { 0.3f, 0.0f }, Clip::pieces }, false },
    };
    const juce::Rectangle<int> parts[] = { { 0, 0, 211, 157 }, { 7, 3, 64, 48 }, { 130, 90, 81, 67 } };

    for (const auto& c : cases)
        for (const auto& part : parts)
        {
            SCOPED_TRACE (c.name() + " " + part.toString());
            // On whole pixels of the window, but for the last case's fraction.
            const auto corner = part.getPosition().toFloat() + juce::Point<float> (5.0f, 2.0f)
                              - (c.straight ? c.fraction : juce::Point<float>());
            const auto placed = juce::AffineTransform::translation (corner).scaled (1.0f / c.scale);
            const auto paint = [&] (bool byRenderer, bool& straight)
            {
                return blendedOnWindow (c, c.straight, pieces,
                                        [&] (juce::Graphics& g)
                                        {
                                            if (byRenderer)
                                                g.drawImageTransformed (picture.getClippedImage (part), placed);
                                            else
                                                straight = velunk::blendOnto (g, picture, part, placed);
                                        });
            };

            bool straight = false, unused = false;
            const auto blended = paint (false, straight);
            const auto drawn = paint (true, unused);
            EXPECT_EQ (straight, c.straight);
            EXPECT_EQ (velunk::rig::rowsDiffering (blended, drawn), 0);
        }
}

// The inked tiles of a picture blended piece by piece of a clip of many
// small pieces (the knobs of a case repainted at once) give the bytes the
// renderer gives drawing the whole picture, its other tiles being clear; a
// clip with soft edges and a picture that lands between pixels are left to
// the renderer, with nothing drawn.
TEST (RendererAccessBlend, InkedTilesBlendedPieceByPieceAreTheBytesTheRendererDraws)
{
    constexpr int tile = 8;
    juce::Image picture (juce::Image::ARGB, 203, 149, true);
    std::vector<bool> inked;
    const int across = (picture.getWidth() + tile - 1) / tile, down = (picture.getHeight() + tile - 1) / tile;
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        juce::Random random (29);
        for (int ty = 0; ty < down; ++ty)
            for (int tx = 0; tx < across; ++tx)
            {
                // Clear tiles, tiles of strokes between clear runs, full tiles.
                const int kind = random.nextInt (3);
                inked.push_back (kind != 0);
                for (int y = ty * tile; y < juce::jmin (picture.getHeight(), (ty + 1) * tile); ++y)
                    for (int x = tx * tile; x < juce::jmin (picture.getWidth(), (tx + 1) * tile); ++x)
                    {
                        const auto alpha = (juce::uint8) (
                            kind == 0 || (kind == 1 && (x + y) % 5 != 0) ? 0 : random.nextInt (256));
                        const auto part = [&] { return (juce::uint8) (alpha == 0 ? 0 : random.nextInt (alpha + 1)); };
                        reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))
                            ->setARGB (alpha, part(), part(), part());
                    }
            }
    }
    const auto isInked = [&] (int tx, int ty) { return inked[(size_t) (ty * across + tx)]; };

    // Many small pieces, some a pixel wide, some across tile edges.
    juce::RectangleList<int> pieces;
    for (int i = 0; i < 60; ++i)
        pieces.add ({ 3 + (i % 10) * 25, 2 + (i / 10) * 26, 1 + (i * 7) % 19, 1 + (i * 5) % 17 });

    struct TileCase : Through
    {
        bool straight;
    };
    const TileCase cases[] = {
        { { juce::Image::ARGB, 1.0f, {}, Clip::pieces }, true },
        { { juce::Image::RGB, 0.637158f, { 0.37f, 0.61f }, Clip::pieces }, true },
        { { juce::Image::ARGB, 0.637158f, { 0.37f, 0.61f }, Clip::whole }, true },
        { { juce::Image::RGB, 0.637158f, { 0.1f, 0.9f }, Clip::softEdged }, false },
        { { juce::Image::RGB, 1.0f, { 0.3f, 0.0f }, Clip::pieces }, false },
    };
    const juce::Rectangle<int> withins[] = { { 0, 0, 203, 149 }, { 11, 5, 130, 97 } };

    for (const auto& c : cases)
        for (const auto& within : withins)
        {
            SCOPED_TRACE (c.name() + " " + within.toString());
            const auto corner = juce::Point<float> (4.0f, 3.0f) - (c.straight ? c.fraction : juce::Point<float>());
            const auto paint = [&] (bool byRenderer, bool& straight)
            {
                return blendedOnWindow (c, c.straight, pieces,
                                        [&] (juce::Graphics& g)
                                        {
                                            if (byRenderer)
                                                g.drawImageTransformed (picture.getClippedImage (within),
                                                                        juce::AffineTransform::translation (
                                                                            corner + within.getPosition().toFloat())
                                                                            .scaled (1.0f / c.scale));
                                            else
                                                straight = velunk::blendTilesOnto (
                                                    g, picture, within,
                                                    juce::AffineTransform::translation (corner).scaled (1.0f / c.scale),
                                                    tile, isInked);
                                        });
            };

            bool straight = false, unused = false;
            const auto blended = paint (false, straight);
            EXPECT_EQ (straight, c.straight);
            juce::Image untouched (c.window, 260, 160, true);
            {
                juce::Graphics g (untouched);
                fillAndClip (g, untouched.getBounds(), c.clip, pieces);
            }
            if (straight)
            {
                EXPECT_EQ (velunk::rig::rowsDiffering (blended, paint (true, unused)), 0);
                EXPECT_GT (velunk::rig::rowsDiffering (blended, untouched), 0);
            }
            else
            {
                EXPECT_EQ (velunk::rig::rowsDiffering (blended, untouched), 0);
            }
        }
}

// A picture placed a hair short of a whole pixel: the renderer copies it
// pixel for pixel only when drawing at low quality, and resamples it
// otherwise. A copy is always drawn at low quality, so its rows are copied
// straight; a blend follows g's own quality. Either way the bytes are the
// renderer's.
TEST (RendererAccessPlacement, AHairShortOfAWholePixelIsCopiedAlwaysAndBlendedOnlyAtLowQuality)
{
    const auto opaque = randomPicture (120, 90, 17);
    const auto translucent = opaque.convertedToFormat (juce::Image::ARGB);
    {
        juce::Image::BitmapData pixels (translucent, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < translucent.getHeight(); ++y)
            for (int x = 0; x < translucent.getWidth(); ++x)
                if ((x + y) % 3 == 0)
                    reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->multiplyAlpha (0.5f);
    }
    juce::RectangleList<int> pieces;
    pieces.add ({ 3, 4, 90, 70 });
    pieces.add ({ 120, 10, 100, 140 });

    // The window's corner moved by whole pixels, the picture's corner a
    // thousandth of a pixel back: 3.999 and 6.999.
    const juce::Point<float> corner (5.0f, 8.0f), offset (1.001f, 1.001f);
    const auto window = [&] (const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, 260, 160, true);
        juce::Graphics g (image);
        fillAndClip (g, image.getBounds(), Clip::pieces, pieces);
        g.addTransform (juce::AffineTransform::translation (corner));
        draw (g);
        return image;
    };

    bool copied = false;
    const auto copy = window ([&] (juce::Graphics& g) { copied = velunk::copyOnto (g, opaque, 1.0f, offset); });
    const auto copyDrawn = window ([&] (juce::Graphics& g) { drawThroughRenderer (g, opaque, 1.0f, offset, 1.0f); });
    EXPECT_TRUE (copied);
    EXPECT_EQ (velunk::rig::rowsDiffering (copy, copyDrawn), 0);

    const auto placed = juce::AffineTransform::translation (-offset);
    for (const auto quality : { juce::Graphics::lowResamplingQuality, juce::Graphics::mediumResamplingQuality })
    {
        SCOPED_TRACE ((int) quality);
        const auto blendIn = [&] (juce::Graphics& g)
        {
            g.setImageResamplingQuality (quality);
            g.setColour (juce::Colours::black);
        };
        bool blended = false;
        const auto blend = window (
            [&] (juce::Graphics& g)
            {
                blendIn (g);
                blended = velunk::blendOnto (g, translucent, translucent.getBounds(), placed);
            });
        const auto blendDrawn = window (
            [&] (juce::Graphics& g)
            {
                blendIn (g);
                g.drawImageTransformed (translucent, placed);
            });
        EXPECT_EQ (blended, quality == juce::Graphics::lowResamplingQuality);
        EXPECT_EQ (velunk::rig::rowsDiffering (blend, blendDrawn), 0);
    }
}

} // namespace
