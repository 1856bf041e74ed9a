#include "editor/CableOverlay.h"

#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "paint/FillAhead.h"
#include "paint/PixelCache.h"
#include "paint/RendererAccess.h"

#include <algorithm>
#include <cmath>

namespace velunk
{

namespace
{
constexpr float plugReach = 12.0f; // a press this close to a plug takes the plug
constexpr float cableReach = 8.0f; // a press this close to a cable takes the cable
constexpr int findSegments = 24;
constexpr int flowSegments = 24;
const juce::Colour plugHole { 0xFF141416 };

float distance (juce::Point<float> a, juce::Point<float> b)
{
    return a.getDistanceFrom (b);
}

juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// The curve sampled from t0 to t1 in n straight pieces; empty for a negative n.
juce::Path curvePoints (const CableOverlay::Curve& curve, float t0, float t1, int n)
{
    juce::Path path;
    if (n < 0)
        return path;
    for (int k = 0; k <= n; ++k)
    {
        const float t = juce::jlimit (0.0f, 1.0f, t0 + (t1 - t0) * (float) k / (float) juce::jmax (n, 1));
        const auto p = curve.at (t);
        if (k == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

// The renderer builds a shape's mask over every row of the clip, however
// small the shape: each is drawn cut to the box about its own pixels.
template <typename Draw>
void drawNear (juce::Graphics& g, juce::Rectangle<float> reach, Draw&& draw)
{
    juce::Graphics::ScopedSaveState cut (g);
    if (g.reduceClipRegion (reach.expanded (2.0f).getSmallestIntegerContainer()))
        draw();
}

// The nearest point of the segment s0 s1 to p, measured.
float distanceToSegment (juce::Point<float> p, juce::Point<float> s0, juce::Point<float> s1)
{
    const auto d = s1 - s0;
    const float lengthSquared = d.x * d.x + d.y * d.y;
    if (lengthSquared <= 0.0001f)
        return distance (p, s0);
    const float t = juce::jlimit (0.0f, 1.0f, ((p.x - s0.x) * d.x + (p.y - s0.y) * d.y) / lengthSquared);
    return distance (p, s0 + d * t);
}
} // namespace

//==============================================================================
juce::Point<float> CableOverlay::Curve::at (float t) const
{
    const float u = 1.0f - t;
    return a * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + b * (t * t * t);
}

CableOverlay::Curve CableOverlay::curveIn (juce::Point<float> a, juce::Point<float> b, float height)
{
    const float bottom = juce::jmax (a.y, b.y);
    const float room = height - 12.0f - bottom;
    float sag = juce::jmin (distance (a, b) * 0.16f + 26.0f, room);
    if (room < 8.0f)
        sag = 8.0f;

    Curve curve;
    curve.a = a;
    curve.b = b;
    curve.c1 = { a.x + 0.25f * (b.x - a.x), bottom + sag };
    curve.c2 = { a.x + 0.75f * (b.x - a.x), bottom + sag };
    return curve;
}

CableOverlay::Curve CableOverlay::curve (juce::Point<float> a, juce::Point<float> b) const
{
    return curveIn (a, b, (float) getHeight());
}

juce::Rectangle<int> CableOverlay::cableBox (juce::Point<float> a, juce::Point<float> b)
{
    const float sag = distance (a, b) * 0.16f + 26.0f;
    const float left = juce::jmin (a.x, b.x) - 14.0f;
    const float top = juce::jmin (a.y, b.y) - 14.0f;
    const float width = juce::jmax (0.0f, std::abs (a.x - b.x) + 28.0f);
    const float height = juce::jmax (0.0f, juce::jmax (a.y, b.y) + sag - juce::jmin (a.y, b.y) + 28.0f);
    return juce::Rectangle<float> (left, top, width, height).getSmallestIntegerContainer();
}

juce::Rectangle<int> CableOverlay::flowBox (juce::Point<float> a, juce::Point<float> b)
{
    // The waveform trace swings up to 14 px to either side of the curve;
    // strokes and their antialiasing add a few more.
    return cableBox (a, b).expanded (4);
}

std::vector<juce::Rectangle<int>> CableOverlay::curveStrips (const Curve& c, juce::Rectangle<int> box,
                                                             const std::vector<juce::Range<float>>& spans)
{
    // Pieces of about 48 px along the control polygon, which is at least as
    // long as the curve. A piece's curve strays from its chord by at most an
    // eighth of the largest second derivative times the square of its share
    // of t; the trace reaches 14 px beyond the curve, its stroke and
    // antialiasing a little more.
    const float polygon = c.a.getDistanceFrom (c.c1) + c.c1.getDistanceFrom (c.c2) + c.c2.getDistanceFrom (c.b);
    const int pieces = juce::jlimit (1, 24, (int) std::ceil (polygon / 48.0f));
    const float dt = 1.0f / (float) pieces;
    const float bend = 6.0f
                     * juce::jmax ((c.a - c.c1 * 2.0f + c.c2).getDistanceFromOrigin(),
                                   (c.c1 - c.c2 * 2.0f + c.b).getDistanceFromOrigin());
    const float margin = 17.0f + bend * dt * dt / 8.0f;

    std::vector<juce::Rectangle<int>> strips;
    auto from = c.at (0.0f);
    for (int k = 0; k < pieces; ++k)
    {
        const float t0 = (float) k * dt, t1 = (float) (k + 1) * dt;
        const auto to = c.at (juce::jmin (t1, 1.0f));
        const bool wanted = spans.empty()
                         || std::any_of (spans.begin(), spans.end(),
                                         [&] (juce::Range<float> s) { return s.getStart() <= t1 && s.getEnd() >= t0; });
        if (wanted)
        {
            const auto strip =
                juce::Rectangle<float> (from, to).expanded (margin).getSmallestIntegerContainer().getIntersection (box);
            if (! strip.isEmpty())
                strips.push_back (strip);
        }
        from = to;
    }
    return strips;
}

bool CableOverlay::flowShows (const DrawnCable& d)
{
    if (d.pulse)
        return ! d.sparks.empty();
    const float level = juce::jmin (d.peak * (d.audio ? 0.25f : 0.1f), 1.0f);
    return level >= 0.02f;
}

bool CableOverlay::crosses (const ClipMeets& meets, size_t i, float pixelScale) const
{
    // The box first; then the strips along the curve, which hold the
    // cable, its shadow, its plugs and its flow display, where a box holds
    // mostly empty space.
    const auto& o = outlinesOf (pixelScale, i);
    if (! meets (o.flowReach))
        return false;
    for (const auto& strip : o.strips)
        if (meets (strip))
            return true;
    return false;
}

std::vector<bool> CableOverlay::shownIn (juce::Graphics& g, float pixelScale) const
{
    const ClipMeets meets (g);
    std::vector<bool> shown (drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        shown[i] = crosses (meets, i, pixelScale);
    return shown;
}

juce::Colour CableOverlay::cableColour (const Cable& cable)
{
    const int64_t mix = (int64_t) cable.srcModule * 31 + (int64_t) cable.srcPort * 7 + (int64_t) cable.dstModule * 13
                      + (int64_t) cable.dstPort;
    const auto n = (size_t) (((mix % 6) + 6) % 6);
    return colours::cables[n];
}

//==============================================================================
CableOverlay::CableOverlay()
{
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (true);
}

CableOverlay::~CableOverlay() = default;

void CableOverlay::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto p = e.position;

    // The plug of the cable drawn last wins where plugs overlap.
    const DrawnCable* plugHit = nullptr;
    bool sourceEnd = true;
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
    {
        const float d1 = distance (p, it->a), d2 = distance (p, it->b);
        if (d1 <= plugReach || d2 <= plugReach)
        {
            plugHit = &*it;
            sourceEnd = d1 <= d2;
            break;
        }
    }

    if (isPopupPress (e))
    {
        Cable found;
        if (plugHit != nullptr)
        {
            const auto cable = plugHit->cable;
            if (onRemoveCable)
                onRemoveCable (cable);
        }
        else if (findCable (p, found) && onRemoveCable)
        {
            onRemoveCable (found);
        }
        return;
    }

    if (plugHit != nullptr)
    {
        // The callbacks may rebuild `drawn`: the cable is copied first.
        const auto cable = plugHit->cable;
        hovered = cable;
        if ((e.mods.isShiftDown() || e.mods.isAltDown()) && onGrabNewCable)
            onGrabNewCable (cable, sourceEnd);
        else if (onGrabEnd)
            onGrabEnd (cable, sourceEnd);
        repaint();
        return;
    }

    Cable found;
    if (findCable (p, found))
    {
        hovered = found;
        if (onSelectCable)
            onSelectCable (found);
        repaint();
    }
}

void CableOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && onDragMove)
        onDragMove (e.getScreenPosition());
}

void CableOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (dragging && onDragEnd)
        onDragEnd (e.getScreenPosition());
}

bool CableOverlay::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (distance (p, it->a) <= plugReach || distance (p, it->b) <= plugReach)
            return true;
    Cable found;
    return findCable (p, found);
}

