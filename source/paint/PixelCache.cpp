#include "paint/PixelCache.h"

#include "frame/WideLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(VELUNK_NO_WIDE_LOOPS)
 #define VELUNK_SHUFFLED_ROWS 1
 #include <immintrin.h>
#endif

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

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

    return dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr
        && scale > 0.05f && scale < 16.0f;
}

namespace
{
using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
using SoftwareContext = juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<SoftwareState>;
using RectangleListClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;
using EdgeTableClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::EdgeTableRegion;

// The software renderer keeps the image it draws on, its clip and its
// transform to itself; a class derived from its base may name them, and
// what it names so can be read in any such renderer.
struct RendererState : SoftwareContext
{
    static SoftwareState* of (juce::LowLevelGraphicsContext& context)
    {
        auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);
        if (software == nullptr)
            return nullptr;
        SoftwareContext& base = *software;
        return (base.*(&RendererState::stack)).operator->();
    }
};

#ifdef VELUNK_SHUFFLED_ROWS
// Sixteen pixels at a time: three loads of sixteen bytes, each group of
// four pixels' twelve bytes spread into sixteen with a byte shuffle and
// the alpha byte set. Gives how many pixels it did; the caller does the
// rest.
__attribute__ ((target ("ssse3"))) int widenSixteens (juce::uint8* out, const juce::uint8* in, int count)
{
    const __m128i spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i spreadLast = _mm_setr_epi8 (4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i opaque = _mm_set1_epi32 ((int) 0xff000000u);
    int i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const auto* from = in + 3 * i;
        const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from));
        const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + 16));
        const __m128i c = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from + 32));
        auto* to = reinterpret_cast<__m128i*> (out + 4 * i);
        _mm_storeu_si128 (to, _mm_or_si128 (_mm_shuffle_epi8 (a, spread), opaque));
        _mm_storeu_si128 (to + 1, _mm_or_si128 (_mm_shuffle_epi8 (_mm_alignr_epi8 (b, a, 12), spread), opaque));
        _mm_storeu_si128 (to + 2, _mm_or_si128 (_mm_shuffle_epi8 (_mm_alignr_epi8 (c, b, 8), spread), opaque));
        _mm_storeu_si128 (to + 3, _mm_or_si128 (_mm_shuffle_epi8 (c, spreadLast), opaque));
    }
    return i;
}

bool canShuffleBytes()
{
    static const bool can = __builtin_cpu_supports ("ssse3") != 0;
    return can;
}
#endif

// Opaque pixels of three bytes to the window's four, as PixelARGB::set
// makes them. Where the colour bytes lie in the same order in both, with
// alpha last, in a little-endian word, that is the three bytes and an opaque
// alpha: sixteen pixels at a time where the processor can shuffle bytes,
// then four at a time from three words; the rest one by one. Every way
// gives the same bytes.
void widenRow (juce::PixelARGB* dest, const juce::PixelRGB* source, int count)
{
    int i = 0;
   #if JUCE_LITTLE_ENDIAN
    constexpr bool bytesAndAlpha = sizeof (juce::PixelRGB) == 3 && sizeof (juce::PixelARGB) == 4
                                && (int) juce::PixelRGB::indexR == (int) juce::PixelARGB::indexR
                                && (int) juce::PixelRGB::indexG == (int) juce::PixelARGB::indexG
                                && (int) juce::PixelRGB::indexB == (int) juce::PixelARGB::indexB
                                && (int) juce::PixelARGB::indexA == 3;
    if constexpr (bytesAndAlpha)
    {
        const auto* in = reinterpret_cast<const juce::uint8*> (source);
        auto* out = reinterpret_cast<juce::uint8*> (dest);
       #ifdef VELUNK_SHUFFLED_ROWS
        if (canShuffleBytes())
            i = widenSixteens (out, in, count);
       #endif
        constexpr juce::uint32 opaque = 0xff000000u;
        for (; i + 4 <= count; i += 4)
        {
            juce::uint32 w[3];
            std::memcpy (w, in + 3 * i, sizeof (w));
            const juce::uint32 p[4] = { w[0] | opaque, (w[0] >> 24) | (w[1] << 8) | opaque,
                                        (w[1] >> 16) | (w[2] << 16) | opaque, (w[2] >> 8) | opaque };
            std::memcpy (out + 4 * i, p, sizeof (p));
        }
    }
   #endif
    for (; i < count; ++i)
        dest[i].set (source[i]);
}

