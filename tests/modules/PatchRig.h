#pragma once

// A parameter tree built from the full layout, a module driven block by block
// with inputs filled per sample, and measures taken from the rendered output.

#include <processor/ModuleFrame.h>
#include <processor/ParameterLayout.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace velunk::patchrig
{

struct Host : juce::AudioProcessor
{
    Host() : tree (*this, nullptr, "PARAMS", velunk::createParameterLayout()) {}

    using juce::AudioProcessor::processBlock;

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

    // Sets a parameter to a plain value (clamped and snapped by its range).
    void set (const juce::String& id, float plainValue)
    {
        auto* p = tree.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    juce::AudioProcessorValueTreeState tree;
};

// Per-sample input signal: value at absolute sample index i.
using Signal = std::function<float (int64_t)>;

inline Signal sine (double hz, double amplitude, double sampleRate)
{
    return [=] (int64_t i) { return (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate)); };
}

inline Signal constant (float v)
{
    return [=] (int64_t) { return v; };
}

// Renders `total` samples in blocks of `block`; inputs listed in `feeds` as
// (port, signal) are filled before each block, the rest stay 0. Returns every
// output, concatenated.
inline std::vector<std::vector<float>> render (Module& m, int64_t total, int block,
                                               const std::vector<std::pair<int, Signal>>& feeds)
{
    std::vector<std::vector<float>> out (m.outputs.size());
    for (auto& o : out)
        o.reserve ((size_t) total);
    for (int64_t offset = 0; offset < total; offset += block)
    {
        const int n = (int) std::min<int64_t> (block, total - offset);
        for (auto& in : m.inputs)
            std::fill (in.buffer.begin(), in.buffer.end(), 0.0f);
        for (const auto& [port, signal] : feeds)
            for (int i = 0; i < n; ++i)
                m.inputs[(size_t) port].buffer[(size_t) i] = signal (offset + i);
        m.process (n);
        for (size_t p = 0; p < out.size(); ++p)
            out[p].insert (out[p].end(), m.outputs[p].buffer.begin(), m.outputs[p].buffer.begin() + n);
    }
    return out;
}

inline double peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    double p = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

inline double mean (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i];
    return to > from ? sum / (double) (to - from) : 0.0;
}

inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

// Amplitude of one frequency (Goertzel over a Hann window, scaled so that a
// sine of amplitude A at that frequency reads A).
inline double amplitudeAt (const std::vector<float>& x, size_t from, size_t to, double hz, double sampleRate)
{
    to = std::min (to, x.size());
    const size_t len = to - from;
    const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < len; ++i)
    {
        const double win = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) len);
        const double v = x[from + i] * win;
        re += v * std::cos (w * (double) i);
        im -= v * std::sin (w * (double) i);
        windowSum += win;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// Frequency from the mean spacing of rising zero crossings (interpolated).
inline double zeroCrossingFrequency (const std::vector<float>& x, size_t from, size_t to, double sampleRate)
{
    to = std::min (to, x.size());
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    return count > 0 ? sampleRate * count / (last - first) : 0.0;
}

} // namespace velunk::patchrig