bool CableOverlay::keyPressed (const juce::KeyPress& key)
{
    const bool deleting = key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);
    if (! deleting || hovered.srcModule < 0)
        return false;
    if (onRemoveCable)
        onRemoveCable (hovered);
    return true;
}

bool CableOverlay::findCable (juce::Point<float> p, Cable& out) const
{
    float best = 9999.0f;
    const DrawnCable* found = nullptr;

    for (const auto& d : drawn)
    {
        // The box holds the whole curve with a margin wider than the reach:
        // a cable whose box misses the point cannot be the one found.
        if (! cableBox (d.a, d.b).toFloat().contains (p))
            continue;

        const auto path = cablePath (d.a, d.b);
        const float length = path.getLength();
        for (int i = 1; i <= findSegments + 1; ++i)
        {
            const auto s0 = path.getPointAlongPath (juce::jmin ((float) (i - 1) / (float) findSegments, 1.0f) * length);
            const auto s1 = path.getPointAlongPath (juce::jmin ((float) i / (float) findSegments, 1.0f) * length);
            const float dist = distanceToSegment (p, s0, s1);
            if (best > dist)
                found = &d;
            best = juce::jmin (best, dist);
        }
    }

    if (found == nullptr || best > cableReach)
        return false;
    out = found->cable;
    return true;
}

