#include "paint/RendererAccess.h"

#include "frame/WideLoops.h"
#include "paint/RowsAhead.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(VELUNK_NO_WIDE_LOOPS)
#define VELUNK_SHUFFLED_ROWS 1
#include <immintrin.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velunk
{

namespace
{
using renderer::RectangleListClip;
using SoftwareContext = juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<renderer::State>;

// The software renderer keeps the image it draws on, its clip and its
// transform to itself; a class derived from its base may name them, and
// what it names so can be read in any such renderer.
struct RendererState : SoftwareContext
{
    static renderer::State* of (juce::LowLevelGraphicsContext& context)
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

// Whether the colour bytes of a three-byte pixel lie in the order of a
// four-byte one's, alpha last (the top byte of a little-endian word).
constexpr bool rgbBytesInArgbOrder = sizeof (juce::PixelRGB) == 3 && sizeof (juce::PixelARGB) == 4
                                  && (int) juce::PixelRGB::indexR == (int) juce::PixelARGB::indexR
                                  && (int) juce::PixelRGB::indexG == (int) juce::PixelARGB::indexG
                                  && (int) juce::PixelRGB::indexB == (int) juce::PixelARGB::indexB
                                  && (int) juce::PixelARGB::indexA == 3;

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
    if constexpr (rgbBytesInArgbOrder)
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
    auto* state = renderer::stateOf (g);
    if (state == nullptr || juce::Colours::black.withAlpha (alpha).getAlpha() != 255)
        return false;
    if (state->clip == nullptr)
        return true; // nothing is shown
    auto* clip = dynamic_cast<RectangleListClip*> (state->clip.get());
    if (clip == nullptr || picture.getFormat() != juce::Image::RGB)
        return false;

    // Placed as the renderer places it drawn at low quality, as copyOnto
    // has it drawn where this cannot copy.
    const auto corner = renderer::wholePixelCorner (*state, placed, juce::Graphics::lowResamplingQuality);
    if (! corner.has_value())
        return false;
    const int x = corner->x;
    const int y = corner->y;

    auto& target = state->image;
    const auto format = target.getFormat();
    if (format != juce::Image::RGB && format != juce::Image::ARGB)
        return false;

    const auto area =
        juce::Rectangle<int> (x, y, part.getWidth(), part.getHeight()).getIntersection (target.getBounds());
    if (area.isEmpty())
        return true;

    auto shared = picture; // the same pixels: BitmapData names a part only of an image it may write
    const juce::Image::BitmapData from (shared, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                                        juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (target, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                juce::Image::BitmapData::readWrite);
    if (from.pixelStride != (int) sizeof (juce::PixelRGB)
        || to.pixelStride
               != (format == juce::Image::RGB ? (int) sizeof (juce::PixelRGB) : (int) sizeof (juce::PixelARGB)))
        return false;

    for (const auto& r : clip->clip)
    {
        const auto rows = r.getIntersection (area);
        for (int row = rows.getY(); row < rows.getBottom(); ++row)
        {
            const auto* source = reinterpret_cast<const juce::PixelRGB*> (
                from.getPixelPointer (rows.getX() - x, row - y));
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

#if defined(__SSE2__)
// The same on four pixels at a time, where the target has alpha too and
// alpha is each pixel's last byte: the sums are worked in 16-bit lanes and
// packed back with saturation, which is the framework's clamp.
inline __m128i blendFour (__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16 (256);
    const __m128i sLow = _mm_unpacklo_epi8 (s, zero), sHigh = _mm_unpackhi_epi8 (s, zero);
    const __m128i keepLow = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sLow, 0xff), 0xff));
    const __m128i keepHigh = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sHigh, 0xff), 0xff));
    const __m128i low = _mm_add_epi16 (sLow,
                                       _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), keepLow), 8));
    const __m128i high = _mm_add_epi16 (sHigh,
                                        _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), keepHigh), 8));
    return _mm_packus_epi16 (low, high);
}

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
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + i));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xffff)
            continue;
        auto* at = reinterpret_cast<__m128i*> (dest + i);
        const __m128i d = _mm_loadu_si128 (at);
        _mm_storeu_si128 (at, blendFour (s, d));
    }
    for (; i < count; ++i)
        dest[i].blend (source[i]);
}
#endif

#ifdef VELUNK_SHUFFLED_ROWS
// The same onto pixels of three bytes, four at a time: their twelve bytes
// spread into sixteen with a byte shuffle, blended as above (the fourth
// byte's lane is worked and dropped), and gathered back. Gives how many
// pixels it did; the caller does the rest.
__attribute__ ((target ("ssse3"))) int blendFoursOntoThreeBytes (juce::uint8* dest, const juce::uint8* source,
                                                                 int count)
{
    const __m128i spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i gather = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + 4 * i));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xffff)
            continue;
        __m128i packed = zero;
        std::memcpy (&packed, dest + 3 * i, 12);
        const __m128i d = _mm_shuffle_epi8 (packed, spread);
        const __m128i blended = _mm_shuffle_epi8 (blendFour (s, d), gather);
        std::memcpy (dest + 3 * i, &blended, 12);
    }
    return i;
}

