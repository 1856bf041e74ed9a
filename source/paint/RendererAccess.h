#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace velunk
{

// Pictures put straight onto the image the framework's software renderer
// draws on, to the very bytes the renderer would give them. They read what
// that renderer keeps to itself (its image, its clip and its transform, as
// the framework's 7.0.5 keeps them); through any other context, and where
// the clip or the placement is not one they serve, the renderer draws.

// The pieces of g's clip where it is a list of whole-pixel rectangles on the
// renderer's image, each as the smallest box in g's own coordinates that
// holds it. False for any other clip or renderer.
bool clipPieces (juce::Graphics& g, std::vector<juce::Rectangle<int>>& pieces);

// g.clipRegionIntersects for many areas in a row of one paint, with the
// same answers. Through a transform beyond a move the renderer answers from
// the bounds of its clip, which it works out anew on each call, over every
// piece of a clip in many pieces; here they are worked out once.
class ClipMeets
{
public:
    explicit ClipMeets (juce::Graphics& g);
    bool operator() (juce::Rectangle<int> area) const;

private:
    juce::Graphics& g;
    std::optional<juce::Rectangle<int>> bounds; // where the renderer answers from its bounds
};

// Copies an opaque picture made on a component's pixel grid (see
// PixelCache::pixelGrid) onto g, pixel for pixel, as g draws it at low
// resampling quality in black at `alpha`. True when its rows were copied
// straight onto the renderer's image (an opaque picture shown whole, a clip
// of whole-pixel rectangles); else the renderer drew it, to the same pixels.
bool copyOnto (juce::Graphics& g, const juce::Image& picture, float scale, juce::Point<float> offset,
               float alpha = 1.0f);

// Draws the `part` of a picture with alpha (premultiplied, ARGB) onto g
// through `placed`, which puts the part's corner where it goes, as
// g.drawImageTransformed (picture.getClippedImage (part), placed) draws it in
// an opaque colour: where the clip is whole-pixel rectangles and the part
// lands on whole pixels, its rows are blended straight onto the renderer's
// image with the framework's own blend, so the bytes are the same; else the
// renderer draws it. True when blended straight.
bool blendOnto (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> part,
                const juce::AffineTransform& placed);

// Blends the tiles of a picture with alpha that `inked` marks (square tiles
// of `tile` pixels, by column and row), within `within` (picture pixels),
// onto g through `placed`, which puts the picture's corner where it goes, as
// blendOnto blends each: one piece of g's clip at a time, so that a clip of
// many small pieces costs what its pieces cover. False, with nothing drawn,
// where blendOnto would leave the picture to the renderer.
bool blendTilesOnto (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> within,
                     const juce::AffineTransform& placed, int tile, const std::function<bool (int, int)>& inked);

// What the paint code reads of the software renderer, for its own fills.
namespace renderer
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleListClip = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;
using EdgeTableClip = juce::RenderingHelpers::ClipRegions<State>::EdgeTableRegion;

// The state of the software renderer g draws through; null for any other
// context.
State* stateOf (juce::Graphics& g);

// Where the renderer puts an image it draws through `placed` (after its own
// transform) at the resampling quality `drawnAt`: the image's corner on the
// renderer's image, where the renderer copies it pixel for pixel. Nothing
// where it resamples it instead: through anything more than a move, or,
// unless drawn at low quality, a move that lands between pixels.
std::optional<juce::Point<int>> wholePixelCorner (const State& state, const juce::AffineTransform& placed,
                                                  juce::Graphics::ResamplingQuality drawnAt);

// A path as the renderer would fill it: the transform it goes through and
// its box on the renderer's image, which meets the clip's bounds.
struct PathFill
{
    State* state = nullptr;
    juce::AffineTransform transform;
    juce::Rectangle<int> box;
    juce::Rectangle<int> clipBounds;
};

// Where g draws through the software renderer and the path shows, the path
// as the renderer would fill it. Else nothing: through another context the
// path has been filled by g.fillPath, and where nothing of it shows (an
// empty clip or path, a box the clip misses) there is nothing to fill.
std::optional<PathFill> pathFill (juce::Graphics& g, const juce::Path& path);
} // namespace renderer

} // namespace velunk
