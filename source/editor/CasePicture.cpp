#include "editor/PluginEditor.h"

#include "look/Palette.h"
#include "paint/PixelCache.h"
#include "paint/RendererAccess.h"

#include <cmath>
#include <vector>

// How the zoomed case reaches the window: its holder, which says it covers
// its bounds, and the picture the holder keeps of it.

// The framework leaves out what lies beneath a component only where an
// opaque child covers it untransformed, and the case is drawn through its
// zoom: without the holder every repaint would paint the window's and the
// editor's backgrounds beneath the whole case first, for nothing. So the
// holder says it covers its bounds. Where the case covers whole pixels that
// is so; along its right and bottom edges, where the zoomed case ends part
// of the way through a pixel, the holder paints what its ancestors would
// have painted there, as they would have, before the case draws over it.
VelunkEditor::CaseHolder::CaseHolder()
{
    setOpaque (true);
}

VelunkEditor::CaseHolder::~CaseHolder() = default;

void VelunkEditor::CaseHolder::paint (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState saved (g);
    for (auto* child : getChildren())
    {
        if (! child->isVisible() || ! child->isOpaque())
            continue;
        const auto covers = child->getBounds().toFloat().transformedBy (child->getTransform());
        g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covers.getX()),
                                                                       (int) std::ceil (covers.getY()),
                                                                       (int) std::floor (covers.getRight()),
                                                                       (int) std::floor (covers.getBottom())));
    }
    if (g.isClipEmpty())
        return;

    // The ancestors that leave the holder's bounds to it: up to the first
    // one drawn through a transform, whose own parent paints beneath it.
    std::vector<juce::Component*> beneath;
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        beneath.push_back (parent);
        if (parent->isTransformed())
            break;
    }
    for (auto it = beneath.rbegin(); it != beneath.rend(); ++it)
    {
        juce::Graphics::ScopedSaveState one (g);
        g.setOrigin (-(*it)->getLocalPoint (this, juce::Point<int>()));
        (*it)->paint (g);
    }
}

// What the holder shows, kept at the display's pixels, with every cable's
// flow left out: a tick that moves the flow copies the picture where the
// flow was and is, and draws the flow on top, where the window would paint
// the case, its panels and its cables beneath it anew. Any other repaint
// under the holder draws that part of the picture anew first. The flow is
// drawn on top through the same scale and cuts as the window draws the
// cable layer, so the pixels are the same; where something would be drawn
// over the flow (a drag's marks, a component above the cables), where
// pictures are not served, and where the case does not claim to cover its
// bounds (as while pictures are set aside), the holder is painted as before.
class VelunkEditor::CasePicture : public juce::CachedComponentImage
{
public:
    explicit CasePicture (VelunkEditor& e) : editor (e) {}

    void paint (juce::Graphics& g) override
    {
        auto& holder = editor.zoomHolder;
        auto& content = editor.content;
        auto& overlay = editor.overlay;
        float scale = 0.0f;
        juce::Point<float> offset;
        const int last = content.getNumChildComponents() - 1;
        const bool served = velunk::PixelCache::pixelGrid (g, holder, scale, offset) && overlay.flowDrawnLast()
                         && last >= 0 && content.getChildComponent (last) == &overlay && overlay.isVisible()
                         && content.isVisible() && content.isOpaque() && holder.getNumChildComponents() == 1;
        const int w = (int) std::ceil (offset.x + (float) holder.getWidth() * scale) + 1;
        const int h = (int) std::ceil (offset.y + (float) holder.getHeight() * scale) + 1;
        if (! served || (double) w * (double) h > velunk::PixelCache::largestPicture)
        {
            picture = {};
            holder.paintEntireComponent (g, false);
            return;
        }

        const auto look = velunk::paletteIdentity();
        const bool resized = ! picture.isValid() || picture.getWidth() != w || picture.getHeight() != h;
        if (resized || scale != madeScale || offset != madeOffset || look != madeLook)
        {
            if (resized)
                picture = juce::Image (juce::Image::RGB, w, h, true);
            madeScale = scale;
            madeOffset = offset;
            madeLook = look;
            stale = inPicture (editor.zoomHolder.getLocalBounds());
        }

        const auto shown = inPicture (g.getClipBounds());
        if (stale.intersectsRectangle (shown))
        {
            juce::RectangleList<int> missing (stale);
            missing.clipTo (shown);
            for (const auto& r : missing)
                editor.casePixelsDrawn += (juce::int64) r.getWidth() * r.getHeight();
            {
                juce::Graphics pg (picture);
                pg.reduceClipRegion (missing);
                pg.addTransform (juce::AffineTransform::scale (scale).translated (offset));
                overlay.flowLeftOut = true;
                holder.paintEntireComponent (pg, true);
                overlay.flowLeftOut = false;
            }
            stale.subtract (shown);
        }
        velunk::copyOnto (g, picture, scale, offset);

        // As the framework reaches the cable layer: through the case's
        // zoom, cut to the case, then to the layer.
        juce::Graphics::ScopedSaveState saved (g);
        if (content.isTransformed())
            g.addTransform (content.getTransform());
        if (! g.reduceClipRegion (content.getBounds()))
            return;
        g.setOrigin (content.getPosition());
        if (! g.reduceClipRegion (overlay.getBounds()))
            return;
        g.setOrigin (overlay.getPosition());
        overlay.paintFlowOver (g);
    }

    bool invalidateAll() override
    {
        stale = inPicture (editor.zoomHolder.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        if (picture.isValid() && ! editor.overlay.flowRepainting)
            stale.add (inPicture (area));
        return true;
    }

    void releaseResources() override
    {
        picture = {};
        stale.clear();
    }

private:
    // The picture's pixels an area of the holder reaches, within the
    // holder's own.
    juce::Rectangle<int> inPicture (juce::Rectangle<int> area) const
    {
        const auto holder =
            (editor.zoomHolder.getLocalBounds().toFloat() * madeScale + madeOffset).getSmallestIntegerContainer();
        return (area.toFloat() * madeScale + madeOffset)
            .getSmallestIntegerContainer()
            .expanded (1)
            .getIntersection (holder)
            .getIntersection (picture.getBounds());
    }

    VelunkEditor& editor;
    juce::Image picture;
    float madeScale = 0.0f;
    juce::Point<float> madeOffset;
    juce::uint64 madeLook = 0;
    juce::RectangleList<int> stale; // picture pixels that may not show the holder as it is
};

void VelunkEditor::keepCaseAsPicture()
{
    zoomHolder.setCachedComponentImage (new CasePicture (*this));
}
