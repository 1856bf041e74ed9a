#include "Prism.h"

#include "frame/Ports.h"
#include "modules/FloatMath.h"
#include "modules/ModuleDsp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange freqRange = parameterRange ("flt", ".freq");
const ParameterRange qRange = parameterRange ("flt", ".q");
const ParameterRange levelRange = parameterRange ("flt", ".lev");
const ParameterRange morphRange = parameterRange ("flt", ".morph");

// The block is worked in chunks of at most this many samples (a multiple of
// four), each pass over a chunk in a loop of its own.
constexpr int chunkSize = 128;
} // namespace

Prism::Prism (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::flt::inputs);
    addOutputs (ports::flt::outputs);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        auto& ch = channels[(size_t) c];
        ch.freq = params.getRawParameterValue (prefix + ".freq");
        ch.q = params.getRawParameterValue (prefix + ".q");
        ch.lev = params.getRawParameterValue (prefix + ".lev");
        ch.morph = params.getRawParameterValue (prefix + ".morph");
    }
}

void Prism::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    for (int c = 0; c < numChannels; ++c)
    {
        channels[(size_t) c].ic1eq = 0.0f;
        channels[(size_t) c].ic2eq = 0.0f;
        lamps[c].store (0.0f);
    }
}

void Prism::process (int numSamples)
{
    render (numSamples);
}

namespace
{
namespace fast = dsp::fast;

// The filter's coefficients for g = tan (π cutoff / rate), with the damping k.
template <typename G>
std::array<G, 3> coefficientsAt (G g, float k) noexcept
{
    const auto a1 = 1.0f / (1.0f + g * (g + k));
    const auto a2 = g * a1;
    return { a1, a2, g * a2 };
}

// The rows of the filter's coefficients, one entry for each sample of a chunk.
struct Coefficients
{
    float* a1;
    float* a2;
    float* a3;

    // The same for every sample: the cutoff input's first volts.
    void hold (float volts, float cutoff, float k, float piOverRate, float maxCutoff) const noexcept
    {
        const float f = dsp::clampSafe (std::exp2 (volts / dsp::voltsPerOctave) * cutoff, 20.0f, maxCutoff);
        const auto a = coefficientsAt (std::tan (piOverRate * f), k);
        std::fill_n (a1, chunkSize, a[0]);
        std::fill_n (a2, chunkSize, a[1]);
        std::fill_n (a3, chunkSize, a[2]);
    }

    // Moved by the cutoff input at audio rate, eight at a time, 1.2 V per
    // octave, NaN falling to the 20 Hz floor.
    void follow (const float* cv, int count, float cutoff, float k, float piOverRate, float maxCutoff) const noexcept
    {
        for (int i = 0; i < count; i += fast::lanes)
        {
            float volts[fast::lanes] {};
            std::copy_n (cv + i, juce::jmin (fast::lanes, count - i), volts);
            const auto f = fast::exp2 (fast::load (volts) / dsp::voltsPerOctave) * cutoff;
            // NaN fails the first test and lands on the floor.
            const auto floored = fast::select (f > 20.0f, f, fast::broadcast (20.0f));
            const auto bounded = fast::select (floored < maxCutoff, floored, fast::broadcast (maxCutoff));
            const auto a = coefficientsAt (fast::tan (piOverRate * bounded), k);
            fast::store (a1 + i, a[0]);
            fast::store (a2 + i, a[1]);
            fast::store (a3 + i, a[2]);
        }
    }
};

// The state-variable filter over a chunk, one sample at a time, its output
// morphed from low-pass through band-pass to high-pass and scaled into s.
void filterChunk (Prism::Channel& ch, const Coefficients& c, const float* in, float* s, int count, float k, float m,
                  float level) noexcept
{
    float ic1eq = ch.ic1eq, ic2eq = ch.ic2eq;
    for (int i = 0; i < count; ++i)
    {
        const float x = in[i] * 0.2f;
        const float d = x - ic2eq;
        const float band = c.a1[i] * ic1eq + c.a2[i] * d;
        const float low = ic2eq + c.a2[i] * ic1eq + c.a3[i] * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        const float high = x - k * band - low;

        const float shaped = m < 5.0f ? low + (band - low) * (m * 0.2f) : band + (high - band) * ((m - 5.0f) * 0.2f);
        s[i] = shaped * level * 1.4f;
    }
    ch.ic1eq = ic1eq;
    ch.ic2eq = ic2eq;
}

// The soft clip into the output and the lamp's peak in every lane, eight at a
// time.
void clipChunk (float* s, float* y, int count, fast::Floats& peaks) noexcept
{
    fast::apply (s, s, count, [] (auto v) { return fast::tanh (v); });
    std::fill (s + count, s + juce::jmin (chunkSize, count + fast::lanes), 0.0f);
    for (int i = 0; i < count; i += fast::lanes)
    {
        const auto v = fast::load (s + i);
        const auto magnitude = fast::absOf (v);
        peaks = fast::select (peaks < magnitude, magnitude, peaks);
    }
    for (int i = 0; i < count; ++i)
        y[i] = s[i] * 5.0f;
}
} // namespace

