#pragma once

#include "paint/RendererAccess.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// Fills path on g as g.fillPath (path) does, to the byte; on the software
// renderer's 32-bit pixels in a solid colour, each row the shape blends on
// is asked for a little before it is drawn (a thin shape's rows are a
// window's row apart, and a repaint of much of the window leaves few of
// them in the nearer caches).
void fillPathAhead (juce::Graphics& g, const juce::Path& path);

// Fills a shape the renderer was given (its mask, taking it over) as the
// renderer fills it: cut to the clip, then filled, with rows asked for
// ahead where fillPathAhead would ask for them.
void fillShapeAhead (renderer::State& state, renderer::EdgeTableClip* shape);

} // namespace velunk
