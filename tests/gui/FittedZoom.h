#pragma once

// The zoom at which the editor's cost and pictures are measured: the case
// fitted to a 1920 x 1200 screen, as a first window opens it there.

#include <editor/CaseGeometry.h>
#include <editor/PluginEditor.h>

namespace velunk::rig
{
inline double fittedZoom (const VelunkEditor& editor)
{
    return zoomRule::fit ({ 0, 0, 1920, 1200 }, zoomRule::fallbackFrameWidth, zoomRule::fallbackFrameHeight,
                          editor.designW, editor.designH);
}
} // namespace velunk::rig