void Prism::render (int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        renderChannel (c, numSamples);
}

void Prism::renderChannel (int c, int numSamples) noexcept
{
    const float sr = (float) sampleRate;
    const float maxCutoff = 0.45f * sr;
    const float piOverRate = juce::MathConstants<float>::pi / sr;
    auto& ch = channels[(size_t) c];

    const float cutoff = dsp::readKnob (ch.freq, freqRange);
    const float q = dsp::readKnob (ch.q, qRange);
    const float level = dsp::readKnob (ch.lev, levelRange) * 0.1f;
    const float m = dsp::readKnob (ch.morph, morphRange);

    const float k = 1.0f / (0.5f * std::exp2 (q * 0.1f * 4.0f));

    const auto& inPort = inputs[(size_t) (ports::flt::in::in1 + c)];
    const auto& cvPort = inputs[(size_t) (ports::flt::in::cv1 + c)];
    auto& out = outputs[(size_t) (ports::flt::out::out1 + c)].buffer;
    const int n = juce::jmax (0, juce::jmin (numSamples, (int) out.size()));
    if (n < 1)
    {
        lamps[c].store (0.0f);
        return;
    }

    float* y = out.data();

    // An empty filter with nothing coming in stays empty and silent.
    if (! inPort.patched && ch.ic1eq == 0.0f && ch.ic2eq == 0.0f)
    {
        std::fill_n (y, n, 0.0f);
        lamps[c].store (0.0f);
        return;
    }

    const float* in = inPort.buffer.data();
    const float* cv = cvPort.buffer.data();

    // With nothing at the cutoff input the coefficients hold for the block.
    float a1[chunkSize], a2[chunkSize], a3[chunkSize];
    const Coefficients coefficients { a1, a2, a3 };
    if (! cvPort.patched)
        coefficients.hold (cv[0], cutoff, k, piOverRate, maxCutoff);

    float s[chunkSize];
    fast::Floats peaks {};

    for (int start = 0; start < n; start += chunkSize)
    {
        const int count = juce::jmin (chunkSize, n - start);
        if (cvPort.patched)
            coefficients.follow (cv + start, count, cutoff, k, piOverRate, maxCutoff);
        filterChunk (ch, coefficients, in + start, s, count, k, m, level);
        clipChunk (s, y + start, count, peaks);
    }

    dsp::resetIfNotFinite (ch.ic1eq, 0.0f);
    dsp::resetIfNotFinite (ch.ic2eq, 0.0f);
    // The loudest of every lane: each lane saw every eighth sample.
    float peak = 0.0f;
    for (int lane = 0; lane < fast::lanes; ++lane)
        peak = juce::jmax (peak, peaks[lane]);
    lamps[c].store (juce::jmin (1.0f, peak * 1.6f));
}

} // namespace velunk