// A repaint's rows lie a window's row apart, further than the processor
// looks ahead by itself, and by the time they are drawn on, the rows the
// window cleared before have mostly left its nearer caches. Asking for a
// row's bytes a couple of rows early hides most of that wait.
constexpr int rowsAhead = 2;
constexpr int cacheLine = 64;

void fetchAhead (const void* start, int bytes, bool forWriting)
{
   #if defined (__GNUC__) || defined (__clang__)
    const auto* p = static_cast<const char*> (start);
    for (int b = 0; b < bytes; b += cacheLine)
    {
        if (forWriting)
            __builtin_prefetch (p + b, 1, 3);
        else
            __builtin_prefetch (p + b, 0, 3);
    }
   #else
    juce::ignoreUnused (start, bytes, forWriting);
   #endif
}

// Where the renderer's clip is a list of whole-pixel rectangles and the
// picture lands on whole pixels, drawing it is copying its rows: an opaque
// picture replaces what it covers. The renderer does that a pixel at a time
// through a mask built for each copy; this copies the rows themselves, and
// converts the picture's pixels to the target's where the window draws on
// pixels with alpha. The pixels are the renderer's, exactly. False where it
// cannot be done so (another renderer, a clip with soft edges, a fraction of
// a pixel, a picture with alpha, a target of another format), for the
// renderer to draw.
//
// The part is `part` of the picture, placed by `placed` from its corner;
// copied straight from the picture, so that no image of the part is made.
bool copyRows (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> part,
               const juce::AffineTransform& placed, float alpha)
{
    auto* state = RendererState::of (g.getInternalContext());
    if (state == nullptr || juce::Colours::black.withAlpha (alpha).getAlpha() != 255)
        return false;
    if (state->clip == nullptr)
        return true;   // nothing is shown
    auto* clip = dynamic_cast<RectangleListClip*> (state->clip.get());
    if (clip == nullptr || picture.getFormat() != juce::Image::RGB)
        return false;

    // Placed as the renderer places an image it draws untransformed.
    const auto t = state->transform.getTransformWith (placed);
    constexpr float tolerance = 0.002f;
    if (! (std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
           && std::abs (t.mat11 - 1.0f) < tolerance))
        return false;
    const int x = (((int) (t.getTranslationX() * 256.0f)) + 128) >> 8;
    const int y = (((int) (t.getTranslationY() * 256.0f)) + 128) >> 8;

    auto& target = state->image;
    const auto format = target.getFormat();
    if (format != juce::Image::RGB && format != juce::Image::ARGB)
        return false;

    const auto area = juce::Rectangle<int> (x, y, part.getWidth(), part.getHeight()).getIntersection (target.getBounds());
    if (area.isEmpty())
        return true;

    auto shared = picture;   // the same pixels: BitmapData names a part only of an image it may write
    const juce::Image::BitmapData from (shared, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                                        juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                juce::Image::BitmapData::readWrite);
    if (from.pixelStride != (int) sizeof (juce::PixelRGB)
        || to.pixelStride != (format == juce::Image::RGB ? (int) sizeof (juce::PixelRGB) : (int) sizeof (juce::PixelARGB)))
        return false;

    for (const auto& r : clip->clip)
    {
        const auto rows = r.getIntersection (area);
        for (int row = rows.getY(); row < rows.getBottom(); ++row)
        {
            const auto* source = reinterpret_cast<const juce::PixelRGB*> (from.getPixelPointer (rows.getX() - x, row - y));
            auto* line = to.getPixelPointer (rows.getX() - area.getX(), row - area.getY());
            if (row + rowsAhead < rows.getBottom())
            {
                fetchAhead (reinterpret_cast<const juce::uint8*> (source) + rowsAhead * from.lineStride,
                            rows.getWidth() * from.pixelStride, false);
                fetchAhead (line + rowsAhead * to.lineStride, rows.getWidth() * to.pixelStride, true);
            }
            if (format == juce::Image::RGB)
            {
                std::memcpy (line, source, (size_t) rows.getWidth() * sizeof (juce::PixelRGB));
            }
            else
            {
                widenRow (reinterpret_cast<juce::PixelARGB*> (line), source, rows.getWidth());
            }
        }
    }
    return true;
}
} // namespace

