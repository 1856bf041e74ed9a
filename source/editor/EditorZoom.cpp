#include "editor/PluginEditor.h"

#include "editor/CaseGeometry.h"
#include "frame/StateKeys.h"

#include <cmath>
#include <vector>

// Zoom and full screen: the whole case surface is drawn at one factor, kept
// in the patch state; the editor takes the zoomed size, as far as the screen
// has room for it and the window around it.

namespace zoomRule = velunk::zoomRule;

namespace
{
constexpr int maxEditorWidth = 7680;
constexpr int maxEditorHeight = 4320;

struct Frame
{
    int width = zoomRule::fallbackFrameWidth;
    int height = zoomRule::fallbackFrameHeight;
};

// The room the window takes around the editor: the window system's frame,
// and whatever the top-level window holds besides the editor. On Linux the
// window draws its title bar and borders inside itself, so they are counted
// here; before the editor sits in a window on screen nothing is known and
// the fallback stands in.
Frame windowFrame (const juce::Component& editor)
{
    auto* top = editor.getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;
    if (peer == nullptr)
        return {};

    Frame frame;
    if (const auto border = peer->getFrameSizeIfPresent())
    {
        frame.width = border->getLeftAndRight();
        frame.height = border->getTopAndBottom();
    }
    else if (top != &editor)
    {
        frame.width = frame.height = 0;
    }

    if (top != &editor)
    {
        const auto inTop = top->getLocalArea (&editor, editor.getLocalBounds());
        frame.width += juce::jmax (0, top->getWidth() - inTop.getWidth());
        frame.height += juce::jmax (0, top->getHeight() - inTop.getHeight());
    }
    return frame;
}

const juce::Displays::Display* mainDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
}

// After the editor changed its size, the window that holds it is moved back
// onto the main display where it passes an edge (a fitted window must never
// leave the screen).
void keepWindowOnScreen (juce::Component& editor)
{
    auto* top = editor.getTopLevelComponent();
    if (top == nullptr || top == &editor || ! top->isOnDesktop())
        return;
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (top); window != nullptr && window->isFullScreen())
        return;
    const auto* display = mainDisplay();
    if (display == nullptr)
        return;

    juce::BorderSize<int> border;
    if (auto* peer = top->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            border = *frame;

    const auto area = border.subtractedFrom (display->userArea);
    const auto bounds = top->getBounds();
    const auto onScreen = bounds.constrainedWithin (area);
    if (onScreen != bounds)
        top->setBounds (onScreen);
}
} // namespace

void VelunkEditor::setZoom (double z)
{
    processor.parameters.state.setProperty (velunk::stateKeys::zoom, zoomRule::clamp (z), nullptr);
    applyZoom();
}

double VelunkEditor::fitZoom() const
{
    const auto* display = mainDisplay();
    if (display == nullptr)
        return 1.0;
    const auto frame = windowFrame (*this);
    return zoomRule::fit (display->userArea, frame.width, frame.height, designW, designH);
}

void VelunkEditor::applyZoom()
{
    zoom = zoomRule::read (processor.parameters.state);

    content.setTransform (juce::AffineTransform::scale ((float) zoom));
    content.setTopLeftPosition (0, 0);

    const int w = (int) std::lround (designW * zoom);
    const int h = (int) std::lround (designH * zoom);
    zoomHolder.setSize (w, h);

    int width = w, height = h;
    if (const auto* display = mainDisplay())
    {
        const auto frame = windowFrame (*this);
        width = juce::jlimit (1, w, display->userArea.getWidth() - frame.width);
        height = juce::jlimit (1, h, display->userArea.getHeight() - frame.height);
    }

    // Setting the limits re-attaches the corner resizer, so only a change is written.
    const int minW = juce::jmin (width, 320), minH = juce::jmin (height, 200);
    auto* limits = getConstrainer();
    if (limits == nullptr || limits->getMinimumWidth() != minW || limits->getMinimumHeight() != minH
        || limits->getMaximumWidth() != maxEditorWidth || limits->getMaximumHeight() != maxEditorHeight)
    {
        setResizeLimits (minW, minH, maxEditorWidth, maxEditorHeight);
        limits = getConstrainer();
    }
    if (limits != nullptr)
        limits->setFixedAspectRatio (0.0);

    // A full-screen window keeps the screen: the editor fills it and the
    // viewport shows the case at the new zoom.
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    const bool fullScreen = window != nullptr && window->isFullScreen();
    if (fullScreen || (getWidth() == width && getHeight() == height))
    {
        resized();
        return;
    }
    setSize (width, height);
    keepWindowOnScreen (*this);
}

void VelunkEditor::keepFirstWindowOnScreen()
{
    if (firstWindowTicksLeft <= 0 || ! isShowing())
        return;
    --firstWindowTicksLeft;

    auto* top = getTopLevelComponent();
    if (top == this)
        return;
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (top); window != nullptr && window->isFullScreen())
        return;
    // Nothing to ask the window system while the window is inside the screen.
    const auto* display = mainDisplay();
    if (display == nullptr || display->userArea.contains (top->getBounds()))
        return;

    const double fitted = juce::jmin (fitZoom(), 1.0);
    if (zoomFittedOnOpen && std::abs (fitted - zoom) > 1.0e-9)
        setZoom (fitted);
    else
        applyZoom();
    keepWindowOnScreen (*this);
}

void VelunkEditor::setFullScreen (bool on)
{
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    if (window == nullptr)
        return;
    firstWindowTicksLeft = 0;

    window->setFullScreen (on);

    if (on)
    {
        zoomBeforeFullScreen = zoom;
        // The window takes the screen only once the window system has done
        // it; the fit waits for that, and for nothing once the editor is gone
        // or the window has left full screen again.
        juce::Component::SafePointer<VelunkEditor> editor (this);
        juce::Timer::callAfterDelay (60, [editor]
        {
            if (editor == nullptr)
                return;
            auto* w = dynamic_cast<juce::ResizableWindow*> (editor->getTopLevelComponent());
            if (w != nullptr && w->isFullScreen())
                editor->setZoom (editor->fitZoom());
        });
    }
    else if (zoomBeforeFullScreen > 0.0)
    {
        setZoom (zoomBeforeFullScreen);
        zoomBeforeFullScreen = 0.0;
    }

    resized();
}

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
        g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom (
            (int) std::ceil (covers.getX()), (int) std::ceil (covers.getY()),
            (int) std::floor (covers.getRight()), (int) std::floor (covers.getBottom())));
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
        velunk::PixelCache::copyOnto (g, picture, scale, offset);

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
        const auto holder = (editor.zoomHolder.getLocalBounds().toFloat() * madeScale + madeOffset).getSmallestIntegerContainer();
        return (area.toFloat() * madeScale + madeOffset).getSmallestIntegerContainer().expanded (1)
            .getIntersection (holder).getIntersection (picture.getBounds());
    }

    VelunkEditor& editor;
    juce::Image picture;
    float madeScale = 0.0f;
    juce::Point<float> madeOffset;
    juce::uint64 madeLook = 0;
    juce::RectangleList<int> stale;   // picture pixels that may not show the holder as it is
};

void VelunkEditor::keepCaseAsPicture()
{
    zoomHolder.setCachedComponentImage (new CasePicture (*this));
}

void VelunkEditor::resized()
{
    viewport.setBounds (getLocalBounds());
    if (noticeLine != nullptr)
        noticeLine->setBounds (getLocalBounds().removeFromBottom (velunk::NoticeLine::height));
}
