/*
 * Keeps a component's drawing in an off-screen picture lined up with the display's physical
 * pixels, then copies it back one pixel to one pixel. placementFor works out the scale, the
 * sub-pixel offset, the palette identity and the nearest opaque ancestor. paint compares that with
 * the stored placement and rebuilds the picture when it differs. It then redraws only the clipped
 * area not yet held in valid, laying down the ancestor and earlier siblings first when there is
 * one, and copies the result on with the component's alpha. If the context is not the software
 * renderer, or the scale is out of range, paint draws straight through instead.
 * RepaintReachesPictures keeps no picture; it only passes whole invalidation down to descendants'
 * cached images.
 */
#include "panels/PixelCache.h"

#include "look/Palette.h"

#include <cmath>
#include <cstring>

namespace velunk
{

// Folds every palette colour, gSurface, gThemeGen and gGloss into one 64-bit value by xor and then
// multiply, so a change to any of them changes the placement's look and forces a redraw.
juce::uint64 paletteIdentity()
{
    juce::uint64 h = 14695981039346656037ull;
    const auto mix = [&h] (juce::uint64 v)
    {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (const auto* c : { &colours::panel, &colours::panelHi, &colours::panelLo, &colours::panelEdge,
                           &colours::cabinet, &colours::text, &colours::textDim, &colours::boxLine,
                           &colours::accent, &colours::headerLight, &colours::knobBlue, &colours::jackOrange,
                           &colours::capRed, &colours::capBlue, &colours::capCream, &colours::capBlack })
        mix (c->getARGB());
    mix ((juce::uint64) (juce::uint32) gSurface);
    mix ((juce::uint64) (juce::uint32) gThemeGen);
    float gloss = gGloss;
    juce::uint32 glossBits = 0;
    // Copies the float's bits rather than converting it, so 0.25 and 0.3 do not both truncate to
    // 0; even 0.0 and -0.0 hash apart.
    std::memcpy (&glossBits, &gloss, sizeof (glossBits));
    mix (glossBits);
    return h;
}

// Scale must agree within 1e-5 and offset within 1e-3 of a pixel, which absorbs float noise from
// recomputing them; look, ancestor and position must be exact.
bool PixelCache::Placement::matches (const Placement& other) const
{
    return std::abs (scale - other.scale) < 1.0e-5f && std::abs (offset.x - other.offset.x) < 1.0e-3f
        && std::abs (offset.y - other.offset.y) < 1.0e-3f && look == other.look && under == other.under
        && position == other.position;
}

PixelCache::PixelCache (juce::Component& c) : owner (c) {}

void PixelCache::coverWhole (juce::Component& component)
{
    // Once opaque, the framework stops painting what lies behind the component, which is why paint
    // draws the opaque ancestor and earlier siblings itself.
    if (dynamic_cast<PixelCache*> (component.getCachedComponentImage()) != nullptr)
        component.setOpaque (true);
}

PixelCache::~PixelCache() = default;

bool PixelCache::pixelGrid (juce::Graphics& g, const juce::Component& component, float& scale,
                            juce::Point<float>& offset)
{
    auto& context = g.getInternalContext();
    scale = context.getPhysicalPixelScaleFactor();

    // Where the corner falls on the display: through every scale above the
    // component, then the display's own. Only its fraction of a pixel
    // matters; the picture keeps one pixel of room before it.
    auto* top = component.getTopLevelComponent();
    const auto corner = top->getLocalPoint (&component, juce::Point<float>());
    // Mapping a point 1024 units along, not 1, keeps the measured ancestor scale precise; display
    // is the remaining factor to physical pixels, or 1 when the mapping collapses or flips.
    const auto across = top->getLocalPoint (&component, juce::Point<float> (1024.0f, 0.0f));
    const float above = (across.x - corner.x) / 1024.0f;
    const float display = above > 0.0f ? scale / above : 1.0f;
    const auto onDisplay = corner * display;
    // The result is the distance to the nearest whole pixel, in [-0.5, 0.5): a corner at 10.3 with
    // display 2 lands on 20.6, floor(21.1) is 21, so fraction is -0.4 and offset.x is 0.6.
    const auto fraction = [] (float v) { return v - std::floor (v + 0.5f); };
    offset = { 1.0f + fraction (onDisplay.x), 1.0f + fraction (onDisplay.y) };

    return dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr
        && scale > 0.05f && scale < 16.0f;
}

void PixelCache::copyOnto (juce::Graphics& g, const juce::Image& picture, float scale, juce::Point<float> offset,
                           float alpha)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black.withAlpha (alpha));
    // Undoes the placement, so picture pixel offset + p * scale lands back on component point p;
    // the colour's alpha carries the component's alpha.
    g.drawImageTransformed (picture, juce::AffineTransform::translation (-offset).scaled (1.0f / scale));
}

PixelCache::Placement PixelCache::placementFor (juce::Graphics& g) const
{
    Placement p;
    p.look = paletteIdentity();
    // served is written here as a side effect, so paint reads it only after this call.
    served = pixelGrid (g, owner, p.scale, p.offset);

    // The first opaque ancestor becomes the backdrop. A transformed, non-opaque ancestor ends the
    // search, since past it the position is no longer a plain offset.
    for (auto* parent = owner.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (parent->isOpaque())
        {
            p.under = parent;
            p.position = parent->getLocalPoint (&owner, juce::Point<int>());
            break;
        }
        if (parent->isTransformed())
            break;
    }
    return p;
}