// Where the colour bytes of both lie in the same order, alpha last in the
// source's word, and the processor can shuffle bytes: four at a time, then
// the rest as any target.
template <>
void blendRow (juce::PixelRGB* dest, const juce::PixelARGB* source, int count)
{
    int i = 0;
#if JUCE_LITTLE_ENDIAN
    if constexpr (rgbBytesInArgbOrder)
        if (canShuffleBytes())
            i = blendFoursOntoThreeBytes (reinterpret_cast<juce::uint8*> (dest),
                                          reinterpret_cast<const juce::uint8*> (source), count);
#endif
    for (; i < count; ++i)
        if (source[i].getNativeARGB() != 0)
            dest[i].blend (source[i]);
}
#endif

} // namespace

namespace renderer
{
State* stateOf (juce::Graphics& g)
{
    return RendererState::of (g.getInternalContext());
}

std::optional<juce::Point<int>> wholePixelCorner (const State& state, const juce::AffineTransform& placed,
                                                  juce::Graphics::ResamplingQuality drawnAt)
{
    // As the renderer decides to copy an image rather than resample it: a
    // transform that only moves it (within its tolerance) and, unless drawn
    // at low quality, by less than an eighth of a pixel past a whole one. It
    // truncates to 256ths, so a move a hair short of a whole pixel is most of
    // a pixel past the one before, and resampled. The corner is rounded to
    // the nearest pixel.
    const auto t = state.transform.getTransformWith (placed);
    constexpr float tolerance = 0.002f;
    if (! (std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
           && std::abs (t.mat11 - 1.0f) < tolerance))
        return std::nullopt;
    const int tx = (int) (t.getTranslationX() * 256.0f);
    const int ty = (int) (t.getTranslationY() * 256.0f);
    if (! (drawnAt == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0))
        return std::nullopt;
    return juce::Point<int> ((tx + 128) >> 8, (ty + 128) >> 8);
}

std::optional<PathFill> pathFill (juce::Graphics& g, const juce::Path& path)
{
    auto* state = stateOf (g);
    if (state == nullptr)
    {
        g.fillPath (path);
        return std::nullopt;
    }
    if (state->clip == nullptr || path.isEmpty())
        return std::nullopt;

    // As the renderer fills a path: only where the path's box meets the
    // clip's bounds.
    PathFill fill;
    fill.state = state;
    fill.transform = state->transform.getTransformWith ({});
    fill.box = path.getBoundsTransformed (fill.transform).getSmallestIntegerContainer();
    fill.clipBounds = state->clip->getClipBounds();
    if (! fill.box.intersects (fill.clipBounds))
        return std::nullopt;
    return fill;
}
} // namespace renderer

bool copyOnto (juce::Graphics& g, const juce::Image& picture, float scale, juce::Point<float> offset, float alpha)
{
    // Only the part the clip reaches: the renderer builds its mask for the
    // whole image it is given, line by line, however little is shown.
    const auto reached = (g.getClipBounds().toFloat() * scale + offset)
                             .getSmallestIntegerContainer()
                             .expanded (1)
                             .getIntersection (picture.getBounds());
    if (reached.isEmpty())
        return false;

    const auto placed =
        juce::AffineTransform::translation (reached.getPosition().toFloat() - offset).scaled (1.0f / scale);
    if (copyRows (g, picture, reached, placed, alpha))
        return true;
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black.withAlpha (alpha));
    g.drawImageTransformed (picture.getClippedImage (reached), placed);
    return false;
}

ClipMeets::ClipMeets (juce::Graphics& graphics) : g (graphics)
{
    if (auto* state = renderer::stateOf (g);
        state != nullptr && state->clip != nullptr && ! state->transform.isOnlyTranslated)
        bounds = g.getClipBounds();
}

bool ClipMeets::operator() (juce::Rectangle<int> area) const
{
    return bounds.has_value() ? bounds->intersects (area) : g.clipRegionIntersects (area);
}

bool clipPieces (juce::Graphics& g, std::vector<juce::Rectangle<int>>& pieces)
{
    pieces.clear();
    auto* state = renderer::stateOf (g);
    if (state == nullptr)
        return false;
    if (state->clip == nullptr)
        return true; // nothing is shown
    auto* clip = dynamic_cast<RectangleListClip*> (state->clip.get());
    if (clip == nullptr)
        return false;
    const auto toOwn = state->transform.getTransformWith ({}).inverted();
    for (const auto& r : clip->clip)
        pieces.push_back (r.toFloat().transformedBy (toOwn).getSmallestIntegerContainer());
    return true;
}

