// A panel's picture serves a lamp's change by copying back what lies beneath
// the lamp and painting the lamp alone. Whatever the lamps do, the picture
// shown must be the one a fresh paint gives, pixel for pixel; a lamp that a
// later widget overlaps is drawn in order like any widget.

#include <panels/Led.h>
#include <panels/PanelBase.h>
#include <paint/PixelCache.h>
#include "ImageRows.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace
{

using velunk::Led;
using velunk::PanelBase;
using velunk::PixelCache;

// How the tests below clip the window they draw into: not at all, to a list
// of whole-pixel rectangles, to an ellipse with soft edges, or at a column
// that cuts the shape drawn.
enum class Clip { whole, pieces, softEdged, cutAtRight };

// Fills a window with a translucent gradient, so that blending shows, then
// clips it; `kept` is the list of rectangles for pieces and for a cut.
void fillAndClip (juce::Graphics& g, juce::Rectangle<int> window, Clip clip, const juce::RectangleList<int>& kept)
{
    g.setGradientFill (juce::ColourGradient (juce::Colours::red.withAlpha (0.4f), 0.0f, 0.0f, juce::Colours::teal,
                                             (float) window.getWidth(), (float) window.getHeight(), false));
    g.fillAll();
    if (clip == Clip::pieces || clip == Clip::cutAtRight)
    {
        g.reduceClipRegion (kept);
    }
    else if (clip == Clip::softEdged)
    {
        juce::Path round;
        round.addEllipse (10.5f, 7.25f, 200.0f, 130.0f);
        g.reduceClipRegion (round);
    }
}

// A window a test draws on: its pixels, the scale and fraction of a pixel
// it is drawn on through, and its clip.
struct Through
{
    juce::Image::PixelFormat window;
    float scale;
    juce::Point<float> fraction;
    Clip clip;

    juce::String name() const
    {
        return juce::String ((int) window) + " " + juce::String (scale) + " " + fraction.toString() + " "
             + juce::String ((int) clip);
    }
};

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

// What PixelCache::copyOnto must equal: the part of the picture the clip
// reaches, drawn by the renderer itself.
void drawThroughRenderer (juce::Graphics& g, const juce::Image& picture, float scale, juce::Point<float> offset,
                          float alpha)
{
    const auto reached = (g.getClipBounds().toFloat() * scale + offset).getSmallestIntegerContainer()
                             .expanded (1).getIntersection (picture.getBounds());
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black.withAlpha (alpha));
    g.drawImageTransformed (picture.getClippedImage (reached),
                            juce::AffineTransform::translation (reached.getPosition().toFloat() - offset)
                                .scaled (1.0f / scale));
}

// A widget that paints a translucent patch, placed over a lamp.
struct Cover : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::skyblue.withAlpha (0.5f));
        g.fillEllipse (getLocalBounds().toFloat());
    }
};

// The opaque case the panel sits in, with a face of its own.
struct Holder : juce::Component
{
    Holder() { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkgrey, 0.0f, 0.0f, juce::Colours::black, 600.0f,
                                                 450.0f, false));
        g.fillAll();
    }
};