juce::Path CableOverlay::cablePath (juce::Point<float> a, juce::Point<float> b) const
{
    const auto c = curve (a, b);
    juce::Path path;
    path.startNewSubPath (c.a);
    path.cubicTo (c.c1, c.c2, c.b);
    return path;
}

void CableOverlay::strokeCable (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Colour colour,
                                float width, float drop) const
{
    g.setColour (colour);
    g.strokePath (cablePath (a, b), roundStroke (width), juce::AffineTransform::translation (0.0f, drop));
}

void CableOverlay::drawCable (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Colour colour,
                              float alpha) const
{
    const auto path = cablePath (a, b);
    g.setColour (colour.darker (0.5f).withAlpha (alpha));
    g.strokePath (path, roundStroke (5.6f));
    g.setColour (colour.withAlpha (alpha));
    g.strokePath (path, roundStroke (4.0f));
    g.setColour (colour.brighter (0.6f).withAlpha (0.8f * alpha));
    g.strokePath (path, roundStroke (1.4f), juce::AffineTransform::translation (-0.5f, -1.1f));

    drawPlug (g, a, colour, alpha);
    drawPlug (g, b, colour, alpha);
}

void CableOverlay::drawPlug (juce::Graphics& g, juce::Point<float> p, juce::Colour colour, float alpha)
{
    const juce::Rectangle<float> body (p.x - 8.0f, p.y - 8.0f, 16.0f, 16.0f);

    // A plug is small: its shapes are cut only to the pieces of the area
    // repainted that lie about it.
    juce::Graphics::ScopedSaveState saved (g);
    if (! g.reduceClipRegion (body.expanded (2.0f, 4.0f).getSmallestIntegerContainer()))
        return;

    g.setColour (juce::Colours::black.withAlpha (0.3f * alpha));
    g.fillEllipse (body.translated (0.0f, 1.6f));

    g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f).withAlpha (alpha), p.x - 3.0f, p.y - 4.0f,
                                             colour.darker (0.4f).withAlpha (alpha), p.x + 4.0f, p.y + 5.0f, true));
    g.fillEllipse (body);

    g.setColour (colour.darker (0.65f).withAlpha (alpha));
    g.drawEllipse (body, 1.3f);

    g.setColour (plugHole.withAlpha (alpha));
    g.fillEllipse (p.x - 2.7f, p.y - 2.7f, 5.4f, 5.4f);

    g.setColour (juce::Colours::white.withAlpha (0.55f * alpha));
    g.fillEllipse (p.x - 4.6f, p.y - 5.2f, 2.8f, 2.1f);
}

