#pragma once

// Measures of rendered sound: level, the magnitude of one frequency, pitch.
// They depend on nothing of the engine, so programs that only hear its output
// (a plug-in host) measure with them too.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velunk::test
{

// Of any run of samples: a rendered vector or a port's buffer.
template <typename Samples>
float peak (const Samples& x, size_t from = 0, size_t to = SIZE_MAX)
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
inline double goertzel (const std::vector<float>& x, double frequency, double sampleRate, size_t from = 0,
                        size_t to = SIZE_MAX)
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
inline double zeroCrossingFrequency (const std::vector<float>& x, double sampleRate, size_t from = 0,
                                     size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) (-x[i - 1]) / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? sampleRate * (double) (crossings - 1) / (last - first) : 0.0;
}

// The largest difference between two renders, sample for sample: 0 when
// they are the same to the bit, infinite when their lengths differ.
inline float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float d = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        d = std::max (d, std::abs (a[i] - b[i]));
    return d;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

// Magnitude of one frequency over x[from, to) under a Hann window.
inline double windowedMagnitude (const std::vector<float>& x, double frequency, double sampleRate, size_t from,
                                 size_t to)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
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

// The fundamental of x[from, to): the lowest partial between 50 Hz and 2 kHz
// that reaches a fifth of the strongest one (a reverb may lift an upper partial
// above it), refined to 0.1 Hz.
inline double fundamental (const std::vector<float>& x, double sampleRate, size_t from, size_t to)
{
    std::vector<double> spectrum;
    for (double hz = 50.0; hz <= 2000.0; hz += 2.0)
        spectrum.push_back (windowedMagnitude (x, hz, sampleRate, from, to));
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
        if (const double m = windowedMagnitude (x, hz, sampleRate, from, to); m > best)
            best = m, bestHz = hz;
    return bestHz;
}

} // namespace velunk::test
