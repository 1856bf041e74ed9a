// Filling a path with its rows asked for ahead gives g.fillPath's bytes.

#include <paint/FillAhead.h>
#include "ImageRows.h"
#include "paint/PaintWindows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using velunk::rig::byFillPath;
using velunk::rig::Clip;
using velunk::rig::Fill;
using velunk::rig::shapeFilled;
using velunk::rig::strokePieces;
using velunk::rig::strokeWindows;
using velunk::rig::Through;

// Filling a path and asking for its rows ahead gives g.fillPath's bytes:
// thin strokes as the flow display draws them (a waveform with sharp
// turns, a round glow), in translucent and opaque colours, through every
// kind of clip, on windows with and without alpha.
TEST (FillAhead, FillsTheBytesFillPathFills)
{
    juce::Path wave;
    wave.startNewSubPath (8.0f, 90.0f);
    for (int k = 1; k < 64; ++k)
        wave.lineTo (8.0f + 5.9f * (float) k, 90.0f + 14.0f * std::sin ((float) k * 2.3f) + (float) k * 0.8f);
    juce::Path trace, glow;
    juce::PathStrokeType (1.6f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt)
        .createStrokedPath (trace, wave, {}, 0.637158f);
    juce::PathStrokeType (7.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (glow, wave, {}, 0.637158f);

    const auto pieces = strokePieces();
    const Fill ahead = [] (juce::Graphics& g, const juce::Path& shape) { velunk::fillPathAhead (g, shape); };
    for (const auto* shape : { &trace, &glow })
        for (const auto& c : strokeWindows)
            for (const auto& colour : { juce::Colours::orange.withAlpha (0.3f), juce::Colours::white })
            {
                SCOPED_TRACE (c.name() + " " + colour.toString());
                const auto transform = juce::AffineTransform::scale (c.scale).translated (c.fraction);
                EXPECT_EQ (velunk::rig::rowsDiffering (
                               shapeFilled (c.window, c.clip, pieces, transform, colour, *shape, ahead),
                               shapeFilled (c.window, c.clip, pieces, transform, colour, *shape, byFillPath)),
                           0);
            }
}

} // namespace
