#pragma once

#include "editor/CableOverlay.h"
#include "frame/PatchGraph.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The pieces of the editor's 30 Hz display tick that are plain logic: the
// patch title, the cable meters copied into the drawn cables with their
// travelling pulse sparks, and the drifting colours of the animated finish.
// The tick itself (VelunkEditor::timerCallback) decides what to repaint.
namespace velunk::display
{

// Between the patch name and its idea, or a factory patch and its category.
inline constexpr const char* titleSeparator = "   -   ";

// The patch-name button's title: the state's patch name, followed by its idea
// when there is one; without a name, the current factory program's name and
// category; empty when there is neither (the button then keeps its text).
juce::String patchTitle (const juce::ValueTree& state, int currentProgram);

// A pulse spark runs from the cable's source (0) past its destination in
// 14 ticks, about half a second.
inline constexpr float sparkStep = 2.0f / 27.0f;
inline constexpr float sparkGone = 1.02f;    // beyond this a spark is dropped
inline constexpr float sparkSpacing = 0.02f; // between sparks started in one tick
inline constexpr int newSparksPerTick = 4;
inline constexpr size_t sparksPerCable = 6;

// One tick of a pulse cable's sparks: pulses counted since lastPulseCount
// start new sparks at the source, spaced behind each other (at most
// newSparksPerTick, never more than sparksPerCable on the cable); then every
// spark moves on and those past the end go, the rest keeping their order.
void advanceSparks (std::vector<float>& sparks, int& lastPulseCount, int pulseCount);

// Copies the meter of the cable's list position into the drawn cable: the
// peak always, wiggle and waveform for audio, new sparks for pulses. Cables
// beyond the metered ones are left alone. True when anything the flow
// display draws from changed.
bool copyMeters (const PatchGraph& graph, CableOverlay::DrawnCable& cable);

// Holds everything the flow display may draw for a cable from a to b: the
// sagging curve with the waveform traced beside it and the sparks on it.
juce::Rectangle<int> flowArea (juce::Point<float> a, juce::Point<float> b);

// What a cable's flow display needs repainted, as boxes along its curve
// (each piece of the curve with the reach of the waveform trace around it),
// within `box`: the whole cable, or with `spans` only the pieces that meet
// one of those stretches of t (sparks before and after they moved).
std::vector<juce::Rectangle<int>> flowStrips (const CableOverlay::Curve& curve, juce::Rectangle<int> box,
                                              const std::vector<juce::Range<float>>& spans = {});

// One tick of the animated finish: advances gAuroraPhase by 1/720 (a cycle
// takes 24 seconds) and recolours the palette entries it drifts. The finish
// generation does not move, so cached plates stay.
void stepAurora();

} // namespace velunk::display
