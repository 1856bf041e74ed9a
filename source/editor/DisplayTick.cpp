#include "editor/DisplayTick.h"

#include "frame/StateKeys.h"
#include "look/Palette.h"
#include "presets/Presets.h"

#include <algorithm>
#include <cmath>

namespace velunk::display
{

juce::String patchTitle (const juce::ValueTree& state, int currentProgram)
{
    const auto name = state.getProperty (stateKeys::patchName).toString();
    if (name.isNotEmpty())
    {
        const auto idea = state.getProperty (stateKeys::patchIdea).toString();
        return idea.isEmpty() ? name : name + titleSeparator + idea;
    }

    const auto& factory = presets::factory();
    if (currentProgram >= 0 && currentProgram < (int) factory.size())
    {
        const auto& patch = factory[(size_t) currentProgram];
        return patch.name + titleSeparator + patch.category;
    }
    return {};
}

void advanceSparks (std::vector<float>& sparks, int& lastPulseCount, int pulseCount)
{
    // 64-bit: a counter that wrapped past the top must not look like a burst.
    const auto fresh = (int64_t) pulseCount - (int64_t) lastPulseCount;
    if (fresh > 0)
    {
        const auto starts = (int) std::min<int64_t> (fresh, newSparksPerTick);
        for (int k = 0; k < starts; ++k)
            if (sparks.size() < sparksPerCable)
                sparks.push_back (-sparkSpacing * (float) k);
    }
    lastPulseCount = pulseCount;

    for (auto& s : sparks)
        s += sparkStep;
    sparks.erase (std::remove_if (sparks.begin(), sparks.end(), [] (float s) { return s > sparkGone; }),
                  sparks.end());
}

namespace
{
// Stores a meter value; true when it differs from what was there. Two NaNs
// count as equal, so a broken meter cannot keep the display repainting.
bool update (float& field, float value)
{
    if (field == value || (std::isnan (field) && std::isnan (value)))
        return false;
    field = value;
    return true;
}
} // namespace

bool copyMeters (const PatchGraph& graph, CableOverlay::DrawnCable& cable)
{
    const int m = cable.index;
    if (m < 0 || m >= PatchGraph::meteredCables)
        return false;

    bool changed = update (cable.peak, graph.peak[m].load (std::memory_order_relaxed));

    if (cable.audio)
    {
        changed |= update (cable.wiggle, graph.wiggle[m].load (std::memory_order_relaxed));
        for (int k = 0; k < PatchGraph::wavePoints; ++k)
            changed |= update (cable.wave[(size_t) k], graph.wave[m][k].load (std::memory_order_relaxed));
    }
    else if (cable.pulse)
    {
        // Sparks that exist move on every tick.
        changed |= ! cable.sparks.empty();
        advanceSparks (cable.sparks, cable.lastPulseCount, graph.trigCount[m].load (std::memory_order_relaxed));
        changed |= ! cable.sparks.empty();
    }
    return changed;
}

juce::Rectangle<int> flowArea (juce::Point<float> a, juce::Point<float> b)
{
    return CableOverlay::flowBox (a, b);
}

std::vector<juce::Rectangle<int>> flowStrips (const CableOverlay::Curve& c, juce::Rectangle<int> box,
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
    const float bend = 6.0f * juce::jmax ((c.a - c.c1 * 2.0f + c.c2).getDistanceFromOrigin(),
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
            const auto strip = juce::Rectangle<float> (from, to).expanded (margin).getSmallestIntegerContainer()
                                   .getIntersection (box);
            if (! strip.isEmpty())
                strips.push_back (strip);
        }
        from = to;
    }
    return strips;
}

void stepAurora()
{
    gAuroraPhase = std::fmod (gAuroraPhase + 1.0f / 720.0f, 1.0f);

    const auto h = std::fmod (0.36f + 0.22f * std::sin (juce::MathConstants<float>::twoPi * gAuroraPhase), 1.0f);
    const auto h2 = std::fmod (h + 0.14f, 1.0f);
    const auto hsv = [] (float hue, float saturation, float brightness)
    {
        return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f);
    };

    colours::knobBlue = hsv (h, 0.55f, 0.78f);
    colours::accent = hsv (h2, 0.7f, 0.9f);
    colours::capBlue = hsv (h, 0.45f, 0.7f);
    colours::boxLine = hsv (h2, 0.18f, 0.8f);
    colours::jackOrange = hsv (std::fmod (h + 0.5f, 1.0f), 0.6f, 0.85f);
    colours::sigLow = hsv (h, 0.65f, 0.85f);
    colours::sigHigh = hsv (h2, 0.3f, 1.0f);
}

} // namespace velunk::display
