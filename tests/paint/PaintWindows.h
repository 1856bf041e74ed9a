#pragma once

// The windows the paint tests draw on, each filled so that blending shows
// and clipped as a repaint clips it, and a shape filled on one by a fill
// under test or by the framework's own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velunk::rig
{

// How a test clips the window it draws into: not at all, to a list
// of whole-pixel rectangles, to an ellipse with soft edges, or at a column
// that cuts the shape drawn.
enum class Clip
{
    whole,
    pieces,
    softEdged,
    cutAtRight
};

// Fills a window with a translucent gradient, so that blending shows, then
// clips it; `kept` is the list of rectangles for pieces and for a cut.
inline void fillAndClip (juce::Graphics& g, juce::Rectangle<int> window, Clip clip,
                         const juce::RectangleList<int>& kept)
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

// The column a cut clip stops before, in the windows shapes are filled on.
constexpr int cut = 300;

// A 400 x 200 window filled and clipped as above, then `shape` filled on it
// through `transform` in `colour` by `fill`.
using Fill = std::function<void (juce::Graphics&, const juce::Path&)>;

inline juce::Image shapeFilled (juce::Image::PixelFormat format, Clip clip, const juce::RectangleList<int>& pieces,
                                juce::AffineTransform transform, juce::Colour colour, const juce::Path& shape,
                                const Fill& fill)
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

inline const Fill byFillPath = [] (juce::Graphics& g, const juce::Path& shape) { g.fillPath (shape); };

// The windows a thin stroke is filled on: with and without alpha, at
// whole and fractional scales, through every kind of clip, and the pieces
// a window cut to pieces keeps.
inline const Through strokeWindows[] = {
    { juce::Image::ARGB, 1.0f, {}, Clip::whole },
    { juce::Image::RGB, 0.637158f, { 0.37f, 0.61f }, Clip::whole },
    { juce::Image::ARGB, 0.637158f, { 0.38f, 0.61f }, Clip::pieces },
    { juce::Image::RGB, 1.5f, { 0.25f, 0.0f }, Clip::pieces },
    { juce::Image::ARGB, 0.637158f, { 0.1f, 0.9f }, Clip::softEdged },
    { juce::Image::ARGB, 1.5f, { 0.25f, 0.5f }, Clip::cutAtRight },
};

inline juce::RectangleList<int> strokePieces()
{
    juce::RectangleList<int> pieces;
    pieces.add ({ 3, 4, 90, 70 });
    pieces.add ({ 95, 10, 1, 140 });
    pieces.add ({ 120, 30, 37, 41 });
    pieces.add ({ 170, 0, 230, 200 });
    return pieces;
}

} // namespace velunk::rig
