#include "Prism.h"

#include "frame/Ports.h"
#include "modules/ModuleDsp.h"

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
    const float sr = (float) sampleRate;
    const float maxCutoff = 0.45f * sr;
    const float piOverRate = juce::MathConstants<float>::pi / sr;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& ch = channels[(size_t) c];

        const float cutoff = dsp::readKnob (ch.freq, freqRange);
        const float q = dsp::readKnob (ch.q, qRange);
        const float level = dsp::readKnob (ch.lev, levelRange) * 0.1f;
        const float m = dsp::readKnob (ch.morph, morphRange);

        const float k = 1.0f / (0.5f * std::exp2 (q * 0.1f * 4.0f));

        auto& out = outputs[(size_t) (ports::flt::out::out1 + c)].buffer;
        const int n = juce::jmax (0, juce::jmin (numSamples, (int) out.size()));
        if (n < 1)
        {
            lamps[c].store (0.0f);
            continue;
        }

        const float* in = inputs[(size_t) (ports::flt::in::in1 + c)].buffer.data();
        const float* cv = inputs[(size_t) (ports::flt::in::cv1 + c)].buffer.data();
        float* y = out.data();
        float peak = 0.0f;

        // The coefficients follow the cutoff input at audio rate; a steady
        // input (the usual case, or none) reuses them.
        float lastCv = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        bool fresh = false;

        for (int i = 0; i < n; ++i)
        {
            if (! fresh || cv[i] != lastCv)
            {
                // 1.2 V per octave; NaN on the input falls to the 20 Hz floor.
                const float f = dsp::clampSafe (std::exp2 (cv[i] / dsp::voltsPerOctave) * cutoff, 20.0f, maxCutoff);
                const float g = std::tan (piOverRate * f);
                a1 = 1.0f / (1.0f + g * (g + k));
                a2 = g * a1;
                a3 = g * a2;
                lastCv = cv[i];
                fresh = true;
            }

            const float x = in[i] * 0.2f;
            const float d = x - ch.ic2eq;
            const float band = a1 * ch.ic1eq + a2 * d;
            const float low = ch.ic2eq + a2 * ch.ic1eq + a3 * d;
            ch.ic1eq = 2.0f * band - ch.ic1eq;
            ch.ic2eq = 2.0f * low - ch.ic2eq;
            const float high = x - k * band - low;

            const float shaped = m < 5.0f ? low + (band - low) * (m * 0.2f)
                                          : band + (high - band) * ((m - 5.0f) * 0.2f);

            const float s = std::tanh (shaped * level * 1.4f);
            y[i] = s * 5.0f;
            peak = juce::jmax (peak, std::abs (s));
        }

        dsp::resetIfNotFinite (ch.ic1eq, 0.0f);
        dsp::resetIfNotFinite (ch.ic2eq, 0.0f);
        lamps[c].store (juce::jmin (1.0f, peak * 1.6f));
    }
}

} // namespace velunk