bool PixelCache::copyOnto (juce::Graphics& g, const juce::Image& picture, float scale, juce::Point<float> offset,
                           float alpha)
{
    // Only the part the clip reaches: the renderer builds its mask for the
    // whole image it is given, line by line, however little is shown.
    const auto reached = (g.getClipBounds().toFloat() * scale + offset).getSmallestIntegerContainer().expanded (1)
                             .getIntersection (picture.getBounds());
    if (reached.isEmpty())
        return false;

    const auto placed = juce::AffineTransform::translation (reached.getPosition().toFloat() - offset).scaled (1.0f / scale);
    if (copyRows (g, picture, reached, placed, alpha))
        return true;
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black.withAlpha (alpha));
    g.drawImageTransformed (picture.getClippedImage (reached), placed);
    return false;
}

bool PixelCache::clipPieces (juce::Graphics& g, std::vector<juce::Rectangle<int>>& pieces)
{
    pieces.clear();
    auto* state = RendererState::of (g.getInternalContext());
    if (state == nullptr)
        return false;
    if (state->clip == nullptr)
        return true;   // nothing is shown
    auto* clip = dynamic_cast<RectangleListClip*> (state->clip.get());
    if (clip == nullptr)
        return false;
    const auto toOwn = state->transform.getTransformWith ({}).inverted();
    for (const auto& r : clip->clip)
        pieces.push_back (r.toFloat().transformedBy (toOwn).getSmallestIntegerContainer());
    return true;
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
    return (area.toFloat() * placed.scale + placed.offset).getSmallestIntegerContainer().expanded (1)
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

bool PixelCache::Alone::sameAs (const Alone& other) const
{
    return child.getComponent() == other.child.getComponent() && bounds == other.bounds && area == other.area;
}

// A child is drawn alone when every later sibling that shares a picture
// pixel with it is drawn alone too: those are then painted after it, in
// order, on what lies beneath them all.
void PixelCache::findDrawnAlone()
{
    // Children move, show or hide only with a repaint that is not theirs
    // alone, which asks for this again.
    const auto gone = [this] (const Alone& a) { return a.child == nullptr || a.child->getParentComponent() != &owner; };
    if (aloneFound && std::none_of (alone.begin(), alone.end(), gone))
        return;
    aloneFound = true;

    std::vector<Alone> found;
    const int n = owner.getNumChildComponents();
    std::vector<juce::Rectangle<int>> areas ((size_t) n);
    std::vector<bool> drawnAlone ((size_t) n, false);

    for (int i = n; --i >= 0;)
    {
        auto* child = owner.getChildComponent (i);
        if (! child->isVisible())
            continue;
        areas[(size_t) i] = inPicture (child->getBounds());

        auto* drawn = dynamic_cast<DrawnAlone*> (child);
        bool isAlone = drawn != nullptr && ! child->isTransformed();
        for (int j = i + 1; isAlone && j < n; ++j)
            if (! drawnAlone[(size_t) j] && areas[(size_t) j].intersects (areas[(size_t) i]))
                isAlone = false;
        drawnAlone[(size_t) i] = isAlone;
    }

    for (int i = 0; i < n; ++i)
    {
        if (! drawnAlone[(size_t) i] || areas[(size_t) i].isEmpty())
            continue;
        auto* child = owner.getChildComponent (i);
        Alone a;
        a.child = child;
        a.drawn = dynamic_cast<DrawnAlone*> (child);
        a.bounds = child->getBounds();
        a.area = areas[(size_t) i];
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
    pg.reduceClipRegion (inParent.transformedBy (juce::AffineTransform::translation (-inParent.getPosition())
                                                     .followedBy (toPicture)));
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
// framework paints a child: clipped to its bounds, from its own corner.
void PixelCache::drawAloneOnes (const juce::RectangleList<int>& region)
{
    juce::Graphics pg (picture);
    pg.addTransform (clipToOwner (pg, region));

    for (auto& a : alone)
    {
        if (! region.intersects (a.area) || ! a.child->isVisible())
            continue;
        juce::Graphics::ScopedSaveState one (pg);
        if (! pg.reduceClipRegion (a.bounds))
            continue;
        pg.setOrigin (a.bounds.getPosition());
        if (auto* image = a.child->getCachedComponentImage())
            image->paint (pg);
        else
            a.child->paintEntireComponent (pg, false);
    }
}

namespace
{
void copyPixels (const juce::Image& from, juce::Point<int> fromCorner, juce::Image& to, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData source (from, area.getX() - fromCorner.x, area.getY() - fromCorner.y,
                                          area.getWidth(), area.getHeight());
    juce::Image::BitmapData target (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (target.getLinePointer (y), source.getLinePointer (y),
                     (size_t) (area.getWidth() * target.pixelStride));
}
} // namespace

void PixelCache::paint (juce::Graphics& g)
{
    const auto place = placementFor (g);
    if (! served)
    {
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

    const int w = (int) std::ceil (place.offset.x + (float) owner.getWidth() * place.scale) + 1;
    const int h = (int) std::ceil (place.offset.y + (float) owner.getHeight() * place.scale) + 1;
    const auto format = place.under != nullptr ? juce::Image::RGB : juce::Image::ARGB;
    if (! place.matches (placed) || picture.getWidth() != w || picture.getHeight() != h || picture.getFormat() != format)
    {
        placed = place;
        if (picture.getWidth() != w || picture.getHeight() != h || picture.getFormat() != format)
            picture = juce::Image (place.under != nullptr ? juce::Image::RGB : juce::Image::ARGB,
                                   juce::jmax (1, w), juce::jmax (1, h), true);
        valid.clear();
        alone.clear();
        aloneFound = false;
    }

    // Mostly the part shown is in the picture as it is: then the paint is a
    // copy, with no list of what is missing made.
    const auto shown = inPicture (g.getClipBounds());
    juce::RectangleList<int> missing;
    if (! valid.containsRectangle (shown))
    {
        missing.add (shown);
        missing.subtract (valid);
    }
    if (! missing.isEmpty())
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
            if (a.kept)
                copied.add (a.area);
        for (const auto& a : alone)
            if (! a.kept)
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
        valid.add (missing);
        valid.consolidate();
    }

    copyOnto (g, picture, placed.scale, placed.offset, owner.getAlpha());
}

bool PixelCache::invalidateAll()
{
    valid.clear();
    aloneFound = false;
    for (auto& a : alone)
        a.kept = false;
    return true;
}

bool PixelCache::invalidate (const juce::Rectangle<int>& area)
{
    if (! picture.isValid())
        return true;

    const auto inPic = inPicture (area);
    valid.subtract (inPic);

    // A child drawn alone repainting itself leaves what lies beneath as it
    // was; anything else there changes it.
    const bool aloneOne = std::any_of (alone.begin(), alone.end(), [&] (const Alone& a) { return a.bounds == area; });
    if (! aloneOne)
    {
        aloneFound = false;
        for (auto& a : alone)
            if (a.area.intersects (inPic))
                a.kept = false;
    }
    return true;
}

void PixelCache::releaseResources()
{
    picture = {};
    valid.clear();
    alone.clear();
    aloneFound = false;
}

namespace
{
// A row of premultiplied pixels over the target's, as the renderer blends
// an image drawn in an opaque colour: each byte becomes the source's plus
// the target's times 256 less the source's alpha, over 256, at most 255. A
// clear source pixel leaves the target as it is, so runs of them, common
// between the strokes of a picture of cables, are passed over.
template <class Target>
void blendRow (Target* dest, const juce::PixelARGB* source, int count)
{
    int i = 0;
    while (i < count)
    {
        if (i + 8 <= count)
        {
            juce::uint64 w[4];
            std::memcpy (w, source + i, sizeof (w));
            if ((w[0] | w[1] | w[2] | w[3]) == 0)
            {
                i += 8;
                continue;
            }
        }
        const int end = juce::jmin (count, i + 8);
        for (; i < end; ++i)
            if (source[i].getNativeARGB() != 0)
                dest[i].blend (source[i]);
    }
}

#if defined (__SSE2__)
// The same on four pixels at a time, where the target has alpha too and
// alpha is each pixel's last byte: the sums are worked in 16-bit lanes and
// packed back with saturation, which is the framework's clamp.
template <>
void blendRow (juce::PixelARGB* dest, const juce::PixelARGB* source, int count)
{
    if constexpr ((int) juce::PixelARGB::indexA != 3 || sizeof (juce::PixelARGB) != 4)
    {
        for (int i = 0; i < count; ++i)
            dest[i].blend (source[i]);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16 (256);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + i));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xffff)
            continue;
        auto* at = reinterpret_cast<__m128i*> (dest + i);
        const __m128i d = _mm_loadu_si128 (at);
        const __m128i sLow = _mm_unpacklo_epi8 (s, zero), sHigh = _mm_unpackhi_epi8 (s, zero);
        const __m128i keepLow = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sLow, 0xff), 0xff));
        const __m128i keepHigh = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sHigh, 0xff), 0xff));
        const __m128i low = _mm_add_epi16 (sLow, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), keepLow), 8));
        const __m128i high = _mm_add_epi16 (sHigh, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), keepHigh), 8));
        _mm_storeu_si128 (at, _mm_packus_epi16 (low, high));
    }
    for (; i < count; ++i)
        dest[i].blend (source[i]);
}
#endif

