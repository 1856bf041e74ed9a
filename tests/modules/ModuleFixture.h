#pragma once

// Shared rig for the sound-module tests: a parameter tree with the full
// layout, a module of any kind on it, inputs to feed and outputs to measure.

#include "../frame/ParameterHost.h"

#include <frame/ModuleFrame.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace velunk::test
{

// Builds a module of kind M on a parameter tree, whichever constructor the kind
// has: (tree, key), (tree) as The Bridge, or () as the Translator.
template <typename M>
std::unique_ptr<M> makeModule (juce::AudioProcessorValueTreeState& params, const juce::String& key)
{
    if constexpr (std::is_constructible_v<M, juce::AudioProcessorValueTreeState&, const juce::String&>)
        return std::make_unique<M> (params, key);
    else if constexpr (std::is_constructible_v<M, juce::AudioProcessorValueTreeState&>)
        return std::make_unique<M> (params);
    else
        return std::make_unique<M>();
}

// Every input back to silence, as the graph leaves an unpatched one.
inline void clearInputs (Module& m)
{
    for (auto& in : m.inputs)
        std::fill (in.buffer.begin(), in.buffer.end(), 0.0f);
}

// Renders `total` samples in blocks of `block` (at most the prepared size) and
// returns every output's samples joined, one vector per output. Before each
// block, feed(offset, n) writes the inputs it wants, given the absolute sample
// index of the block's start; inputs it leaves alone keep their last samples.
template <typename Feed>
std::vector<std::vector<float>> renderOutputs (Module& m, int64_t total, int block, Feed&& feed)
{
    std::vector<std::vector<float>> out (m.outputs.size());
    for (auto& o : out)
        o.reserve ((size_t) std::max<int64_t> (0, total));
    for (int64_t offset = 0; offset < total; offset += block)
    {
        const int n = (int) std::min<int64_t> (block, total - offset);
        feed (offset, n);
        m.process (n);
        for (size_t p = 0; p < out.size(); ++p)
            out[p].insert (out[p].end(), m.outputs[p].buffer.begin(), m.outputs[p].buffer.begin() + n);
    }
    return out;
}

// A module of kind M on its own parameter tree. Kinds that take no key (the
// Translator) or only the tree (The Bridge) are built accordingly.
template <typename M>
struct ModuleRig
{
    explicit ModuleRig (const juce::String& key = {}) : module (makeModule<M> (host.params, key)) {}

    void prepare (double sampleRate = 48000.0, int blockSize = 512) { module->prepare (sampleRate, blockSize); }

    std::vector<float>& in (int port)  { return module->inputs[(size_t) port].buffer; }
    std::vector<float>& out (int port) { return module->outputs[(size_t) port].buffer; }

    void fillInput (int port, float value) { std::fill (in (port).begin(), in (port).end(), value); }

    // Renders `samples` samples in blocks of the prepared size and returns one
    // output's samples joined; `feed` (if given) writes the inputs of each block
    // and gets the absolute sample index of the block's start.
    template <typename Feed>
    std::vector<float> render (int outputPort, int samples, Feed&& feed)
    {
        const int block = module->outputs.empty() ? (int) module->inputs.front().buffer.size()
                                                  : (int) module->outputs.front().buffer.size();
        auto outputs = renderOutputs (*module, samples, block,
                                      [&feed] (int64_t start, int n) { feed ((int) start, n); });
        return std::move (outputs[(size_t) outputPort]);
    }

    std::vector<float> render (int outputPort, int samples)
    {
        return render (outputPort, samples, [] (int, int) {});
    }

    ParameterHost host;
    std::unique_ptr<M> module;
};

// ---- measuring rendered sound ---------------------------------------------

inline float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = from; i < std::min (to, x.size()); ++i, ++count)
        sum += (double) x[i] * x[i];
    return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
}

// Magnitude of one frequency in a stretch of signal (amplitude of a sine at
// that frequency reads as about its amplitude).
inline double goertzel (const std::vector<float>& x, double frequency, double sampleRate,
                        size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    const double n = (double) (to - from);
    return n > 0 ? 2.0 * std::sqrt (std::max (0.0, power)) / n : 0.0;
}

// Frequency from the mean spacing of rising zero crossings (interpolated).
inline double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate,
                                     size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) (-x[i - 1]) / (double) (x[i] - x[i - 1]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? sampleRate * (double) (crossings - 1) / (last - first) : 0.0;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

} // namespace velunk::test
