#pragma once

#include "processor/PluginProcessor.h"

#include <utility>
#include <vector>

// Watches the first Flight Computer and glides the patch towards the program
// slot it selects. Runs at 30 Hz for the processor's whole life, with or
// without an editor, on the message thread only.
//
// A slot holds a reference: "f:" and a factory patch index, "l:" and the full
// path of a library patch file, or nothing (a patch is picked at random on the
// slot's next visit and its reference kept). Only float knobs glide; the rest
// of the target patch (cables, case, loops, switches, choices) arrives at once
// with the load, and every Flight Computer keeps its own settings.
class VelunkProcessor::Morpher : public juce::Timer
{
public:
    explicit Morpher (VelunkProcessor& owner);
    ~Morpher() override;

    void timerCallback() override;

    // Loads the patch of a slot (0 … 7, clamped) and starts gliding towards it.
    void begin (int slot);

    // The factory index a non-library reference names: the integer after its
    // first two characters, clamped to 0 … numFactory − 1.
    static int factoryIndexOf (const juce::String& ref, int numFactory);

    static constexpr double tickSeconds = 1.0 / 30.0;

    VelunkProcessor* processor = nullptr;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> from;
    std::vector<std::pair<juce::RangedAudioParameter*, float>> to;
    double elapsed = 0.0;
    double duration = 0.0;
    int lastSeen = 0;
    int pickCounter = 0;
    bool running = false;

    // Ticks until the knobs a finished glide moved are told once more (see
    // timerCallback); 0 when nothing is owed.
    int retellIn = 0;
    static constexpr int retellTicks = 30;

private:
    juce::String pickReference (int slot, int numFactory);
    void retellMovedKnobs();
    // Loads the slot's patch by its reference; false when a library file is
    // gone (the slot then forgets it).
    bool loadReference (int slot, const juce::String& ref, int numFactory);
    double morphSeconds() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Morpher)
};