juce::Rectangle<int> PixelCache::inPicture (juce::Rectangle<int> area) const
{
    // Example: area 0,0,10,10 at scale 1.5 and offset 0.6 spans 0.6 to 15.6, rounds out to 0..16,
    // grows to -1..17, then is clipped to the picture.
    return (area.toFloat() * placed.scale + placed.offset).getSmallestIntegerContainer().expanded (1)
        .getIntersection (picture.getBounds());
}

void PixelCache::paintNeighboursBefore (juce::Graphics& g, juce::Component* under) const
{
    // Sibling bounds are in the parent's coordinates, so neighbours are drawn only when the
    // backdrop is the direct parent.
    if (owner.getParentComponent() != under)
        return;
    const auto inParent = owner.getBoundsInParent();
    // Children before the owner lie beneath it, so the loop stops at the owner.
    for (auto* sibling : under->getChildren())
    {
        if (sibling == &owner)
            break;
        if (! sibling->isVisible() || ! sibling->getBounds().expanded (1).intersects (inParent))
            continue;
        juce::Graphics::ScopedSaveState side (g);
        if (g.reduceClipRegion (sibling->getBounds()))
        {
            g.setOrigin (sibling->getPosition());
            sibling->paintEntireComponent (g, false);
        }
    }
}

void PixelCache::paint (juce::Graphics& g)
{
    const auto place = placementFor (g);
    if (! served)
    {
        // An opaque owner has nothing painted behind it, so the backdrop is drawn here in the
        // owner's coordinates before the owner.
        if (place.under != nullptr && owner.isOpaque())
        {
            juce::Graphics::ScopedSaveState beneath (g);
            g.setOrigin (-place.position);
            place.under->paint (g);
            paintNeighboursBefore (g, place.under);
        }
        owner.paintEntireComponent (g, false);
        return;
    }

    // Example: width 100, scale 1.5, offset.x 0.6 gives ceil(150.6) + 1 = 152 pixels.
    const int w = (int) std::ceil (place.offset.x + (float) owner.getWidth() * place.scale) + 1;
    const int h = (int) std::ceil (place.offset.y + (float) owner.getHeight() * place.scale) + 1;
    // A backdrop covers every pixel, so no alpha channel is kept; without one the picture needs
    // transparency.
    const auto format = place.under != nullptr ? juce::Image::RGB : juce::Image::ARGB;
    // Any change stores the new placement and drops all valid areas, but the picture is
    // reallocated only for a new size or format, so a palette change reuses it.
    if (! place.matches (placed) || picture.getWidth() != w || picture.getHeight() != h || picture.getFormat() != format)
    {
        placed = place;
        if (picture.getWidth() != w || picture.getHeight() != h || picture.getFormat() != format)
            picture = juce::Image (place.under != nullptr ? juce::Image::RGB : juce::Image::ARGB,
                                   juce::jmax (1, w), juce::jmax (1, h), true);
        valid.clear();
    }

    // valid is in picture pixels; only the part of the clip not yet drawn is cleared, counted in
    // pixelsDrawn and redrawn.
    juce::RectangleList<int> missing (inPicture (g.getClipBounds()));
    missing.subtract (valid);
    if (! missing.isEmpty())
    {
        for (const auto& r : missing)
        {
            picture.clear (r);
            pixelsDrawn += (juce::int64) r.getWidth() * r.getHeight();
        }

        juce::Graphics pg (picture);
        pg.reduceClipRegion (missing);
        const auto toPicture = juce::AffineTransform::scale (placed.scale).translated (placed.offset);

        // The pixels the component covers, rounded as the framework rounds
        // a child's bounds through a scale.
        const auto inParent = owner.getBoundsInParent();
        pg.reduceClipRegion (inParent.transformedBy (juce::AffineTransform::translation (-inParent.getPosition())
                                                         .followedBy (toPicture)));

        if (placed.under != nullptr)
        {
            // What the display shows beneath: the ancestor's own paint, and
            // where a neighbour drawn before shares an edge pixel, that too.
            juce::Graphics::ScopedSaveState beneath (pg);
            pg.addTransform (juce::AffineTransform::translation (-placed.position).followedBy (toPicture));
            placed.under->paint (pg);
            paintNeighboursBefore (pg, placed.under);
        }
        pg.addTransform (toPicture);
        // true ignores the owner's alpha here, since copyOnto applies it once.
        owner.paintEntireComponent (pg, true);
        valid.add (missing);
        valid.consolidate();
    }

    copyOnto (g, picture, placed.scale, placed.offset, owner.getAlpha());
}

bool PixelCache::invalidateAll()
{
    valid.clear();
    return true;
}

bool PixelCache::invalidate (const juce::Rectangle<int>& area)
{
    // With no picture there is nothing valid to take away.
    if (picture.isValid())
        valid.subtract (inPicture (area));
    return true;
}

void PixelCache::releaseResources()
{
    // The next served paint reallocates, since the empty picture's size no longer matches.
    picture = {};
    valid.clear();
}

//==============================================================================
RepaintReachesPictures::RepaintReachesPictures (juce::Component& c) : owner (c) {}

RepaintReachesPictures::~RepaintReachesPictures() = default;

void RepaintReachesPictures::paint (juce::Graphics& g)
{
    owner.paintEntireComponent (g, false);
}

namespace
{
// Depth-first over every descendant, emptying each cached image found and descending below
// children that have none.
void redrawPictures (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* picture = child->getCachedComponentImage())
            picture->invalidateAll();
        redrawPictures (*child);
    }
}
} // namespace

bool RepaintReachesPictures::invalidateAll()
{
    redrawPictures (owner);
    return true;
}

// An area repaint reaches no descendant picture; only invalidateAll does.
bool RepaintReachesPictures::invalidate (const juce::Rectangle<int>&)
{
    return true;
}

void RepaintReachesPictures::releaseResources() {}

} // namespace velunk
