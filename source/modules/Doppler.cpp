/*
 * Shifts an input's frequency by a set amount. Each sample is split into a pair 90 degrees apart
 * by two chains of four allpass sections. A phase oscillator's sine and cosine then combine that
 * pair into a lower and an upper sideband, each blended with the dry input. A plain ring-modulated
 * output is also written, and a lamp level is set from the lower sideband's peak.
 */
#include "Doppler.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

namespace
{
// Squares of the coefficients of a 90-degree phase-difference network.
constexpr float coefficientsI[4] = { 0.47940087f, 0.8762185f, 0.976603f, 0.9974992f };
constexpr float coefficientsQ[4] = { 0.1617585f, 0.73302895f, 0.9453497f, 0.99059916f };
} // namespace

Doppler::Doppler (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::shf::inputs);
    addOutputs (ports::shf::outputs);

    shift = params.getRawParameterValue (key + ".shift");
    mix = params.getRawParameterValue (key + ".mix");
}

void Doppler::resetState() noexcept
{
    branchI = {};
    branchQ = {};
    delayedInput = 0.0f;
    phase = 0.0f;
}

void Doppler::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    resetState();
}

void Doppler::process (int numSamples)
{
    // Both knobs are read once per block. With mix read as 10, w is 1 and dry is 0, so the shifted
    // outputs carry only the wet signal.
    const float shiftHz = dsp::read (shift, 50.0f);
    const float w = dsp::read (mix, 10.0f) * 0.1f;

    const int n = blockLength (numSamples);
    if (n < 1)
    {
        lamp.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const float* in = inputs[ports::shf::in::in].buffer.data();
    const float* cv = inputs[ports::shf::in::cv].buffer.data();
    float* up = outputs[ports::shf::out::up].buffer.data();
    float* down = outputs[ports::shf::out::down].buffer.data();
    float* ring = outputs[ports::shf::out::ring].buffer.data();

    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float rate = (float) sampleRate;
    const float dry = 1.0f - w;
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // The input is scaled by 0.2 before the filters, and the shifted and ring outputs are
        // scaled back by 5, so the overall gain is unity.
        const float x = in[i] * 0.2f;
        float vi = delayedInput, vq = x;
        delayedInput = x;
        for (int k = 0; k < 4; ++k)
        {
            vi = branchI[(size_t) k].process (vi, coefficientsI[k]);
            vq = branchQ[(size_t) k].process (vq, coefficientsQ[k]);
        }

        // The cv input is exponential. A cv of one dsp::voltsPerOctave doubles a 50 Hz shift to
        // 100 Hz. The result is held to 0 … 5000 Hz.
        const float f = dsp::clampSafe (std::exp2 (cv[i] / dsp::voltsPerOctave) * shiftHz, 0.0f, 5000.0f);
        phase += f / rate;
        // A single subtraction wraps the phase while f / rate stays below 1.
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float s = std::sin (twoPi * phase);
        const float c = std::cos (twoPi * phase);

        // The difference and the sum of the products give the two opposite sidebands.
        const float lower = vi * c - vq * s;
        const float upper = vi * c + vq * s;
        up[i] = in[i] * dry + w * 5.0f * lower;
        down[i] = in[i] * dry + w * 5.0f * upper;
        ring[i] = 5.0f * x * s;
        peak = std::max (peak, std::abs (lower));
    }

    // A non-finite input sample would otherwise ring in the allpass histories for ever.
    bool finite = std::isfinite (delayedInput);
    for (int k = 0; k < 4; ++k)
    {
        const auto& a = branchI[(size_t) k];
        const auto& b = branchQ[(size_t) k];
        finite = finite && std::isfinite (a.x1 + a.x2 + a.y1 + a.y2) && std::isfinite (b.x1 + b.x2 + b.y1 + b.y2);
    }
    if (! finite)
    {
        branchI = {};
        branchQ = {};
        delayedInput = 0.0f;
    }
    // The phase gets the same guard on its own.
    dsp::resetIfNotFinite (phase, 0.0f);

    lamp.store (std::min (1.0f, 1.4f * peak), std::memory_order_relaxed);
}

} // namespace velunk
