#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velunk
{

// A shape filled alike on many paints, in whatever colour each paint
// gives, such as a glow along a cable: the framework's software renderer
// traces it into its mask once for the scale and fraction of a pixel it is
// drawn through and fills it from that mask after, moved by whole pixels,
// where g.fillPath would trace it anew on every paint. The pixels are those
// g.fillPath gives, but for two things at most two levels apart: the mask is
// made over the whole shape, where g.fillPath's stops a 256th of a pixel
// short in the last column of the clip's bounds if they cut the shape; and
// the fraction is the one the mask was made for, which the window's moving
// origin changes only far below a 256th of a pixel.
class KeptShape
{
public:
    // How far a mask may be reused. A shape drawn where the window's origin
    // moves with each repaint's area (a cable's glow) is reused moved by
    // whole pixels, as above. A shape drawn through the same transform on
    // every paint (a lamp into its panel's picture) can have the very pixels
    // g.fillPath gives: its mask is reused only through that transform, and
    // where the clip's bounds cut the shape it is filled by g.fillPath.
    enum class Reuse
    {
        movedByWholePixels,
        sameTransformOnly
    };

    explicit KeptShape (Reuse reuse = Reuse::movedByWholePixels);
    ~KeptShape();
    KeptShape (const KeptShape&);
    KeptShape& operator= (const KeptShape&);

    // Fills path on g as g.fillPath (path) would. Give the same path on
    // every call until forget().
    void fill (juce::Graphics& g, const juce::Path& path);
    void forget();

    // How often the shape was traced, for counting.
    juce::int64 traced = 0;

private:
    Reuse reuse = Reuse::movedByWholePixels;
    std::unique_ptr<juce::EdgeTable> mask;
    juce::AffineTransform madeFor;
};

// An ellipse kept as a KeptShape, in whatever colour each paint gives:
// filled as g.fillEllipse (area) fills it, or outlined as g.drawEllipse
// (area, thickness) outlines it, and traced anew only when the area or the
// thickness changes. The framework outlines a circle as two rings filled
// even-odd, which is kept so; an ellipse that is not a circle it strokes for
// the scale it is drawn at, and that outline is drawn by g.drawEllipse.
class KeptEllipse
{
public:
    explicit KeptEllipse (KeptShape::Reuse reuse = KeptShape::Reuse::movedByWholePixels);

    void fill (juce::Graphics& g, juce::Rectangle<float> area);
    void outline (juce::Graphics& g, juce::Rectangle<float> area, float thickness);

    const KeptShape& shape() const { return kept; }

private:
    // The path as the framework makes it; a thickness below zero for a fill.
    void makeFor (juce::Rectangle<float> area, float thickness);

    KeptShape kept;
    juce::Path path;
    juce::Rectangle<float> madeFor;
    float thicknessMadeFor = 0.0f;
    bool made = false;
};

} // namespace velunk
