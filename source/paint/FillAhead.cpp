#include "paint/FillAhead.h"

#include "paint/RowsAhead.h"

#include <algorithm>

namespace velunk
{

namespace
{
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

} // namespace

// As the renderer fills a shape it is given: cut to the clip, then filled.
void fillShapeAhead (renderer::State& state, renderer::EdgeTableClip* given)
{
    juce::ReferenceCountedObjectPtr<juce::RenderingHelpers::ClipRegions<renderer::State>::Base> shape (given);
    if (! state.fillType.isColour() || state.image.getFormat() != juce::Image::ARGB)
    {
        state.fillShape (shape, false);
        return;
    }
    shape = state.clip->applyClipTo (shape);
    if (shape == nullptr)
        return;

    const auto colour = state.fillType.colour.getPixelARGB();
    auto* masked = dynamic_cast<renderer::EdgeTableClip*> (shape.get());
    juce::Image::BitmapData data (state.image, juce::Image::BitmapData::readWrite);
    if (masked == nullptr || data.pixelStride != (int) sizeof (juce::PixelARGB))
    {
        shape->fillAllWithColour (state, colour, false);
        return;
    }
    SolidFillAhead fill { data, colour };
    masked->edgeTable.iterate (fill);
}

void fillPathAhead (juce::Graphics& g, const juce::Path& path)
{
    // As the renderer fills a path: a mask over the clip's bounds.
    if (const auto fill = renderer::pathFill (g, path))
        fillShapeAhead (*fill->state, new renderer::EdgeTableClip (fill->clipBounds, path, fill->transform));
}

} // namespace velunk
