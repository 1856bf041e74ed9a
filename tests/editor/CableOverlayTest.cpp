// The cable overlay's geometry as plain functions: the curve's sag, the box a
// drag repaints, the colour a cable wears, and which cable or plug a point
// hits. And the picture the cables lying still are shown from: what drawing
// them directly shows, whatever changed.

#include "editor/CableOverlay.h"
#include "ImageRows.h"
#include "gui/WithoutPictures.h"
#include "look/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
        float controlY; // both control points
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
    const std::pair<P, P> ends[] = { { { 100, 100 }, { 400, 500 } },
                                     { { 900, 50 }, { 120, 60 } },
                                     { { 300, 300 }, { 300, 300 } },
                                     { { 10.5f, 20.25f }, { 11, 900.75f } } };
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
    const auto odd = CableOverlay::cableColour (
        { std::numeric_limits<int32_t>::min(), -7, std::numeric_limits<int32_t>::max(), -1 });
    EXPECT_NE (std::find (velunk::colours::cables.begin(), velunk::colours::cables.end(), odd),
               velunk::colours::cables.end());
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

struct OverlayPicture : ::testing::Test
{
    CableOverlay overlay;

    OverlayPicture() { overlay.setSize (1400, 900); }

    void add (P a, P b, int n)
    {
        CableOverlay::DrawnCable d;
        d.a = a;
        d.b = b;
        d.cable = { n, 0, n + 1, 0 };
        d.colour = CableOverlay::cableColour (d.cable);
        d.index = (int) overlay.drawn.size();
        overlay.drawn.push_back (d);
    }

    // Draws into `image` through the software renderer, or through a context
    // that is not it, where the cables are drawn directly.
    static void drawInto (juce::Image& image, bool direct, const std::function<void (juce::Graphics&)>& draw)
    {
        if (direct)
        {
            velunk::rig::PlainContext context (image);
            juce::Graphics g (context);
            draw (g);
        }
        else
        {
            juce::Graphics g (image);
            draw (g);
        }
    }

    // The overlay over a plain ground, as the window shows it at `zoom`.
    // Drawn directly, it is an overlay made afresh with the same cables, so
    // that nothing kept from an earlier paint is shown.
    juce::Image paint (float zoom, bool direct)
    {
        CableOverlay fresh;
        fresh.setSize (overlay.getWidth(), overlay.getHeight());
        fresh.drawn = overlay.drawn;
        fresh.flowOn = overlay.flowOn;
        fresh.hovered = overlay.hovered;
        auto& shown = direct ? fresh : overlay;

        const auto size = (shown.getLocalBounds().toFloat() * zoom).getSmallestIntegerContainer();
        juce::Image image (juce::Image::RGB, size.getWidth(), size.getHeight(), true);
        image.clear (image.getBounds(), juce::Colour (0xFF3A3D44));
        drawInto (image, direct,
                  [&] (juce::Graphics& g)
                  {
                      g.addTransform (juce::AffineTransform::scale (zoom));
                      shown.paintEntireComponent (g, true);
                  });
        return image;
    }

    // Compositing a picture rounds a level or so differently from drawing
    // directly; a cable shown where it no longer lies is far more.
    static ::testing::AssertionResult alike (const juce::Image& a, const juce::Image& b)
    {
        int worst = 0, offAStep = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto c = a.getPixelAt (x, y), d = b.getPixelAt (x, y);
                const int delta = juce::jmax (std::abs ((int) c.getRed() - (int) d.getRed()),
                                              std::abs ((int) c.getGreen() - (int) d.getGreen()),
                                              std::abs ((int) c.getBlue() - (int) d.getBlue()));
                worst = juce::jmax (worst, delta);
                offAStep += delta > 2 ? 1 : 0;
            }
        if (worst <= 8 && offAStep <= a.getWidth() * a.getHeight() / 1000)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "at most " << worst << " levels off, " << offAStep << " pixels more than 2";
    }
};

TEST_F (OverlayPicture, ShowsWhatDrawingDirectlyShowsAndFollowsEveryChange)
{
    struct Step
    {
        const char* what;
        std::function<void (CableOverlay&)> change;
        bool cablesMoved;
    };
    const Step steps[] = {
        { "as laid", [] (CableOverlay&) {}, true },
        { "a plug moved", [] (CableOverlay& o) { o.drawn[1].b += P (37.5f, -20.25f); }, true },
        { "a cable taken away", [] (CableOverlay& o) { o.drawn.erase (o.drawn.begin()); }, true },
        { "a cable added",
          [] (CableOverlay& o)
          {
              CableOverlay::DrawnCable d = o.drawn.back();
              d.a = { 1300, 80 };
              d.b = { 90, 700 };
              o.drawn.push_back (d);
          },
          true },
        { "a colour changed", [] (CableOverlay& o) { o.drawn[0].colour = juce::Colour (0xFF40C0E0); }, true },
        { "the overlay resized", [] (CableOverlay& o) { o.setSize (1400, 700); }, true },
        { "a signal on a cable",
          [] (CableOverlay& o)
          {
              o.flowOn = true;
              o.drawn[0].audio = true;
              o.drawn[0].peak = 3.0f;
              o.drawn[0].wave.fill (2.0f);
          },
          false },
        { "sparks on a pulse cable",
          [] (CableOverlay& o)
          {
              o.drawn[2].pulse = true;
              o.drawn[2].sparks = { 0.05f, 0.4f, 0.93f };
          },
          false },
        { "the sparks moved on",
          [] (CableOverlay& o) {
              o.drawn[2].sparks = { 0.2f, 0.55f };
          },
          false },
        { "sparks where sparks were before",
          [] (CableOverlay& o) {
              o.drawn[2].sparks = { 0.05f, 0.93f };
          },
          false },
        { "the sparking cable moved", [] (CableOverlay& o) { o.drawn[2].a += P (-140.0f, 55.5f); }, true },
        { "the cable picked", [] (CableOverlay& o) { o.hovered = o.drawn[1].cable; }, false },
    };

    for (const float zoom : { 1.0f, 0.637158f })
    {
        overlay.setSize (1400, 900);
        overlay.drawn.clear();
        overlay.flowOn = false;
        overlay.hovered = { -1, -1, -1, -1 };
        add ({ 100, 120 }, { 1200, 400 }, 1);
        add ({ 300, 600 }, { 900, 90 }, 2);
        add ({ 640, 300 }, { 660, 320 }, 3);
        add ({ 1250, 700 }, { 150, 650 }, 4);

        for (const auto& step : steps)
        {
            step.change (overlay);
            const auto before = overlay.stillPicturesDrawn;
            for (int paints = 0; paints < 3; ++paints)
                EXPECT_TRUE (alike (paint (zoom, false), paint (zoom, true)))
                    << step.what << " at zoom " << zoom << ", paint " << paints;
            EXPECT_EQ (overlay.stillPicturesDrawn - before, step.cablesMoved ? 1 : 0)
                << step.what << " at zoom " << zoom;
        }
    }
}