//==============================================================================
const CableOverlay::Outlines& CableOverlay::outlinesOf (float pixelScale, size_t i) const
{
    if (outlines.size() != drawn.size())
        outlines.resize (drawn.size());
    auto& o = outlines[i];
    const auto& d = drawn[i];
    // As strokePath makes them: as fine as the display's pixel scale asks.
    if (o.a == d.a && o.b == d.b && o.height == (float) getHeight() && o.pixelScale == pixelScale)
        return o;

    const auto stroke = [&] (juce::Path& out, const juce::Path& path, float width, juce::AffineTransform t)
    {
        out.clear();
        roundStroke (width).createStrokedPath (out, path, t, pixelScale);
    };
    const auto path = cablePath (d.a, d.b);
    stroke (o.shadow, path, 6.5f, juce::AffineTransform::translation (0.0f, 3.0f));
    stroke (o.rim, path, 5.6f, {});
    stroke (o.body, path, 4.0f, {});
    stroke (o.shine, path, 1.4f, juce::AffineTransform::translation (-0.5f, -1.1f));
    const auto c = curve (d.a, d.b);
    stroke (o.glow, curvePoints (c, 0.0f, 1.0f, flowSegments), 3.6f, {});
    o.glowFill.forget();
    o.sparks.clear();
    o.flowReach = flowBox (d.a, d.b);
    o.strips = curveStrips (c, o.flowReach);
    o.traceBase.clear();
    const int points = (int) d.wave.size();
    for (int j = 0; j < points; ++j)
    {
        const float t = (float) j / (float) (points - 1);
        const auto here = c.at (t);
        const auto ahead = c.at (juce::jmin (t + 0.02f, 1.0f)) - here;
        const float len = juce::jmax (std::hypot (ahead.x, ahead.y), 0.001f);
        o.traceBase.push_back ({ here, { -ahead.y / len, ahead.x / len } });
    }
    o.a = d.a;
    o.b = d.b;
    o.height = (float) getHeight();
    o.pixelScale = pixelScale;
    return o;
}

const CableOverlay::Outlines::Spark& CableOverlay::sparkAt (const Outlines& o, const Curve& c, float s,
                                                            float pixelScale) const
{
    // The places are few (a spark's steps from each of the starts a tick
    // can give), but they are held only while the cable lies as it is.
    constexpr size_t mostPlaces = 256;
    if (auto found = o.sparks.find (s); found != o.sparks.end())
        return found->second;
    if (o.sparks.size() >= mostPlaces)
        o.sparks.clear();

    // As strokePath and fillEllipse make them.
    auto& spark = o.sparks[s];
    const auto along = curvePoints (c, s - 0.05f, s + 0.05f, 6);
    roundStroke (8.2f).createStrokedPath (spark.wide, along, {}, pixelScale);
    roundStroke (4.6f).createStrokedPath (spark.core, along, {}, pixelScale);
    const auto p = c.at (juce::jlimit (0.0f, 1.0f, s));
    spark.dot.addEllipse (p.x - 2.2f, p.y - 2.2f, 4.4f, 4.4f);
    return spark;
}

