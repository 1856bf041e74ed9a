// A panel's picture serves a lamp's change by copying back what lies beneath
// the lamp and painting the lamp alone, and a dial's (a knob's) by copying
// back what lies beneath it with its face and painting its hand. Whatever the
// lamps and dials do, the picture shown must be the one a fresh paint gives,
// pixel for pixel; one that a later widget overlaps is drawn in order like
// any widget.

#include <look/Palette.h>
#include <panels/Led.h>
#include <panels/PanelBase.h>
#include <paint/PixelCache.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace
{

using velunk::Led;
using velunk::PanelBase;
using velunk::PixelCache;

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
        g.setGradientFill (
            juce::ColourGradient (juce::Colours::darkgrey, 0.0f, 0.0f, juce::Colours::black, 600.0f, 450.0f, false));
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

// A dial in a holder, as a knob sits in its widget: a face that stays while
// the value moves, and a hand that follows it. The picture keeps the face
// with what lies beneath; the dial's repaint draws the hand alone.
struct Dial : juce::Component, velunk::DrawnAlone
{
    void paint (juce::Graphics& g) override
    {
        const auto b = getLocalBounds().toFloat().reduced (2.0f);
        if (! overKept)
        {
            g.setColour (juce::Colours::orange);
            g.fillEllipse (b);
        }
        if (! leftOut)
        {
            g.setColour (juce::Colours::white);
            g.drawLine ({ b.getCentre(), b.getCentre().getPointOnCircumference (b.getWidth() / 2.0f, angle) }, 2.4f);
        }
    }

    void turn (float a)
    {
        angle = a;
        repaint();
    }

    float angle = 0.0f;
};

struct DialHolder : juce::Component, velunk::HoldsDrawnAlone
{
    DialHolder()
    {
        addAndMakeVisible (dial);
        addAndMakeVisible (legend);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (ring);
        g.drawEllipse (dial.getBounds().toFloat().expanded (3.0f), 1.6f);
    }

    Dial dial;
    Cover legend; // later than the dial: where it shares the dial's pixels, the dial is drawn in order
    juce::Colour ring { juce::Colours::red };
};

struct PixelCacheDials : ::testing::TestWithParam<float>
{
};

TEST_P (PixelCacheDials, TurnedDialsShowWhatAFreshPaintShows)
{
    Case c (GetParam());
    std::array<DialHolder, 2> holders;
    holders[0].setBounds (30, 140, 80, 100);
    holders[1].setBounds (130, 140, 80, 100);
    for (auto& h : holders)
    {
        h.dial.setBounds (20, 10, 40, 40);
        c.panel.addAndMakeVisible (h);
    }
    holders[0].legend.setBounds (10, 70, 60, 20);
    holders[1].legend.setBounds (30, 40, 40, 30); // over the dial's corner
    c.paintWhole();
    // The first turn keeps what lies beneath the free dial.
    holders[0].dial.turn (0.1f);
    c.paintWhole();

    for (int step = 0; step < 8; ++step)
    {
        for (auto& h : holders)
            h.dial.turn (0.4f * (float) step);
        const auto ownerPaints = c.picture().ownerPaints;
        const auto shown = c.paintWhole();
        // The free dial is drawn alone; the covered one with its holder.
        EXPECT_EQ (c.picture().ownerPaints, ownerPaints + 1) << "step " << step;
        EXPECT_EQ (differingPixels (shown, c.paintFresh(), 2), 0) << "step " << step;
    }

    // Hidden, the holder's place is the panel's own redraw, whose one-pixel
    // rim the renderer may round a level or two off a whole paint.
    holders[1].setVisible (false);
    EXPECT_EQ (differingPixels (c.paintWhole(), c.paintFresh(), 2), 0) << "hidden";
    for (int step = 0; step < 4; ++step)
    {
        holders[0].dial.turn (1.0f + 0.3f * (float) step);
        const auto ownerPaints = c.picture().ownerPaints;
        const auto shown = c.paintWhole();
        EXPECT_EQ (c.picture().ownerPaints, ownerPaints) << "step " << step;
        EXPECT_EQ (differingPixels (shown, c.paintFresh()), 0) << "step " << step;
    }

    // The holder's own paint changes: what lies beneath the dial is drawn anew.
    holders[0].ring = juce::Colours::green;
    holders[0].repaint();
    EXPECT_EQ (differingPixels (c.paintWhole(), c.paintFresh(), 2), 0);
    holders[0].dial.turn (2.5f);
    EXPECT_EQ (differingPixels (c.paintWhole(), c.paintFresh()), 0);
}

INSTANTIATE_TEST_SUITE_P (Zooms, PixelCacheDials, ::testing::Values (1.0f, 0.637158f));

} // namespace