// Where the window's clip is whole-pixel rectangles the picture's inked
// tiles are blended straight onto the window, those the clip meets; through
// a clip the renderer keeps as a mask (here one with the same whole-pixel
// edges) it draws them itself. Both give the same bytes, on a window with
// alpha or without, at the display's scale and a fitted zoom, through a clip
// of most of the window in pieces and through a few small pieces far apart,
// as lamps repaint.
TEST_F (OverlayPicture, BlendedStraightGivesTheBytesTheRendererDraws)
{
    add ({ 100, 120 }, { 1200, 400 }, 1);
    add ({ 300, 600 }, { 900, 90 }, 2);
    add ({ 640, 300 }, { 660, 320 }, 3);
    add ({ 1250, 700 }, { 150, 650 }, 4);

    juce::RectangleList<int> most;
    most.add ({ 0, 0, 1400, 900 });
    most.subtract ({ 203, 0, 1, 900 });
    most.subtract ({ 350, 211, 413, 97 });
    most.subtract ({ 0, 517, 1400, 3 });
    juce::RectangleList<int> few;
    for (const auto r : { juce::Rectangle<int> (93, 111, 17, 17),
                          { 641, 297, 23, 29 },
                          { 1183, 389, 31, 19 },
                          { 597, 331, 13, 13 },
                          { 1240, 690, 21, 21 },
                          { 11, 13, 5, 7 },
                          { 60, 72, 11, 11 },
                          { 402, 186, 15, 13 } })
        few.add (r);

    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (const float zoom : { 1.0f, 0.637158f })
            for (const auto* pieces : { &most, &few })
            {
                const auto paintThrough = [&] (bool mask)
                {
                    juce::Image image (format, 1400, 900, true);
                    image.clear (image.getBounds(), juce::Colour (0x803A3D44));
                    juce::Graphics g (image);
                    if (mask)
                        g.reduceClipRegion (pieces->toPath());
                    else
                        g.reduceClipRegion (*pieces);
                    g.addTransform (juce::AffineTransform::scale (zoom));
                    overlay.paintEntireComponent (g, true);
                    return image;
                };
                const auto straight = paintThrough (false), drawn = paintThrough (true);
                EXPECT_EQ (velunk::rig::rowsDiffering (straight, drawn), 0)
                    << "rows differing, format " << (int) format << " at zoom " << zoom << ", "
                    << pieces->getNumRectangles() << " pieces";
                EXPECT_NE (straight.getPixelAt (100, 120), juce::Colour (0x803A3D44)) << "a plug was drawn";
            }
    EXPECT_EQ (overlay.stillPicturesDrawn, 4) << "one picture for both paints at each zoom";
}

TEST_F (OverlayPicture, ACaseTooLargeForAPictureIsDrawnDirectly)
{
    // 4,200 pixels square at the display's scale: over 16 million pixels.
    overlay.setSize (4200, 4200);
    add ({ 1100, 1150 }, { 1500, 1300 }, 1);
    add ({ 1450, 1100 }, { 1050, 1450 }, 2);
    const auto paintPart = [&] (bool direct)
    {
        juce::Image image (juce::Image::RGB, 600, 600, true);
        drawInto (image, direct,
                  [&] (juce::Graphics& g)
                  {
                      g.setOrigin ({ -1000, -1000 });
                      overlay.paintEntireComponent (g, true);
                  });
        return image;
    };
    const auto drawn = paintPart (false), direct = paintPart (true);
    EXPECT_EQ (overlay.stillPicturesDrawn, 0);
    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
            ASSERT_EQ (drawn.getPixelAt (x, y), direct.getPixelAt (x, y)) << x << ", " << y;
    EXPECT_NE (drawn.getPixelAt (100, 150), juce::Colours::black) << "a plug was drawn";

    overlay.setSize (1400, 900);
    paint (1.0f, false);
    EXPECT_EQ (overlay.stillPicturesDrawn, 1);
}

} // namespace