void CableOverlay::drawDrawnCable (juce::Graphics& g, size_t i, float pixelScale) const
{
    // drawCable's strokes, from their outlines.
    const auto& d = drawn[i];
    const auto& o = outlinesOf (pixelScale, i);
    g.setColour (d.colour.darker (0.5f));
    g.fillPath (o.rim);
    g.setColour (d.colour);
    g.fillPath (o.body);
    g.setColour (d.colour.brighter (0.6f).withAlpha (0.8f));
    g.fillPath (o.shine);
    drawPlug (g, d.a, d.colour, 1.0f);
    drawPlug (g, d.b, d.colour, 1.0f);
}

void CableOverlay::drawLyingCables (juce::Graphics& g, const std::vector<bool>& shown, float pixelScale) const
{
    // Each cable cut to its own box: the renderer builds a shape's mask over
    // every row of the clip, which is often many small pieces (lamps all
    // over the case); within the box only the pieces near the cable remain.
    const auto within = [&g, this] (size_t i, auto&& draw)
    {
        juce::Graphics::ScopedSaveState saved (g);
        if (g.reduceClipRegion (cableBox (drawn[i].a, drawn[i].b)))
            draw();
    };
    for (size_t i = 0; i < drawn.size(); ++i)
        if (shown[i])
            within (i,
                    [&]
                    {
                        g.setColour (juce::Colours::black.withAlpha (0.26f));
                        g.fillPath (outlinesOf (pixelScale, i).shadow);
                    });
    for (size_t i = 0; i < drawn.size(); ++i)
        if (shown[i])
            within (i, [&] { drawDrawnCable (g, i, pixelScale); });
}

CableOverlay::Still CableOverlay::stillNow (float scale, juce::Point<float> offset) const
{
    Still now;
    now.cables.reserve (drawn.size());
    for (const auto& d : drawn)
        now.cables.push_back ({ d.a, d.b, d.colour });
    now.size = getLocalBounds();
    now.scale = scale;
    now.offset = offset;
    return now;
}

bool CableOverlay::beginStill (float scale)
{
    const auto size = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer().expanded (2);
    if ((double) size.getRight() * (double) size.getBottom() > PixelCache::largestPicture)
    {
        stillPicture = {};
        return false;
    }
    if (! stillPicture.isValid() || stillPicture.getWidth() != size.getRight()
        || stillPicture.getHeight() != size.getBottom())
        stillPicture = juce::Image (juce::Image::ARGB, size.getRight(), size.getBottom(), true);
    stillValid.clear();
    tilesAcross = (stillPicture.getWidth() + stillTile - 1) / stillTile;
    tileInk.assign ((size_t) (tilesAcross * ((stillPicture.getHeight() + stillTile - 1) / stillTile)), 0);
    return true;
}

void CableOverlay::drawStill (const juce::RectangleList<int>& area, float scale, juce::Point<float> offset)
{
    for (const auto& r : area)
        stillPicture.clear (r);
    {
        juce::Graphics pg (stillPicture);
        // Cut to the area in the picture's own pixels, before the scale:
        // what is already drawn beside it is not drawn over again.
        if (! pg.reduceClipRegion (area))
            return;
        pg.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        const float pixelScale = pg.getInternalContext().getPhysicalPixelScaleFactor();
        std::vector<bool> shown (drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            shown[i] = pg.clipRegionIntersects (cableBox (drawn[i].a, drawn[i].b));
        drawLyingCables (pg, shown, pixelScale);
    }
    stillValid.add (area);
    if (stillValid.containsRectangle (stillPicture.getBounds()))
        stillValid = stillPicture.getBounds();

    // Which tiles hold ink, for every tile the area touched.
    const juce::Image::BitmapData pixels (stillPicture, juce::Image::BitmapData::readOnly);
    const auto bounds = area.getBounds();
    for (int ty = bounds.getY() / stillTile; ty * stillTile < bounds.getBottom(); ++ty)
        for (int tx = bounds.getX() / stillTile; tx * stillTile < bounds.getRight(); ++tx)
        {
            const auto t = juce::Rectangle<int> (tx * stillTile, ty * stillTile, stillTile, stillTile)
                               .getIntersection (stillPicture.getBounds());
            if (! area.intersects (t))
                continue;
            bool ink = false;
            for (int y = t.getY(); y < t.getBottom() && ! ink; ++y)
            {
                const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y)) + t.getX();
                for (int x = 0; x < t.getWidth(); ++x)
                    if (line[x].getAlpha() != 0)
                    {
                        ink = true;
                        break;
                    }
            }
            tileInk[(size_t) (ty * tilesAcross + tx)] = ink ? 1 : 0;
        }
}

