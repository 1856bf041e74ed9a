#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace velunk
{

// Patch-slot sequencer: steps through 2 to 8 slots in forward, ping-pong or
// random order, publishes the chosen slot with a change counter and pulses.
// The first one also follows MIDI program changes and drives the morpher.
class FlightComputer : public Module
{
public:
    enum Order : int
    {
        forward = 0,
        pingPong = 1,
        random = 2
    };

    FlightComputer (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    // The number of slots the ".slots" knob asks for, 2 … 8.
    int slotCount() const noexcept;

    // A program change on the audio thread: jumps to that slot (the last one
    // for any higher number), publishes it and pulses, as a step would.
    void requestSlot (int program) noexcept;

    // Slot is stored before the counter moves, so a reader that sees the
    // counter change also sees the new slot.
    std::atomic<int> changeCount { 0 };
    std::atomic<int> slot { 0 };
    std::atomic<int> currentSlot { 0 }; // written only by the morpher

    const std::atomic<float>* rateParam = nullptr;
    const std::atomic<float>* runParam = nullptr;
    const std::atomic<float>* orderParam = nullptr;
    const std::atomic<float>* slotsParam = nullptr;
    const std::atomic<float>* morphParam = nullptr;

    double phase = 0.0;
    int32_t pulseLeft = 0;
    int32_t pulseLength = 192;
    int32_t step = 0;
    int32_t direction = 1;
    bool lastAdv = false;
    uint64_t rng = 0x9E3779B97F4A7C15ull;

private:
    void stepOnce (int order, int32_t slots) noexcept;
};

} // namespace velunk