// The renderer's solid fill of a mask onto 32-bit pixels, with its very
// sums: a mask's iteration hands it each pixel and run as it hands them to
// the renderer's own filler.
// A thin shape blends a few pixels on each of many rows; each row is asked
// for a couple of rows early, about where the row before was drawn.
struct SolidFillAhead
{
    const juce::Image::BitmapData& data;
    const juce::PixelARGB colour;
    juce::PixelARGB* line = nullptr;
    int lastX = 0;

    void setEdgeTableYPos (int y) noexcept
    {
        line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
        if (y + rowsAhead < data.height)
        {
            // From a little before the last pixel drawn, two cache lines: a
            // curve moves a few pixels from row to row.
            const int from = juce::jlimit (0, data.width - 1, lastX - 8);
            fetchAhead (data.getPixelPointer (from, y + rowsAhead), 2 * cacheLine, true);
        }
    }

    void handleEdgeTablePixel (int x, int level) noexcept
    {
        lastX = x;
        line[x].blend (colour, (juce::uint32) level);
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        lastX = x;
        line[x].blend (colour);
    }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        lastX = x;
        auto p = colour;
        p.multiplyAlpha (level);
        auto* dest = line + x;
        if (p.getAlpha() >= 0xff)
            std::fill (dest, dest + width, p);
        else
            for (int i = 0; i < width; ++i)
                dest[i].blend (p);
    }
};