// Whether the picture shows the cables as they lie now, begun anew if not.
bool CableOverlay::stillPictureReady (float scale, juce::Point<float> offset)
{
    auto now = stillNow (scale, offset);
    if (now == pictured)
        return true;
    if (! beginStill (scale))
    {
        pictured = {};
        return false;
    }
    pictured = std::move (now);
    ++stillPicturesDrawn;
    return true;
}

// Marks the tiles of the picture that the area repainted meets, within
// reached (span, in tiles): each piece of the clip where the clip has
// pieces, else the whole span.
void CableOverlay::markTilesShown (juce::Graphics& g, juce::Rectangle<int> reached, juce::Rectangle<int> span,
                                   float scale, juce::Point<float> offset)
{
    tileShown.assign (tileInk.size(), 0);
    if (clipPieces (g, piecesShown))
    {
        for (const auto& piece : piecesShown)
        {
            const auto p =
                (piece.toFloat() * scale + offset).getSmallestIntegerContainer().expanded (1).getIntersection (reached);
            if (p.isEmpty())
                continue;
            for (int ty = p.getY() / stillTile; ty * stillTile < p.getBottom(); ++ty)
                std::fill_n (tileShown.begin() + ty * tilesAcross + p.getX() / stillTile,
                             (p.getRight() + stillTile - 1) / stillTile - p.getX() / stillTile, (juce::uint8) 1);
        }
    }
    else
    {
        for (int ty = span.getY(); ty < span.getBottom(); ++ty)
            std::fill_n (tileShown.begin() + ty * tilesAcross + span.getX(), span.getWidth(), (juce::uint8) 1);
    }
}

bool CableOverlay::copyStill (juce::Graphics& g, const std::vector<bool>& shown)
{
    float scale = 0.0f;
    juce::Point<float> offset;
    if (! PixelCache::pixelGrid (g, *this, scale, offset))
        return false;
    if (! stillPictureReady (scale, offset))
        return false;

    if (std::none_of (shown.begin(), shown.end(), [] (bool b) { return b; }))
        return true;
    const auto reached = (g.getClipBounds().toFloat() * scale + offset)
                             .getSmallestIntegerContainer()
                             .expanded (1)
                             .getIntersection (stillPicture.getBounds());
    if (reached.isEmpty())
        return true;

    // The picture is drawn where a paint first needs it.
    juce::RectangleList<int> missing (reached);
    missing.subtract (stillValid);
    if (! missing.isEmpty())
        drawStill (missing, scale, offset);

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setColour (juce::Colours::black);

    // Straight onto the renderer's image, only tiles that hold ink, piece by
    // piece of the area repainted.
    if (blendTilesOnto (g, stillPicture, reached, juce::AffineTransform::translation (-offset).scaled (1.0f / scale),
                        stillTile, [this] (int tx, int ty) { return tileInk[(size_t) (ty * tilesAcross + tx)] != 0; }))
        return true;

    // Else through the renderer, run by run.
    blendStillByRuns (g, reached, scale, offset);
    return true;
}

