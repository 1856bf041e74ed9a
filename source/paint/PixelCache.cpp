#include "paint/PixelCache.h"

#include "paint/RendererAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace velunk
{

bool PixelCache::Placement::matches (const Placement& other) const
{
    return std::abs (scale - other.scale) < 1.0e-5f && std::abs (offset.x - other.offset.x) < 1.0e-3f
        && std::abs (offset.y - other.offset.y) < 1.0e-3f && look == other.look && under == other.under
        && position == other.position;
}

PixelCache::PixelCache (juce::Component& c, LookIdentity look) : owner (c), lookIdentity (look) {}

void PixelCache::coverWhole (juce::Component& component)
{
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
    const auto across = top->getLocalPoint (&component, juce::Point<float> (1024.0f, 0.0f));
    const float above = (across.x - corner.x) / 1024.0f;
    const float display = above > 0.0f ? scale / above : 1.0f;
    const auto onDisplay = corner * display;
    const auto fraction = [] (float v) { return v - std::floor (v + 0.5f); };
    offset = { 1.0f + fraction (onDisplay.x), 1.0f + fraction (onDisplay.y) };

    return dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr && scale > 0.05f
        && scale < 16.0f;
}

PixelCache::Placement PixelCache::placementFor (juce::Graphics& g) const
{
    Placement p;
    p.look = lookIdentity != nullptr ? lookIdentity() : 0;
    served = pixelGrid (g, owner, p.scale, p.offset);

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
    return (area.toFloat() * placed.scale + placed.offset)
        .getSmallestIntegerContainer()
        .expanded (1)
        .getIntersection (picture.getBounds());
}

void PixelCache::paintNeighboursBefore (juce::Graphics& g, juce::Component* under) const
{
    if (owner.getParentComponent() != under)
        return;
    const auto inParent = owner.getBoundsInParent();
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

DrawnAlone::~DrawnAlone() = default;

HoldsDrawnAlone::~HoldsDrawnAlone() = default;

bool PixelCache::Alone::sameAs (const Alone& other) const
{
    return child.getComponent() == other.child.getComponent() && bounds == other.bounds && area == other.area;
}

// Within is set while the children lie within the bounds of every component
// between them and this one: then the framework's clips to those bounds cut
// nothing off them, and drawn alone, each is clipped to its own.
void PixelCache::listPainted (juce::Component& parent, juce::Point<int> origin, bool within,
                              std::vector<Painted>& painted) const
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        const bool plain = ! child->isTransformed();
        const bool inside = within && (&parent == &owner || parent.getLocalBounds().contains (child->getBounds()));
        const auto bounds = child->getBoundsInParent() + origin;
        painted.push_back ({ child, bounds, plain && inside && dynamic_cast<DrawnAlone*> (child) != nullptr });
        if (plain && child->getAlpha() == 1.0f && dynamic_cast<HoldsDrawnAlone*> (child) != nullptr)
        {
            painted.back().mayBeAlone = false;
            listPainted (*child, bounds.getPosition(), inside, painted);
        }
    }
}

bool PixelCache::isShownIn (juce::Component& child) const
{
    for (auto* c = &child; c != &owner; c = c->getParentComponent())
        if (c == nullptr || ! c->isVisible())
            return false;
    return true;
}

