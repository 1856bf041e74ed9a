#pragma once

// Additions to the shared module fixture for modules with several outputs and
// for spectra: per-sample input signals, a render that keeps every output,
// and a windowed single-frequency measure that stays exact between bins.

#include "ModuleFixture.h"

#include <functional>

namespace velunk::patchrig
{

using Host = velunk::test::ParameterHost;
using velunk::test::allFinite;
using velunk::test::peak;
using velunk::test::rms;
using velunk::test::zeroCrossingFrequency;

// Per-sample input signal: value at absolute sample index i.
using Signal = std::function<float (int64_t)>;

inline Signal sine (double hz, double amplitude, double sampleRate)
{
    return [=] (int64_t i)
    { return (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate)); };
}

inline Signal constant (float v)
{
    return [=] (int64_t) { return v; };
}

// Renders `total` samples in blocks of `block`; inputs listed in `feeds` as
// (port, signal) are filled before each block, the rest stay 0. Returns every
// output, joined.
inline std::vector<std::vector<float>> render (Module& m, int64_t total, int block,
                                               const std::vector<std::pair<int, Signal>>& feeds)
{
    return velunk::test::renderOutputs (m, total, block,
                                        [&] (int64_t offset, int n)
                                        {
                                            velunk::test::clearInputs (m);
                                            for (const auto& [port, signal] : feeds)
                                                for (int i = 0; i < n; ++i)
                                                    m.inputs[(size_t) port].buffer[(size_t) i] = signal (offset + i);
                                        });
}

inline double mean (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i];
    return to > from ? sum / (double) (to - from) : 0.0;
}

// Amplitude of one frequency over a Hann window, scaled so that a sine of
// amplitude A at that frequency reads A wherever it falls between bins.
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
    return windowSum > 0.0 ? 2.0 * std::sqrt (re * re + im * im) / windowSum : 0.0;
}

} // namespace velunk::patchrig
