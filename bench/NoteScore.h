#pragma once

// A score of evenly spaced notes, for the renders that play the whole
// processor from MIDI: note k starts at k × spacing seconds and lasts length
// seconds (less than the spacing), at the pitch and velocity the score gives
// it, on channel 1.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>

namespace velunk::bench
{

struct NoteScore
{
    double rate;
    double spacing;
    double length;
    int (*pitchAt) (int k);
    juce::uint8 (*velocityAt) (int k);

    // The sample at which a time in seconds falls.
    int64_t sampleAt (double seconds) const { return (int64_t) std::llround (seconds * rate); }

    // Adds the note-ons and note-offs that fall into [start, start + count).
    void addEvents (juce::MidiBuffer& midi, int64_t start, int count) const
    {
        const int64_t end = start + count;
        const auto first = (int) (start / sampleAt (spacing));
        for (int k = juce::jmax (0, first - 1);; ++k)
        {
            const auto on = sampleAt (k * spacing);
            if (on >= end)
                break;
            const auto off = sampleAt (k * spacing + length);
            if (on >= start)
                midi.addEvent (juce::MidiMessage::noteOn (1, pitchAt (k), velocityAt (k)), (int) (on - start));
            if (off >= start && off < end)
                midi.addEvent (juce::MidiMessage::noteOff (1, pitchAt (k)), (int) (off - start));
        }
    }

    // Plays seconds of the score through a prepared processor, in stereo
    // blocks of at most blockSize samples, and hands each block to
    // heard (buffer, n).
    template <typename Heard>
    void play (juce::AudioProcessor& processor, double seconds, int blockSize, Heard&& heard) const
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto total = sampleAt (seconds);
        for (int64_t done = 0; done < total; done += blockSize)
        {
            const auto n = (int) juce::jmin ((int64_t) blockSize, total - done);
            if (n != buffer.getNumSamples())
                buffer.setSize (2, n, false, false, true);

            midi.clear();
            addEvents (midi, done, n);
            processor.processBlock (buffer, midi);
            heard (buffer, n);
        }
    }
};

} // namespace velunk::bench
