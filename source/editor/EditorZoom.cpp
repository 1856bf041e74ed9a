#include "editor/PluginEditor.h"

#include "frame/StateKeys.h"

#include <cmath>

// Zoom and full screen. The fit to the screen, the screen limits of the window
// and the refit after entering full screen are not built yet.

namespace
{
// A missing zoom reads as 1.
constexpr velunk::NumberOption zoomOption { velunk::stateKeys::zoom, 1.0f };
constexpr double minZoom = 0.25;
constexpr double maxZoom = 3.0;

double clampZoom (double z)
{
    return std::isfinite (z) ? juce::jlimit (minZoom, maxZoom, z) : 1.0;
}
} // namespace

void VelunkEditor::setZoom (double z)
{
    processor.parameters.state.setProperty (zoomOption.key, clampZoom (z), nullptr);
    applyZoom();
}

double VelunkEditor::fitZoom() const
{
    return 1.0;
}

void VelunkEditor::applyZoom()
{
    zoom = clampZoom (velunk::readOption (processor.parameters.state, zoomOption));

    content.setTransform (juce::AffineTransform::scale ((float) zoom));
    content.setTopLeftPosition (0, 0);

    const int w = (int) std::lround (designW * zoom);
    const int h = (int) std::lround (designH * zoom);
    zoomHolder.setSize (w, h);

    if (getWidth() == w && getHeight() == h)
        resized();
    else
        setSize (w, h);
}

void VelunkEditor::setFullScreen (bool on)
{
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    if (window == nullptr)
        return;
    window->setFullScreen (on);
    resized();
}

void VelunkEditor::resized()
{
    viewport.setBounds (getLocalBounds());
}