// The case shown through a zoom, as the editor shows it.
struct Case : juce::Component
{
    explicit Case (float zoom)
    {
        setOpaque (true);
        setBounds (0, 0, 400, 300);
        holder.setBounds (0, 0, 600, 450);
        holder.setTransform (juce::AffineTransform::scale (zoom));
        addAndMakeVisible (holder);

        panel.setBounds (13, 9, 240, 300);
        holder.addAndMakeVisible (panel);

        for (int i = 0; i < 4; ++i)
        {
            lamps[(size_t) i] = std::make_unique<Led>();
            lamps[(size_t) i]->setBounds (20 + 34 * i, 60, 24, 24);
            panel.addAndMakeVisible (*lamps[(size_t) i]);
        }
        // Later than lamp 3, sharing pixels with it: lamp 3 is drawn in order.
        cover.setBounds (118, 74, 30, 20);
        panel.addAndMakeVisible (cover);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    PixelCache& picture() { return *dynamic_cast<PixelCache*> (panel.getCachedComponentImage()); }

    juce::Image paintWhole()
    {
        juce::Image image (juce::Image::RGB, getWidth(), getHeight(), true);
        juce::Graphics g (image);
        paintEntireComponent (g, true);
        return image;
    }

    juce::Image paintFresh()
    {
        picture().releaseResources();
        return paintWhole();
    }

    Holder holder;
    PanelBase panel { "PLATE", "test", "" };
    std::array<std::unique_ptr<Led>, 4> lamps;
    Cover cover;
};

int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    const juce::Image::BitmapData da (a, 0, 0, a.getWidth(), a.getHeight());
    const juce::Image::BitmapData db (b, 0, 0, b.getWidth(), b.getHeight());
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++n;
        }
    return n;
}

struct PixelCacheLamps : ::testing::TestWithParam<float>
{
};

TEST_P (PixelCacheLamps, LampChangesShowWhatAFreshPaintShows)
{
    Case c (GetParam());
    c.paintWhole();

    // Lamps 0 to 2 change alone: the panel's own paint never runs for them.
    for (int step = 0; step < 12; ++step)
    {
        for (int i = 0; i < 3; ++i)
            c.lamps[(size_t) i]->setLevel ((float) ((step + i) % 4) / 3.0f);
        const auto ownerPaints = c.picture().ownerPaints;
        const auto shown = c.paintWhole();
        EXPECT_EQ (c.picture().ownerPaints, ownerPaints) << "step " << step;
        EXPECT_EQ (differingPixels (shown, c.paintFresh()), 0) << "step " << step;
    }

    // The overlapped lamp is drawn with the widget over it, in order, by
    // the panel's paint. (The renderer may round the one-pixel rim of that
    // redraw a level or two off a whole paint.)
    for (int step = 0; step < 4; ++step)
    {
        c.lamps[3]->setLevel ((float) ((step + 1) % 2));
        const auto ownerPaints = c.picture().ownerPaints;
        const auto shown = c.paintWhole();
        EXPECT_EQ (c.picture().ownerPaints, ownerPaints + 1) << "step " << step;
        EXPECT_EQ (differingPixels (shown, c.paintFresh(), 2), 0) << "step " << step;
    }
}

TEST_P (PixelCacheLamps, HiddenMovedAndRemovedLampsLeaveNoTrace)
{
    Case c (GetParam());
    for (auto& lamp : c.lamps)
        lamp->setLevel (1.0f);
    c.paintWhole();

    c.lamps[0]->setVisible (false);
    auto shown = c.paintWhole();
    EXPECT_EQ (differingPixels (shown, c.paintFresh()), 0) << "hidden";

    // Off the desktop the framework repaints nothing for a move or a
    // removal; a shown window's parent repaints where the lamp was and is.
    // Those are the panel's own redraws, whose one-pixel rim the renderer
    // may round a level or two off a whole paint.
    const auto was = c.lamps[1]->getBounds();
    c.lamps[1]->setBounds (was.translated (3, 40));
    c.panel.repaint (was);
    c.panel.repaint (c.lamps[1]->getBounds());
    shown = c.paintWhole();
    EXPECT_EQ (differingPixels (shown, c.paintFresh(), 2), 0) << "moved";

    const auto removed = c.lamps[2]->getBounds();
    c.lamps[2].reset();
    c.panel.repaint (removed);
    c.lamps[1]->setLevel (0.0f);
    shown = c.paintWhole();
    EXPECT_EQ (differingPixels (shown, c.paintFresh(), 2), 0) << "removed";
}

INSTANTIATE_TEST_SUITE_P (Zooms, PixelCacheLamps, ::testing::Values (1.0f, 0.637158f));

