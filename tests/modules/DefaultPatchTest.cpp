// The default patch as a player meets it: a fresh processor, MIDI in, stereo
// out. MIDI pitch drives the oscillator, the gate drives an envelope that opens
// a low-pass gate, and the gate's output reaches The Bridge dry and through
// the reverb.

#include "SoundMeasures.h"

#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
using velunk::test::fundamental;
using velunk::test::peak;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Player
{
    Player()
    {
        processor = std::make_unique<VelunkProcessor>();
        processor->prepareToPlay (rate, blockSize);
    }

    // Renders `blocks` blocks, the messages going with the first one, and
    // appends both output channels.
    void play (int blocks, std::initializer_list<juce::MidiMessage> messages = {})
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);

        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            processor->processBlock (buffer, midi);
            midi.clear();
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        }
    }

    std::unique_ptr<VelunkProcessor> processor;
    std::vector<float> left, right;
};

TEST (DefaultPatch, SilentWithoutMidi)
{
    Player p;
    p.play (20);
    EXPECT_LT (peak (p.left), 1e-6f);
    EXPECT_LT (peak (p.right), 1e-6f);
}

struct NoteCase
{
    int note;
    double hz;
};

class DefaultPatchNote : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P (DefaultPatchNote, HeldNoteSoundsItsPitchOnBothChannels)
{
    const auto c = GetParam();
    Player p;
    p.play (48, { juce::MidiMessage::noteOn (1, c.note, (juce::uint8) 100) }); // 0.512 s

    // Measured from 0.3 s on, once the gate and the reverb have settled in.
    const size_t from = (size_t) (0.3 * rate), to = p.left.size();
    for (const auto* channel : { &p.left, &p.right })
    {
        EXPECT_GT (peak (*channel), 0.05f);
        EXPECT_NEAR (fundamental (*channel, rate, from, to), c.hz, c.hz * 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P (Notes, DefaultPatchNote, ::testing::Values (NoteCase { 69, 440.0 }, NoteCase { 57, 220.0 }));

TEST (DefaultPatch, VelocityZeroNoteOnRendersLikeANoteOff)
{
    Player released, zeroVelocity;
    released.play (10, { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) });
    zeroVelocity.play (10, { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) });

    released.play (20, { juce::MidiMessage::noteOff (1, 64) });
    zeroVelocity.play (20, { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0) });

    ASSERT_GT (peak (released.left), 0.05f);
    EXPECT_EQ (released.left, zeroVelocity.left);
    EXPECT_EQ (released.right, zeroVelocity.right);

    // And the release did end the note: the tail dies away.
    const std::vector<float> lastBlock (released.left.end() - blockSize, released.left.end());
    EXPECT_LT (peak (lastBlock), 0.5f * peak (released.left));
}
} // namespace