// A child is drawn alone when everything painted after it that shares a
// picture pixel with it is drawn alone too: those are then painted after
// it, in order, on what lies beneath them all.
void PixelCache::findDrawnAlone()
{
    // Children move, show or hide only with a repaint that is not theirs
    // alone, which asks for this again.
    const auto gone = [this] (const Alone& a) { return a.child == nullptr || ! owner.isParentOf (a.child); };
    if (aloneFound && std::none_of (alone.begin(), alone.end(), gone))
        return;
    aloneFound = true;

    std::vector<Painted> painted;
    listPainted (owner, {}, true, painted);
    const auto n = painted.size();
    std::vector<juce::Rectangle<int>> areas (n);
    std::vector<bool> drawnAlone (n, false);

    // The pixels each paints: the framework clips a component to the whole
    // pixels its bounds reach (with a hair more against rounding).
    std::vector<juce::Rectangle<int>> reach (n);
    for (size_t i = 0; i < n; ++i)
        reach[i] = (painted[i].bounds.toFloat() * placed.scale + placed.offset)
                       .expanded (0.01f)
                       .getSmallestIntegerContainer()
                       .getIntersection (picture.getBounds());

    // What a later child drawn alone keeps beneath itself lies over this one.
    std::vector<bool> keepsBeneath (n, false);
    for (size_t i = 0; i < n; ++i)
        if (auto* drawn = dynamic_cast<DrawnAlone*> (painted[i].component))
            keepsBeneath[i] = drawn->paintsWhileLeftOut();

    for (size_t i = n; i-- > 0;)
    {
        areas[i] = inPicture (painted[i].bounds);
        bool isAlone = painted[i].mayBeAlone;
        for (size_t j = i + 1; isAlone && j < n; ++j)
            if ((! drawnAlone[j] || keepsBeneath[j]) && reach[j].intersects (reach[i]))
                isAlone = false;
        drawnAlone[i] = isAlone;
    }

    std::vector<Alone> found;
    for (size_t i = 0; i < n; ++i)
    {
        if (! drawnAlone[i] || areas[i].isEmpty())
            continue;
        Alone a;
        a.child = painted[i].component;
        a.drawn = dynamic_cast<DrawnAlone*> (painted[i].component);
        a.bounds = painted[i].bounds;
        a.area = areas[i];
        a.reach = reach[i];
        found.push_back (std::move (a));
    }

    const bool same = found.size() == alone.size()
                   && std::equal (found.begin(), found.end(), alone.begin(),
                                  [] (const Alone& x, const Alone& y) { return x.sameAs (y); });
    if (! same)
        alone = std::move (found);
}

juce::AffineTransform PixelCache::clipToOwner (juce::Graphics& pg, const juce::RectangleList<int>& region) const
{
    pg.reduceClipRegion (region);
    const auto toPicture = juce::AffineTransform::scale (placed.scale).translated (placed.offset);

    // The pixels the component covers, rounded as the framework rounds
    // a child's bounds through a scale.
    const auto inParent = owner.getBoundsInParent();
    pg.reduceClipRegion (
        inParent.transformedBy (juce::AffineTransform::translation (-inParent.getPosition()).followedBy (toPicture)));
    return toPicture;
}

// Draws the region of the picture as the framework would draw it on the
// display, the children drawn alone left out.
void PixelCache::drawAnew (const juce::RectangleList<int>& region)
{
    ++ownerPaints;
    for (const auto& r : region)
    {
        picture.clear (r);
        pixelsDrawn += (juce::int64) r.getWidth() * r.getHeight();
    }

    for (auto& a : alone)
        a.drawn->leftOut = true;

    juce::Graphics pg (picture);
    const auto toPicture = clipToOwner (pg, region);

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
    owner.paintEntireComponent (pg, true);

    for (auto& a : alone)
        a.drawn->leftOut = false;
}

// The children drawn alone, in order, on what lies beneath them, as the
// framework paints a child: clipped to its bounds, from its own corner, and
// a child's child through its parent's corner first (the same steps give the
// same transform, to the last bit).
void PixelCache::drawAloneOnes (const juce::RectangleList<int>& region)
{
    juce::Graphics pg (picture);
    pg.addTransform (clipToOwner (pg, region));

    std::vector<juce::Component*> steps;
    for (auto& a : alone)
    {
        if (! region.intersects (a.reach) || ! isShownIn (*a.child))
            continue;
        juce::Graphics::ScopedSaveState one (pg);
        steps.clear();
        for (auto* c = a.child.getComponent(); c != &owner; c = c->getParentComponent())
            steps.push_back (c);
        bool shown = true;
        for (auto step = steps.rbegin(); shown && step != steps.rend(); ++step)
        {
            shown = pg.reduceClipRegion ((*step)->getBounds());
            pg.setOrigin ((*step)->getPosition());
        }
        if (! shown)
            continue;
        a.drawn->overKept = true;
        if (auto* image = a.child->getCachedComponentImage())
            image->paint (pg);
        else
            a.child->paintEntireComponent (pg, false);
        a.drawn->overKept = false;
    }
}

