#include "paint/KeptShape.h"

#include "paint/FillAhead.h"
#include "paint/RendererAccess.h"

#include <cmath>

namespace velunk
{

KeptShape::KeptShape (Reuse r) : reuse (r) {}
KeptShape::~KeptShape() = default;
KeptShape::KeptShape (const KeptShape& other) : traced (other.traced), reuse (other.reuse), madeFor (other.madeFor)
{
    if (other.mask != nullptr)
        mask = std::make_unique<juce::EdgeTable> (*other.mask);
}

KeptShape& KeptShape::operator= (const KeptShape& other)
{
    if (this != &other)
    {
        traced = other.traced;
        reuse = other.reuse;
        madeFor = other.madeFor;
        mask = other.mask != nullptr ? std::make_unique<juce::EdgeTable> (*other.mask) : nullptr;
    }
    return *this;
}

void KeptShape::forget()
{
    mask.reset();
}

void KeptShape::fill (juce::Graphics& g, const juce::Path& path)
{
    const auto fill = renderer::pathFill (g, path);
    if (! fill.has_value())
        return;
    auto& state = *fill->state;
    const auto& transform = fill->transform;
    const auto& box = fill->box;

    if (reuse == Reuse::sameTransformOnly)
    {
        // The renderer's mask stops at the clip's bounds; one that lies
        // within them is the same made over the shape's own box.
        if (! fill->clipBounds.contains (box.expanded (1)))
        {
            g.fillPath (path);
            return;
        }
        if (mask == nullptr || madeFor != transform)
        {
            mask = std::make_unique<juce::EdgeTable> (box.expanded (1), path, transform);
            madeFor = transform;
            ++traced;
        }
        fillShapeAhead (state, new renderer::EdgeTableClip (*mask));
        return;
    }

    // Traced for this scale and fraction of a pixel, then moved by whole
    // pixels: the window's origin moves with each repaint's area. The whole
    // pixels come off exactly, but the fraction the renderer is given is a
    // sum that rounds a little differently for each origin, far below the
    // 256th of a pixel its masks are made in; a mask is kept for as long as
    // the fraction stays within a thousandth of a pixel.
    auto within = transform;
    const float dx = std::floor (transform.getTranslationX()), dy = std::floor (transform.getTranslationY());
    within.mat02 -= dx;
    within.mat12 -= dy;
    const auto same = [] (const juce::AffineTransform& x, const juce::AffineTransform& y)
    {
        constexpr float near = 1.0e-3f;
        return x.mat00 == y.mat00 && x.mat01 == y.mat01 && x.mat10 == y.mat10 && x.mat11 == y.mat11
            && std::abs (x.mat02 - y.mat02) < near && std::abs (x.mat12 - y.mat12) < near;
    };
    if (mask == nullptr || ! same (madeFor, within))
    {
        // A pixel of room on each side: the mask's edges never stop at
        // its own bounds, only at the clip's.
        mask = std::make_unique<juce::EdgeTable> (
            path.getBoundsTransformed (within).getSmallestIntegerContainer().expanded (1), path, within);
        madeFor = within;
        ++traced;
    }
    auto* shape = new renderer::EdgeTableClip (*mask);
    shape->edgeTable.translate (dx, (int) dy);
    fillShapeAhead (state, shape);
}

//==============================================================================
KeptEllipse::KeptEllipse (KeptShape::Reuse reuse) : kept (reuse) {}

void KeptEllipse::makeFor (juce::Rectangle<float> area, float thickness)
{
    if (made && area == madeFor && thickness == thicknessMadeFor)
        return;
    path.clear();
    if (thickness < 0.0f)
    {
        path.addEllipse (area);
    }
    else
    {
        path.addEllipse (area.expanded (thickness * 0.5f));
        path.addEllipse (area.reduced (thickness * 0.5f));
        path.setUsingNonZeroWinding (false);
    }
    kept.forget();
    madeFor = area;
    thicknessMadeFor = thickness;
    made = true;
}

void KeptEllipse::fill (juce::Graphics& g, juce::Rectangle<float> area)
{
    makeFor (area, -1.0f);
    kept.fill (g, path);
}

void KeptEllipse::outline (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    if (area.getWidth() != area.getHeight())
    {
        g.drawEllipse (area, thickness);
        return;
    }
    makeFor (area, thickness);
    kept.fill (g, path);
}

} // namespace velunk
