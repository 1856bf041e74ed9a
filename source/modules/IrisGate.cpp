#include "IrisGate.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange levelRange = parameterRange ("lpg", ".level");
} // namespace

IrisGate::IrisGate (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::lpg::inputs);
    addOutputs (ports::lpg::outputs);

    for (int c = 0; c < 4; ++c)
        levelParams[c] = params.getRawParameterValue (key + juce::String (c + 1) + ".level");
    for (int c = 0; c < 4; ++c)
        modeParams[c] = params.getRawParameterValue (key + juce::String (c + 1) + ".mode");

    for (auto& l : lamps)
        l.store (0.0f);
}

void IrisGate::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);

    coefficients.fastRise = dsp::smoothingCoefficient (0.0015, newSampleRate);
    coefficients.fastFall = dsp::smoothingCoefficient (0.045, newSampleRate);
    coefficients.slowRise = dsp::smoothingCoefficient (0.005, newSampleRate);
    coefficients.slowFall = dsp::smoothingCoefficient (0.18, newSampleRate);

    for (auto& ch : channels)
        ch = {};
    for (auto& l : lamps)
        l.store (0.0f);
}

void IrisGate::process (int numSamples)
{
    for (int c = 0; c < 4; ++c)
        processChannel (c, numSamples);
}

void IrisGate::processChannel (int c, int numSamples) noexcept
{
    auto& ch = channels[c];
    const int mode = dsp::readChoice (modeParams[c]);
    const float offset = dsp::readKnob (levelParams[c], levelRange) * 0.1f;

    const int n = juce::jmax (0, juce::jmin (numSamples, (int) outputs[(size_t) (ports::lpg::out::out1 + c)].buffer.size()));
    if (n < 1)
    {
        lamps[c].store (0.0f);
        return;
    }

    const float* in = inputs[(size_t) (ports::lpg::in::in1 + c)].buffer.data();
    const float* cv = inputs[(size_t) (ports::lpg::in::cv1 + c)].buffer.data();
    float* out = outputs[(size_t) (ports::lpg::out::out1 + c)].buffer.data();

    const auto sr = (float) sampleRate;
    const float maxCutoff = 0.45f * sr;
    const float piOverRate = juce::MathConstants<float>::pi / sr;
    const auto co = coefficients;

    float fast = ch.fast, slow = ch.slow, z1 = ch.z1, z2 = ch.z2;
    float b = 0.0f;
    float lastB = -1.0f, G = 0.0f, comboGain = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        const float target = dsp::clampSafe (cv[i] * 0.1f + offset, 0.0f, 1.0f);

        // The lamp lights fast; the cell darkens more slowly the darker it gets.
        if (target > fast)
            fast += (target - fast) * co.fastRise;
        else
            fast += (target - fast) * (1.7f * fast + 0.3f) * co.fastFall;

        if (fast > slow)
            slow += (fast - slow) * co.slowRise;
        else
            slow += (fast - slow) * (1.7f * slow + 0.3f) * co.slowFall;

        b = 0.65f * fast + 0.35f * slow;

        float x;
        if (mode == gateMode)
        {
            x = in[i] * b * b;
        }
        else
        {
            // A settled gate keeps the same opening for long stretches; its
            // filter coefficient and gain only change when the opening does.
            if (b != lastB)
            {
                const float fc = std::min (18.0f * std::exp2 (9.3f * b), maxCutoff);
                const float g = std::tan (piOverRate * fc);
                G = g / (1.0f + g);
                comboGain = mode == comboMode ? std::pow (b, 1.6f) : 1.0f;
                lastB = b;
            }

            const float u1 = (in[i] - z1) * G;
            const float lp1 = z1 + u1;
            z1 = lp1 + u1;

            const float u2 = (lp1 - z2) * G;
            const float lp2 = z2 + u2;
            z2 = lp2 + u2;

            x = lp2 * comboGain;
        }

        out[i] = 6.0f * std::tanh (x / 6.0f);
    }

    // A non-finite input must not leave the filter stuck for good.
    dsp::resetIfNotFinite (fast, 0.0f);
    dsp::resetIfNotFinite (slow, 0.0f);
    dsp::resetIfNotFinite (z1, 0.0f);
    dsp::resetIfNotFinite (z2, 0.0f);
    ch.fast = fast;
    ch.slow = slow;
    ch.z1 = z1;
    ch.z2 = z2;
    lamps[c].store (b);
}

} // namespace velunk