void CableOverlay::blendStillByRuns (juce::Graphics& g, juce::Rectangle<int> reached, float scale,
                                     juce::Point<float> offset)
{
    const ClipMeets meets (g);
    const auto copy = [&] (juce::Rectangle<int> run)
    {
        const auto part = run.getIntersection (reached);
        if (part.isEmpty() || ! meets (((part.toFloat() - offset) / scale).getSmallestIntegerContainer()))
            return;
        blendOnto (g, stillPicture, part,
                   juce::AffineTransform::translation (part.getPosition().toFloat() - offset).scaled (1.0f / scale));
    };

    // Only tiles that hold ink, and where the area repainted is a few lamps
    // far apart, only those it meets: such tiles side by side make one run,
    // and a run under one of the same width makes it taller.
    const int left = reached.getX() / stillTile, right = (reached.getRight() + stillTile - 1) / stillTile;
    const int top = reached.getY() / stillTile, bottom = (reached.getBottom() + stillTile - 1) / stillTile;
    markTilesShown (g, reached, { left, top, right - left, bottom - top }, scale, offset);
    const auto wanted = [this] (int tx, int ty)
    {
        const auto t = (size_t) (ty * tilesAcross + tx);
        return tileInk[t] != 0 && tileShown[t] != 0;
    };
    std::vector<juce::Rectangle<int>> open, next;
    for (int ty = top; ty < bottom; ++ty)
    {
        next.clear();
        size_t k = 0;
        for (int tx = left; tx < right; ++tx)
        {
            if (! wanted (tx, ty))
                continue;
            int end = tx + 1;
            while (end < right && wanted (end, ty))
                ++end;
            auto run = juce::Rectangle<int> (tx * stillTile, ty * stillTile, (end - tx) * stillTile, stillTile);
            tx = end;
            for (; k < open.size() && open[k].getX() < run.getX(); ++k)
                copy (open[k]);
            if (k < open.size() && open[k].getX() == run.getX() && open[k].getWidth() == run.getWidth())
                run = open[k++].withBottom (run.getBottom());
            next.push_back (run);
        }
        for (; k < open.size(); ++k)
            copy (open[k]);
        std::swap (open, next);
    }
    for (const auto& run : open)
        copy (run);
}

void CableOverlay::paint (juce::Graphics& g)
{
    // Most repaints cover a lamp or a strip of one cable: a cable whose box
    // misses every part of the area repainted leaves no pixel there.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto shown = shownIn (g, pixelScale);

    if (! copyStill (g, shown))
        drawLyingCables (g, shown, pixelScale);
    paintPicked (g, shown);
    if (flowOn && ! flowLeftOut)
        paintFlow (g, shown);
    if (dragging)
        paintCableDrag (g);
    texts.draw (g);
}

// The picked cable's highlight, cut to its box as the cables are.
void CableOverlay::paintPicked (juce::Graphics& g, const std::vector<bool>& shown) const
{
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const auto& d = drawn[i];
        if (d.cable != hovered)
            continue;
        if (! shown[i])
            return;
        juce::Graphics::ScopedSaveState saved (g);
        if (g.reduceClipRegion (cableBox (d.a, d.b)))
        {
            g.setColour (colours::accent.withAlpha (0.95f));
            g.strokePath (cablePath (d.a, d.b), roundStroke (8.0f));
            drawCable (g, d.a, d.b, d.colour, 1.0f);
        }
        return;
    }
}

// The cable being dragged, with the marks on the jacks it may land on.
void CableOverlay::paintCableDrag (juce::Graphics& g) const
{
    for (const auto& mark : targets)
    {
        const float r = mark.suggested ? 15.0f : 11.0f;
        const auto c = mark.valid ? colours::accent : overlayTexts::invalidRed;
        const juce::Rectangle<float> circle (mark.position.x - r, mark.position.y - r, 2.0f * r, 2.0f * r);
        g.setColour (c.withAlpha (mark.suggested ? 0.24f : 0.12f));
        g.fillEllipse (circle);
        g.setColour (c.withAlpha (mark.suggested ? 0.95f : 0.55f));
        g.drawEllipse (circle, mark.suggested ? 2.4f : 1.4f);
    }

    strokeCable (g, dragFixed, dragLoose, juce::Colours::black.withAlpha (0.18f), 6.5f, 3.0f);
    drawCable (g, dragFixed, dragLoose, dragColour, 0.8f);
}

void CableOverlay::paintFlowOver (juce::Graphics& g)
{
    if (! flowOn)
        return;
    paintFlow (g, shownIn (g, g.getInternalContext().getPhysicalPixelScaleFactor()));
}

