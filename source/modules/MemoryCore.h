#pragma once

#include "frame/ModuleFrame.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace velunk
{

// Pitch-and-gate loop recorder. It records the edges of its gate input with the
// pitch present at each edge, plays them back on a loop of 1 to 16 bars, can
// overdub, is reset by a clock and pulses at every loop start. The take is part
// of the patch and travels as text through encode/decode.
class MemoryCore : public Module
{
public:
    struct Ev
    {
        int32_t pos = 0;    // samples from the loop start
        float pitch = 0.0f; // volts at the edge
        bool gate = false;  // true for a gate-on edge
    };

    // Recording stops adding edges once the take holds this many.
    static constexpr size_t maxRecordedEvents = 4096;
    // A loaded take keeps at most this many events; the rest of the text is ignored.
    static constexpr size_t maxDecodedEvents = 65536;

    MemoryCore (juce::AudioProcessorValueTreeState& params, const juce::String& key);

    void prepare (double newSampleRate, int blockSize) override;
    void process (int numSamples) override;

    // The take as text: "pos:pitch:flag," per event in recorded order.
    juce::String encode() const;
    // Replaces the take from such text; malformed pieces are skipped, never refused.
    void decode (const juce::String& text);
    // Empties the take (CLEAR, a random patch, clearing the system, a new take).
    void clearTake();

    // Copy of the take in recorded order, for the state writer and tests.
    std::vector<Ev> takeSnapshot() const;

    std::atomic<double> hostBpm { 0.0 };
    std::atomic<float> transportPhase { 0.0f };
    std::atomic<int> noteCount { 0 };
    std::atomic<bool> recording { false };

private:
    std::vector<Ev> events; // recorded order, which the text keeps
    // Guards events, playOrder, gateOnCount, takeGeneration and the cursor.
    mutable juce::SpinLock lock;
    std::vector<Ev> playOrder; // the same events sorted stably by position
    int32_t gateOnCount = 0;
    // Bumped (under the lock) whenever the take is emptied or replaced, and read
    // without it by the audio thread to learn that its cursor has gone stale.
    std::atomic<uint32_t> takeGeneration { 0 };

public:
    int32_t position = 0;
    int32_t gatePulse = 0;
    int32_t barPulse = 0;
    int32_t pulseLength = 240;
    bool lastGate = false;
    bool lastClock = false;
    bool lastRec = false;
    bool playGate = false;
    float heldPitch = 0.0f;

private:
    const std::atomic<float>* barsParam = nullptr;
    const std::atomic<float>* tempoParam = nullptr;
    const std::atomic<float>* recParam = nullptr;
    const std::atomic<float>* playParam = nullptr;
    const std::atomic<float>* overdubParam = nullptr;
    const std::atomic<float>* quantParam = nullptr;

    // Playback cursor into playOrder, owned by the audio thread and used under
    // the lock: the first entry whose position is not below cursorPos
    // (cursorPos < 0 means "search again"). nextDuePos is that entry's position,
    // so samples with nothing due can skip the lock altogether.
    size_t cursor = 0;
    int32_t cursorPos = -1;
    int32_t nextDuePos = -1;
    uint32_t seenGeneration = 0;

    // The block's settings, read once.
    struct Transport
    {
        int32_t loopLength = 1; // samples
        int32_t quantum = 0;    // samples of the recording grid, 0 for none
        bool rec = false;
        bool play = false;
        bool overdub = false;
    };
    Transport readTransport() const noexcept;
    // A new take (unless overdubbing) and a take replaced from outside.
    void followTake (const Transport& t) noexcept;
    void runSamples (int n, Transport t) noexcept;

    void syncWithTakeLocked() noexcept;
    void recordEdge (int32_t pos, float pitch, bool gate) noexcept;
    void playEventsAt (int32_t pos) noexcept;

    static void buildPlayOrder (const std::vector<Ev>& recorded, std::vector<Ev>& sorted);
};

} // namespace velunk