// A picture copied onto the window's image row by row gives the pixels the
// renderer gives drawing it, on a window with alpha or without, at whole and
// fractional scales and corners; a clip with soft edges is left to the
// renderer.
TEST (PixelCacheCopy, RowsCopiedAreThePixelsTheRendererDraws)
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
                rowsCopied = PixelCache::copyOnto (g, picture, c.scale, offset);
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
TEST (PixelCacheCopy, RowsOfAnyLengthAndAlphaGiveTheRenderersPixels)
{
    const auto picture = randomPicture (140, 90, 72);

    struct AlphaCase
    {
        float scale;
        juce::Point<float> fraction;
        float alpha;
    };
    const AlphaCase cases[] = { { 1.0f, {}, 1.0f }, { 0.637158f, { 0.37f, 0.61f }, 1.0f },
                                { 1.0f, {}, 0.5f }, { 0.637158f, { 0.2f, 0.8f }, 0.75f } };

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
                rowsCopied = PixelCache::copyOnto (g, picture, c.scale, offset, c.alpha);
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
TEST (PixelCacheBlend, RowsBlendedAreTheBytesTheRendererDraws)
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
        bool straight;   // also: drawn at low resampling quality, as the cables' picture is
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
            const auto paint = [&] (bool byRenderer, bool& straight)
            {
                juce::Image window (c.window, 260, 160, true);
                juce::Graphics g (window);
                fillAndClip (g, window.getBounds(), c.clip, pieces);
                g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.fraction));
                g.setColour (juce::Colours::black);
                if (c.straight)
                    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                // On whole pixels of the window, but for the last case's fraction.
                const auto corner = part.getPosition().toFloat() + juce::Point<float> (5.0f, 2.0f)
                                  - (c.straight ? c.fraction : juce::Point<float>());
                const auto placed = juce::AffineTransform::translation (corner).scaled (1.0f / c.scale);
                if (byRenderer)
                    g.drawImageTransformed (picture.getClippedImage (part), placed);
                else
                    straight = PixelCache::blendOnto (g, picture, part, placed);
                return window;
            };

            bool straight = false, unused = false;
            const auto blended = paint (false, straight);
            const auto drawn = paint (true, unused);
            EXPECT_EQ (straight, c.straight);
            EXPECT_EQ (velunk::rig::rowsDiffering (blended, drawn), 0);
        }
}

// The column a cut clip stops before, in the windows below.
constexpr int cut = 300;

// A 400 x 200 window filled and clipped as above, then `shape` filled on it
// through `transform` in `colour` by `fill`.
using Fill = std::function<void (juce::Graphics&, const juce::Path&)>;

juce::Image shapeFilled (juce::Image::PixelFormat format, Clip clip, const juce::RectangleList<int>& pieces,
                         juce::AffineTransform transform, juce::Colour colour, const juce::Path& shape, const Fill& fill)
{
    juce::Image window (format, 400, 200, true);
    juce::Graphics g (window);
    fillAndClip (g, window.getBounds(), clip,
                 clip == Clip::cutAtRight ? juce::RectangleList<int> ({ 0, 0, cut, 200 }) : pieces);
    g.addTransform (transform);
    g.setColour (colour);
    fill (g, shape);
    return window;
}

const Fill byFillPath = [] (juce::Graphics& g, const juce::Path& shape) { g.fillPath (shape); };

Fill fromKept (velunk::KeptShape& kept)
{
    return [&kept] (juce::Graphics& g, const juce::Path& shape) { kept.fill (g, shape); };
}