// As the renderer fills a shape it is given: cut to the clip, then filled.
void fillShapeAhead (SoftwareState& state, EdgeTableClip* given)
{
    juce::ReferenceCountedObjectPtr<juce::RenderingHelpers::ClipRegions<SoftwareState>::Base> shape (given);
    if (! state.fillType.isColour() || state.image.getFormat() != juce::Image::ARGB)
    {
        state.fillShape (shape, false);
        return;
    }
    shape = state.clip->applyClipTo (shape);
    if (shape == nullptr)
        return;

    const auto colour = state.fillType.colour.getPixelARGB();
    auto* masked = dynamic_cast<EdgeTableClip*> (shape.get());
    juce::Image::BitmapData data (state.image, juce::Image::BitmapData::readWrite);
    if (masked == nullptr || data.pixelStride != (int) sizeof (juce::PixelARGB))
    {
        shape->fillAllWithColour (state, colour, false);
        return;
    }
    SolidFillAhead fill { data, colour };
    masked->edgeTable.iterate (fill);
}
} // namespace

void fillPathAhead (juce::Graphics& g, const juce::Path& path)
{
    auto* state = RendererState::of (g.getInternalContext());
    if (state == nullptr)
    {
        g.fillPath (path);
        return;
    }
    if (state->clip == nullptr || path.isEmpty())
        return;

    // As the renderer fills a path: a mask over the clip's bounds, made
    // only where the path's box meets them.
    const auto transform = state->transform.getTransformWith ({});
    const auto clipBounds = state->clip->getClipBounds();
    if (path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
        fillShapeAhead (*state, new EdgeTableClip (clipBounds, path, transform));
}

bool PixelCache::blendOnto (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> part,
                            const juce::AffineTransform& placed)
{
    const auto byRenderer = [&]
    {
        g.drawImageTransformed (picture.getClippedImage (part), placed);
        return false;
    };
    part = part.getIntersection (picture.getBounds());
    if (part.isEmpty())
        return false;
    auto* state = RendererState::of (g.getInternalContext());
    if (state == nullptr || ! state->fillType.isColour() || state->fillType.colour.getAlpha() != 255
        || picture.getFormat() != juce::Image::ARGB)
        return byRenderer();
    if (state->clip == nullptr)
        return true;   // nothing is shown
    auto* clip = dynamic_cast<RectangleListClip*> (state->clip.get());
    if (clip == nullptr)
        return byRenderer();

    // Placed as the renderer places an image it draws untransformed.
    const auto t = state->transform.getTransformWith (placed);
    constexpr float tolerance = 0.002f;
    if (! (std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
           && std::abs (t.mat11 - 1.0f) < tolerance))
        return byRenderer();
    int tx = (int) (t.getTranslationX() * 256.0f);
    int ty = (int) (t.getTranslationY() * 256.0f);
    if (! (state->interpolationQuality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0))
        return byRenderer();
    const int x = (tx + 128) >> 8;
    const int y = (ty + 128) >> 8;

    auto& target = state->image;
    const auto format = target.getFormat();
    if (format != juce::Image::RGB && format != juce::Image::ARGB)
        return byRenderer();
    const auto area = juce::Rectangle<int> (x, y, part.getWidth(), part.getHeight()).getIntersection (target.getBounds());
    if (area.isEmpty() || ! clip->clip.intersectsRectangle (area))
        return true;

    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (target, juce::Image::BitmapData::readWrite);
    if (from.pixelStride != (int) sizeof (juce::PixelARGB)
        || to.pixelStride != (format == juce::Image::RGB ? (int) sizeof (juce::PixelRGB) : (int) sizeof (juce::PixelARGB)))
        return byRenderer();

    for (const auto& r : clip->clip)
    {
        const auto rows = r.getIntersection (area);
        for (int row = rows.getY(); row < rows.getBottom(); ++row)
        {
            const auto* source = reinterpret_cast<const juce::PixelARGB*> (
                from.getPixelPointer (part.getX() + rows.getX() - x, part.getY() + row - y));
            auto* line = to.getPixelPointer (rows.getX(), row);
            if (format == juce::Image::RGB)
                blendRow (reinterpret_cast<juce::PixelRGB*> (line), source, rows.getWidth());
            else
                blendRow (reinterpret_cast<juce::PixelARGB*> (line), source, rows.getWidth());
        }
    }
    return true;
}

//==============================================================================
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
    auto* state = RendererState::of (g.getInternalContext());
    if (state == nullptr)
    {
        g.fillPath (path);
        return;
    }
    if (state->clip == nullptr)
        return;

    // As the renderer fills a path: only where its box meets the clip.
    const auto transform = state->transform.getTransformWith ({});
    const auto box = path.getBoundsTransformed (transform).getSmallestIntegerContainer();
    const auto clipBounds = state->clip->getClipBounds();
    if (! box.intersects (clipBounds))
        return;

    if (reuse == Reuse::sameTransformOnly)
    {
        // The renderer's mask stops at the clip's bounds; one that lies
        // within them is the same made over the shape's own box.
        if (! clipBounds.contains (box.expanded (1)))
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
        fillShapeAhead (*state, new EdgeTableClip (*mask));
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
        mask = std::make_unique<juce::EdgeTable> (path.getBoundsTransformed (within).getSmallestIntegerContainer().expanded (1),
                                                  path, within);
        madeFor = within;
        ++traced;
    }
    auto* shape = new EdgeTableClip (*mask);
    shape->edgeTable.translate (dx, (int) dy);
    fillShapeAhead (*state, shape);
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
