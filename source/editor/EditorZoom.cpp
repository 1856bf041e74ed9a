#include "editor/PluginEditor.h"

#include "editor/CaseGeometry.h"
#include "frame/StateKeys.h"

#include <cmath>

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
        juce::Timer::callAfterDelay (60,
                                     [editor]
                                     {
                                         if (editor == nullptr)
                                             return;
                                         auto* w = dynamic_cast<juce::ResizableWindow*> (
                                             editor->getTopLevelComponent());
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

juce::Rectangle<int> VelunkEditor::visibleCaseArea() const
{
    const auto all = content.getLocalBounds();
    const auto view = viewport.getViewArea();
    if (view.isEmpty())
        return all;
    return content.getLocalArea (&zoomHolder, view).getIntersection (all);
}

velunk::OverlayTexts::Room VelunkEditor::overlayTextsRoom() const
{
    auto shown = visibleCaseArea().toFloat();
    if (noticeLine != nullptr && noticeLine->isVisible())
        shown.setBottom (
            juce::jmin (shown.getBottom(), content.getLocalPoint (noticeLine.get(), juce::Point<float>()).y));

    // Each text takes what the room leaves it in the overlay itself.
    const auto layer = overlay.getLocalBounds().toFloat();
    return { shown.isEmpty() ? layer : layer.getIntersection (shown), (float) (zoomRule::readableScale (zoom) / zoom) };
}

void VelunkEditor::resized()
{
    viewport.setBounds (getLocalBounds());
    if (noticeLine != nullptr)
        noticeLine->setBounds (getLocalBounds().removeFromBottom (noticeLine->heightFor (getWidth())));
}