// The windows a thin stroke is filled on below: with and without alpha, at
// whole and fractional scales, through every kind of clip, and the pieces
// a window cut to pieces keeps.
const Through strokeWindows[] = {
    { juce::Image::ARGB, 1.0f, {}, Clip::whole },
    { juce::Image::RGB, 0.637158f, { 0.37f, 0.61f }, Clip::whole },
    { juce::Image::ARGB, 0.637158f, { 0.38f, 0.61f }, Clip::pieces },
    { juce::Image::RGB, 1.5f, { 0.25f, 0.0f }, Clip::pieces },
    { juce::Image::ARGB, 0.637158f, { 0.1f, 0.9f }, Clip::softEdged },
    { juce::Image::ARGB, 1.5f, { 0.25f, 0.5f }, Clip::cutAtRight },
};

juce::RectangleList<int> strokePieces()
{
    juce::RectangleList<int> pieces;
    pieces.add ({ 3, 4, 90, 70 });
    pieces.add ({ 95, 10, 1, 140 });
    pieces.add ({ 120, 30, 37, 41 });
    pieces.add ({ 170, 0, 230, 200 });
    return pieces;
}

// A shape kept as the renderer's mask fills the bytes g.fillPath fills, in
// any colour, through whole and cut clips at whole and fractional scales,
// and is traced once for as long as the scale and fraction of a pixel it is
// drawn through stay, wherever whole pixels move it.
// Where the clip's bounds cut the shape, g.fillPath's mask, made only that
// wide, ends a 256th of a pixel short in the last column: there, and only
// there, the kept mask may be up to two levels stronger.
TEST (PixelCacheKeptShape, FillsWhatFillPathFillsAndTracesOnce)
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
                        const int levels = std::abs ((int) a.getPixelPointer (x, y)[k] - (int) b.getPixelPointer (x, y)[k]);
                        if (levels == 0)
                            continue;
                        ++differing;
                        if (c.clip != Clip::cutAtRight || x != cut - 1 || levels > 2)
                            ++beyondTheCut;
                    }
            EXPECT_EQ (beyondTheCut, 0);
            if (c.clip == Clip::cutAtRight && colour == juce::Colours::white)
            {
                EXPECT_GT (differing, 0);   // the case does reach that column
            }
        }
        EXPECT_EQ (kept.traced, tracedBefore + 1);
    }
}

// Filling a path and asking for its rows ahead gives g.fillPath's bytes:
// thin strokes as the flow display draws them (a waveform with sharp
// turns, a round glow), in translucent and opaque colours, through every
// kind of clip, on windows with and without alpha.
TEST (PixelCacheFillAhead, FillsTheBytesFillPathFills)
{
    juce::Path wave;
    wave.startNewSubPath (8.0f, 90.0f);
    for (int k = 1; k < 64; ++k)
        wave.lineTo (8.0f + 5.9f * (float) k, 90.0f + 14.0f * std::sin ((float) k * 2.3f) + (float) k * 0.8f);
    juce::Path trace, glow;
    juce::PathStrokeType (1.6f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt)
        .createStrokedPath (trace, wave, {}, 0.637158f);
    juce::PathStrokeType (7.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (glow, wave, {}, 0.637158f);

    const auto pieces = strokePieces();
    const Fill ahead = [] (juce::Graphics& g, const juce::Path& shape) { velunk::fillPathAhead (g, shape); };
    for (const auto* shape : { &trace, &glow })
        for (const auto& c : strokeWindows)
            for (const auto& colour : { juce::Colours::orange.withAlpha (0.3f), juce::Colours::white })
            {
                SCOPED_TRACE (c.name() + " " + colour.toString());
                const auto transform = juce::AffineTransform::scale (c.scale).translated (c.fraction);
                EXPECT_EQ (velunk::rig::rowsDiffering (shapeFilled (c.window, c.clip, pieces, transform, colour, *shape, ahead),
                                                       shapeFilled (c.window, c.clip, pieces, transform, colour, *shape, byFillPath)),
                           0);
            }
}

TEST (PixelCacheKeptShape, ReusedOnlyThroughOneTransformGivesFillPathsVeryPixels)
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
        bool traced;   // the shape lies within the clip's bounds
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

} // namespace
