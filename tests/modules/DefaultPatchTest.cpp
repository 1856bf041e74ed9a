// The default patch as a player meets it: a fresh processor, MIDI in, stereo
// out. MIDI pitch drives the oscillator, the gate drives an envelope that opens
// a low-pass gate, and the gate's output reaches The Bridge dry and through
// the reverb.

#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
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

float peak (const std::vector<float>& x)
{
    float p = 0.0f;
    for (auto v : x)
        p = std::max (p, std::abs (v));
    return p;
}

// Magnitude of one frequency over x[from, to) under a Hann window.
double magnitude (const std::vector<float>& x, size_t from, size_t to, double hz)
{
    const double w = juce::MathConstants<double>::twoPi * hz / rate;
    const double c = 2.0 * std::cos (w);
    const double len = (double) (to - from);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) (i - from) / len);
        const double s0 = x[i] * hann + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
}

// The fundamental: the lowest partial between 50 Hz and 2 kHz that reaches a
// fifth of the strongest one (the reverb may lift an upper partial above it),
// refined to 0.1 Hz.
double fundamental (const std::vector<float>& x, size_t from, size_t to)
{
    std::vector<double> spectrum;
    for (double hz = 50.0; hz <= 2000.0; hz += 2.0)
        spectrum.push_back (magnitude (x, from, to, hz));
    const double strongest = *std::max_element (spectrum.begin(), spectrum.end());

    double coarse = 0.0;
    for (size_t k = 1; k + 1 < spectrum.size(); ++k)
        if (spectrum[k] >= 0.2 * strongest && spectrum[k] >= spectrum[k - 1] && spectrum[k] >= spectrum[k + 1])
        {
            coarse = 50.0 + 2.0 * (double) k;
            break;
        }

    double best = 0.0, bestHz = coarse;
    for (double hz = coarse - 3.0; hz <= coarse + 3.0; hz += 0.1)
        if (const double m = magnitude (x, from, to, hz); m > best)
            best = m, bestHz = hz;
    return bestHz;
}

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

class DefaultPatchNote : public ::testing::TestWithParam<NoteCase> {};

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
        EXPECT_NEAR (fundamental (*channel, from, to), c.hz, c.hz * 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P (Notes, DefaultPatchNote,
                          ::testing::Values (NoteCase { 69, 440.0 }, NoteCase { 57, 220.0 }));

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
