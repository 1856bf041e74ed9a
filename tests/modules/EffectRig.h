/*
 * Gives module tests a stand-alone parameter tree and helpers to render and measure a module.
 * ParamRig builds an AudioProcessorValueTreeState on an idle RigProcessor, turning each ParamSpec
 * into a float parameter with a linear range. ParamRig::set writes plain values through the
 * parameter's normalisation, so anything reading the tree sees them. render drives a Module block
 * by block, zeroing its inputs before each fill and joining one output port into one vector. rms
 * and goertzel then measure a stretch of that vector.
 */
#pragma once

// A small parameter tree holding only the parameters a module under test
// reads, plus helpers to drive the module's inputs and render blocks.

#include <juce_audio_processors/juce_audio_processors.h>
#include <processor/ModuleFrame.h>

#include <memory>
#include <vector>

namespace velunk::test
{

// One float parameter; the id is also its display name, and the range has no skew or interval.
struct ParamSpec
{
    juce::String id;
    float minimum, maximum, defaultValue;
};

// Exists only so the value tree state has an AudioProcessor to attach to; every override is a
// no-op or a fixed answer.
class RigProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "rig"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct ParamRig
{
    // The tree is built against `processor`, so `processor` must stay declared before `tree`,
    // because members are constructed in declaration order; the null undo manager means changes
    // are not undoable.
    explicit ParamRig (const std::vector<ParamSpec>& specs)
        : tree (processor, nullptr, "PARAMS", makeLayout (specs))
    {
    }

    // Converts the plain value to 0..1 before setting it, so callers pass volts or counts as the
    // module reads them; an unknown id trips the assertion in debug builds and is ignored
    // otherwise.
    void set (const juce::String& id, float plainValue)
    {
        auto* p = tree.getParameter (id);
        jassert (p != nullptr);
        if (p != nullptr)
            p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // Reads the plain (denormalised) value the tree currently holds for `id`.
    float get (const juce::String& id) { return tree.getRawParameterValue (id)->load(); }

    // Every parameter gets version hint 1.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const std::vector<ParamSpec>& specs)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (const auto& s : specs)
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { s.id, 1 }, s.id,
                                                                     juce::NormalisableRange<float> (s.minimum, s.maximum),
                                                                     s.defaultValue));
        return layout;
    }

    RigProcessor processor;
    juce::AudioProcessorValueTreeState tree;
};

// Renders `total` samples in blocks of `block`, calling fill(input, offset, n)
// before each block and collecting output `port`.
template <typename Fill>
std::vector<float> render (Module& m, int total, int block, int port, Fill&& fill)
{
    std::vector<float> out;
    out.reserve ((size_t) total);
    // The last block is short when `total` is not a multiple of `block`: 1000 samples in blocks of
    // 300 render as 300, 300, 300, 100.
    for (int offset = 0; offset < total; offset += block)
    {
        const int n = juce::jmin (block, total - offset);
        // Clearing every input before `fill` means inputs the fill does not write read as 0 V for
        // that block.
        for (auto& in : m.inputs)
            std::fill (in.buffer.begin(), in.buffer.end(), 0.0f);
        fill (offset, n);
        m.process (n);
        // Only the first n samples of the port's buffer belong to this block.
        out.insert (out.end(), m.outputs[(size_t) port].buffer.begin(), m.outputs[(size_t) port].buffer.begin() + n);
    }
    return out;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    // Samples past the end of `x` are skipped, yet the divisor stays `to - from`; an empty range
    // divides by 1 and gives 0.
    for (size_t i = from; i < to && i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) juce::jmax<size_t> (1, to - from));
}

// Magnitude of one frequency in a signal (Goertzel), normalised to the
// amplitude of a sine at that frequency.
inline double goertzel (const std::vector<float>& x, size_t from, size_t to, double freq, double sampleRate)
{
    // w is the probe frequency in radians per sample, and c drives the two-term recurrence below.
    const double w = juce::MathConstants<double>::twoPi * freq / sampleRate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos (w);
    const double im = s2 * std::sin (w);
    // A sine of amplitude A at the probe frequency over N samples gives a magnitude near A·N/2, so
    // scaling by 2/N returns about A: a 5 V sine reads about 5.
    return 2.0 * std::sqrt (re * re + im * im) / (double) (to - from);
}

} // namespace velunk::test