namespace
{
enum class Blend
{
    byRenderer,
    nothingShown,
    straight
};

// Whether a picture with alpha drawn through `placed` in g's opaque colour
// can be blended straight onto the renderer's image (a clip of whole-pixel
// rectangles, a placement on whole pixels at g's resampling quality), and
// then the clip and where the picture's corner lands.
Blend straightBlend (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& placed,
                     renderer::State*& state, RectangleListClip*& clip, juce::Point<int>& corner)
{
    state = renderer::stateOf (g);
    if (state == nullptr || ! state->fillType.isColour() || state->fillType.colour.getAlpha() != 255
        || picture.getFormat() != juce::Image::ARGB)
        return Blend::byRenderer;
    if (state->clip == nullptr)
        return Blend::nothingShown;
    clip = dynamic_cast<RectangleListClip*> (state->clip.get());
    if (clip == nullptr)
        return Blend::byRenderer;

    // Placed as the renderer places it at g's own resampling quality.
    const auto at = renderer::wholePixelCorner (*state, placed, state->interpolationQuality);
    if (! at.has_value())
        return Blend::byRenderer;
    corner = *at;

    const auto format = state->image.getFormat();
    return format == juce::Image::RGB || format == juce::Image::ARGB ? Blend::straight : Blend::byRenderer;
}

bool blendsStraight (const juce::Image::BitmapData& from, const juce::Image::BitmapData& to, bool rgb)
{
    return from.pixelStride == (int) sizeof (juce::PixelARGB)
        && to.pixelStride == (rgb ? (int) sizeof (juce::PixelRGB) : (int) sizeof (juce::PixelARGB));
}

// The rows of `onTarget`, from the picture pixels `corner` before them.
void blendRows (const juce::Image::BitmapData& from, juce::Image::BitmapData& to, bool rgb,
                juce::Rectangle<int> onTarget, juce::Point<int> corner)
{
    for (int row = onTarget.getY(); row < onTarget.getBottom(); ++row)
    {
        const auto* source = reinterpret_cast<const juce::PixelARGB*> (
            from.getPixelPointer (onTarget.getX() - corner.x, row - corner.y));
        auto* line = to.getPixelPointer (onTarget.getX(), row);
        if (rgb)
            blendRow (reinterpret_cast<juce::PixelRGB*> (line), source, onTarget.getWidth());
        else
            blendRow (reinterpret_cast<juce::PixelARGB*> (line), source, onTarget.getWidth());
    }
}
} // namespace

bool blendOnto (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> part,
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

    renderer::State* state = nullptr;
    RectangleListClip* clip = nullptr;
    juce::Point<int> corner;
    switch (straightBlend (g, picture, placed, state, clip, corner))
    {
        case Blend::byRenderer:
            return byRenderer();
        case Blend::nothingShown:
            return true;
        case Blend::straight:
            break;
    }

    auto& target = state->image;
    const bool rgb = target.getFormat() == juce::Image::RGB;
    const auto area = juce::Rectangle<int> (corner.x, corner.y, part.getWidth(), part.getHeight())
                          .getIntersection (target.getBounds());
    if (area.isEmpty() || ! clip->clip.intersectsRectangle (area))
        return true;

    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (target, juce::Image::BitmapData::readWrite);
    if (! blendsStraight (from, to, rgb))
        return byRenderer();

    for (const auto& r : clip->clip)
        blendRows (from, to, rgb, r.getIntersection (area), corner - part.getPosition());
    return true;
}

bool blendTilesOnto (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> within,
                     const juce::AffineTransform& placed, int tile, const std::function<bool (int, int)>& inked)
{
    renderer::State* state = nullptr;
    RectangleListClip* clip = nullptr;
    juce::Point<int> corner;
    switch (straightBlend (g, picture, placed, state, clip, corner))
    {
        case Blend::byRenderer:
            return false;
        case Blend::nothingShown:
            return true;
        case Blend::straight:
            break;
    }

    auto& target = state->image;
    const bool rgb = target.getFormat() == juce::Image::RGB;
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (target, juce::Image::BitmapData::readWrite);
    if (! blendsStraight (from, to, rgb))
        return false;

    const auto reach = (within.getIntersection (picture.getBounds()) + corner).getIntersection (target.getBounds());
    for (const auto& r : clip->clip)
    {
        // The piece in the picture's pixels, and the tiles it meets, row by
        // row; inked tiles side by side are blended as one span.
        const auto p = r.getIntersection (reach) - corner;
        if (p.isEmpty())
            continue;
        const int firstColumn = p.getX() / tile, lastColumn = (p.getRight() - 1) / tile;
        for (int ty = p.getY() / tile; ty * tile < p.getBottom(); ++ty)
        {
            const int top = juce::jmax (p.getY(), ty * tile), bottom = juce::jmin (p.getBottom(), (ty + 1) * tile);
            for (int tx = firstColumn; tx <= lastColumn; ++tx)
            {
                if (! inked (tx, ty))
                    continue;
                int end = tx + 1;
                while (end <= lastColumn && inked (end, ty))
                    ++end;
                const int left = juce::jmax (p.getX(), tx * tile), right = juce::jmin (p.getRight(), end * tile);
                blendRows (from, to, rgb, juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) + corner,
                           corner);
                tx = end;
            }
        }
    }
    return true;
}

} // namespace velunk