// An audio cable's waveform into trace: each point swung off the cable by
// the sample copied for it.
void CableOverlay::traceWave (const Outlines& o, const DrawnCable& d) const
{
    trace.clear();
    for (size_t j = 0; j < o.traceBase.size(); ++j)
    {
        const auto [here, normal] = o.traceBase[j];
        const float v = std::isfinite (d.wave[j]) ? d.wave[j] : 0.0f;
        const auto p = here + normal * juce::jlimit (-14.0f, 14.0f, v * 2.4f);
        if (j == 0)
            trace.startNewSubPath (p);
        else
            trace.lineTo (p);
    }
}

// A pulse cable's sparks where the display timer last put them.
void CableOverlay::paintSparks (juce::Graphics& g, const DrawnCable& d, const Outlines& o, const Curve& c,
                                float pixelScale) const
{
    const auto fill = [&] (const juce::Path& shape, KeptShape& kept)
    { drawNear (g, shape.getBounds(), [&] { kept.fill (g, shape); }); };
    for (const float s : d.sparks)
    {
        auto& spark = sparkAt (o, c, s, pixelScale);
        g.setColour (d.colour.withAlpha (0.95f));
        fill (spark.wide, spark.wideFill);
        g.setColour (d.colour.brighter (0.55f));
        fill (spark.core, spark.coreFill);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        fill (spark.dot, spark.dotFill);
    }
}

// The live signal on the cables, from the meter values the display timer
// copies into each drawn cable: a glow and the waveform on audio, travelling
// sparks on pulses, a glow as strong as the voltage on control cables.
void CableOverlay::paintFlow (juce::Graphics& g, const std::vector<bool>& shown) const
{
    const auto near = [&g] (juce::Rectangle<float> reach, auto&& draw) { drawNear (g, reach, draw); };
    // As strokePath strokes, into a path whose storage is kept.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto stroke = [&] (const juce::Path& path, const juce::PathStrokeType& type)
    {
        near (path.getBounds().expanded (type.getStrokeThickness() * 0.5f),
              [&]
              {
                  type.createStrokedPath (outline, path, {}, pixelScale);
                  fillPathAhead (g, outline);
              });
    };

    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const auto& d = drawn[i];
        if (! shown[i])
            continue;
        juce::Graphics::ScopedSaveState saved (g);
        if (! g.reduceClipRegion (flowBox (d.a, d.b)))
            continue;
        const auto c = curve (d.a, d.b);

        if (d.audio)
        {
            const float level = juce::jmin (d.peak * 0.25f, 1.0f);
            if (! (level >= 0.02f))
                continue;
            const auto k = colours::sigLow.interpolatedWith (colours::sigHigh, juce::jlimit (0.0f, 1.0f, d.wiggle));
            g.setColour (k.withAlpha (level * 0.4f + 0.1f));
            const auto& o = outlinesOf (pixelScale, i);
            near (o.glow.getBounds(), [&] { o.glowFill.fill (g, o.glow); });

            traceWave (o, d);
            // Bevelled corners: a waveform turns sharply at most of its
            // points, and a round corner on a line this thin is traced as
            // up to thirty tiny segments that change no more than a few
            // pixels' shade. A bevel lies within the round corner, so the
            // trace reaches no further from the cable than before.
            g.setColour (k.brighter (0.3f).withAlpha (level * 0.55f + 0.35f));
            stroke (trace, juce::PathStrokeType (1.6f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
        }
        else if (d.pulse)
        {
            paintSparks (g, d, outlinesOf (pixelScale, i), c, pixelScale);
        }
        else
        {
            const float level = juce::jmin (d.peak * 0.1f, 1.0f);
            if (! (level >= 0.02f))
                continue;
            g.setColour (d.colour.brighter (0.45f).withAlpha (level * 0.45f + 0.12f));
            stroke (curvePoints (c, 0.0f, 1.0f, flowSegments), roundStroke (level * 3.5f + 4.0f));
        }
    }
}

} // namespace velunk