namespace
{
void copyPixels (const juce::Image& from, juce::Point<int> fromCorner, juce::Image& to, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData source (from, area.getX() - fromCorner.x, area.getY() - fromCorner.y, area.getWidth(),
                                          area.getHeight());
    juce::Image::BitmapData target (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (target.getLinePointer (y), source.getLinePointer (y),
                     (size_t) (area.getWidth() * target.pixelStride));
}
} // namespace

void PixelCache::paintUnserved (juce::Graphics& g, const Placement& place)
{
    if (place.under != nullptr && owner.isOpaque())
    {
        juce::Graphics::ScopedSaveState beneath (g);
        g.setOrigin (-place.position);
        place.under->paint (g);
        paintNeighboursBefore (g, place.under);
    }
    owner.paintEntireComponent (g, false);
}

void PixelCache::fitPictureTo (const Placement& place)
{
    const int w = (int) std::ceil (place.offset.x + (float) owner.getWidth() * place.scale) + 1;
    const int h = (int) std::ceil (place.offset.y + (float) owner.getHeight() * place.scale) + 1;
    const auto format = place.under != nullptr ? juce::Image::RGB : juce::Image::ARGB;
    const bool sizeChanged = picture.getWidth() != w || picture.getHeight() != h || picture.getFormat() != format;
    if (place.matches (placed) && ! sizeChanged)
        return;

    placed = place;
    if (sizeChanged)
        picture = juce::Image (format, juce::jmax (1, w), juce::jmax (1, h), true);
    stale = picture.getBounds();
    alone.clear();
    aloneFound = false;
}

void PixelCache::redrawMissing (juce::RectangleList<int> missing)
{
    findDrawnAlone();

    // Where a child drawn alone has nothing kept beneath it, all of it
    // is drawn anew, so that what lies beneath can be kept.
    for (const auto& a : alone)
        if (! a.kept && missing.intersects (a.area))
            missing.add (a.area);
    missing.consolidate();

    // What is kept beneath is copied back, except where a child with
    // nothing kept shares those pixels: that is drawn anew whole.
    juce::RectangleList<int> copied;
    for (const auto& a : alone)
        if (a.kept && missing.intersects (a.area))
            copied.add (a.area);
    for (const auto& a : alone)
        if (! a.kept && copied.intersects (a.area))
            copied.subtract (a.area);
    juce::RectangleList<int> anew (missing);
    anew.subtract (copied);

    std::vector<bool> keptBefore;
    for (const auto& a : alone)
        keptBefore.push_back (a.kept);

    if (! anew.isEmpty())
        drawAnew (anew);

    for (size_t i = 0; i < alone.size(); ++i)
    {
        auto& a = alone[i];
        if (keptBefore[i])
        {
            juce::RectangleList<int> back (missing);
            back.clipTo (a.area);
            for (const auto& r : back)
                copyPixels (a.beneath, a.area.getPosition(), picture, r);
        }
        else if (anew.containsRectangle (a.area))
        {
            if (! a.beneath.isValid() || a.beneath.getBounds() != a.area.withZeroOrigin()
                || a.beneath.getFormat() != picture.getFormat())
                a.beneath = juce::Image (picture.getFormat(), a.area.getWidth(), a.area.getHeight(), false);
            copyPixels (picture, -a.area.getPosition(), a.beneath, a.area.withZeroOrigin());
            a.kept = true;
        }
    }

    drawAloneOnes (missing);
    stale.subtract (missing);
}

void PixelCache::paint (juce::Graphics& g)
{
    const auto place = placementFor (g);
    if (! served)
    {
        paintUnserved (g, place);
        return;
    }
    fitPictureTo (place);

    // Mostly the part shown is in the picture as it is: then the paint is a
    // copy, with no list of what is missing made.
    const auto shown = inPicture (g.getClipBounds());
    if (stale.intersectsRectangle (shown))
    {
        juce::RectangleList<int> missing (stale);
        missing.clipTo (shown);
        if (! missing.isEmpty())
            redrawMissing (std::move (missing));
    }

    copyOnto (g, picture, placed.scale, placed.offset, owner.getAlpha());
}

bool PixelCache::invalidateAll()
{
    stale = picture.getBounds();
    aloneFound = false;
    for (auto& a : alone)
        a.kept = false;
    return true;
}

bool PixelCache::invalidate (const juce::Rectangle<int>& area)
{
    if (! picture.isValid())
        return true;

    // A child drawn alone repainting itself leaves what lies beneath as it
    // was, and changes only the pixels it paints; anything else there
    // changes what lies beneath.
    const auto aloneOne = std::find_if (alone.begin(), alone.end(), [&] (const Alone& a) { return a.bounds == area; });
    if (aloneOne != alone.end())
    {
        stale.add (aloneOne->reach);
        return true;
    }

    const auto inPic = inPicture (area);
    stale.add (inPic);
    aloneFound = false;
    for (auto& a : alone)
        if (a.area.intersects (inPic))
            a.kept = false;
    return true;
}

void PixelCache::releaseResources()
{
    picture = {};
    stale.clear();
    alone.clear();
    aloneFound = false;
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

bool RepaintReachesPictures::invalidate (const juce::Rectangle<int>&)
{
    return true;
}

void RepaintReachesPictures::releaseResources() {}

} // namespace velunk
