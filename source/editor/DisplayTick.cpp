/*
 * Keeps the patch display moving on each tick. copyMeters copies a cable's meter values from the
 * PatchGraph atomics into its DrawnCable and reports whether anything changed, which tells the
 * caller whether a repaint is needed. For pulse cables it also calls advanceSparks, which starts
 * sparks for new pulses and moves them along. patchTitle builds the title from stored state, and
 * the flow helpers forward to CableOverlay's geometry. stepAurora cycles the shared palette
 * colours a small step per call.
 */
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

    // Without a stored name, the title falls back to the factory preset at the program index; an
    // index out of range, such as -1, gives an empty title.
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
        // New sparks start staggered, each sparkSpacing further back than the one before. If the
        // counter went backwards, fresh is negative, so no spark starts, but the count is still
        // taken up below.
        const auto starts = (int) std::min<int64_t> (fresh, newSparksPerTick);
        for (int k = 0; k < starts; ++k)
            if (sparks.size() < sparksPerCable)
                sparks.push_back (-sparkSpacing * (float) k);
    }
    lastPulseCount = pulseCount;

    for (auto& s : sparks)
        s += sparkStep;
    // Every spark advances by the same step, and one past sparkGone is dropped, so sparks leave in
    // the order they came.
    sparks.erase (std::remove_if (sparks.begin(), sparks.end(), [] (float s) { return s > sparkGone; }), sparks.end());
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
    // Cables past the metered ones have no meter slots, so they stay as they are and report no
    // change.
    if (m < 0 || m >= PatchGraph::meteredCables)
        return false;

    // Relaxed loads read each value on its own, so one tick may mix values written at different
    // moments.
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
        // This second check also catches sparks that were only just started, where none existed
        // before.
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
    return CableOverlay::curveStrips (c, box, spans);
}

void stepAurora()
{
    // Each call moves the phase 1/720 of a cycle, so the colours repeat every 720 ticks.
    gAuroraPhase = std::fmod (gAuroraPhase + 1.0f / 720.0f, 1.0f);

    // The hue swings between 0.14 and 0.58, and the second hue stays 0.14 ahead of it.
    const auto h = std::fmod (0.36f + 0.22f * std::sin (juce::MathConstants<float>::twoPi * gAuroraPhase), 1.0f);
    const auto h2 = std::fmod (h + 0.14f, 1.0f);
    const auto hsv = [] (float hue, float saturation, float brightness)
    { return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f); };

    colours::knobBlue = hsv (h, 0.55f, 0.78f);
    colours::accent = hsv (h2, 0.7f, 0.9f);
    colours::capBlue = hsv (h, 0.45f, 0.7f);
    colours::boxLine = hsv (h2, 0.18f, 0.8f);
    // Adding 0.5 puts this colour's hue opposite the cycling hue on the colour wheel.
    colours::jackOrange = hsv (std::fmod (h + 0.5f, 1.0f), 0.6f, 0.85f);
    colours::sigLow = hsv (h, 0.65f, 0.85f);
    colours::sigHigh = hsv (h2, 0.3f, 1.0f);
}

} // namespace velunk::display
