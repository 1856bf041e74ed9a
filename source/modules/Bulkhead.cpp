/*
 * Runs four bays, each turning its input and mod buffers into its own output block through one of
 * five types chosen per block by its type parameter. The constructor binds each bay's type and two
 * knobs. Prepare clears the state that carries across blocks. Process walks the bays in order.
 * processBay picks a loop from the type, clears that state when the type changes, resets it when
 * it goes non-finite, and sets the bay's lamp from the block's peak.
 */
#include "Bulkhead.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

Bulkhead::Bulkhead (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::mm::inputs);
    addOutputs (ports::mm::outputs);

    for (int b = 0; b < numBays; ++b)
    {
        const auto number = juce::String (b + 1);
        auto& bay = bays[(size_t) b];
        const auto prefix = key + number;
        bay.type = params.getRawParameterValue (prefix + ".type");
        bay.k1 = params.getRawParameterValue (prefix + ".k1");
        bay.k2 = params.getRawParameterValue (prefix + ".k2");
        lamps[(size_t) b].store (0.0f);
    }
}

void Bulkhead::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    for (auto& bay : bays)
    {
        bay.value = 0.0f;
        bay.lfoPhase = 0.0f;
        bay.env = 0.0f;
    }
}

void Bulkhead::process (int numSamples)
{
    for (int b = 0; b < numBays; ++b)
        processBay (b, numSamples);
}

namespace
{
// Each type's loop writes one bay's block and gives back its peak, for the
// bay's lamp.

float attenuate (const float* x, float* y, int n, float b, float a) noexcept
{
    float peak = 0.0f;
    // With a at 0.5 the offset is zero; a from 0 to 1 spans -5 to +5.
    const float offset = (a - 0.5f) * 10.0f;
    for (int i = 0; i < n; ++i)
    {
        y[i] = x[i] * b + offset;
        peak = std::max (peak, std::abs (y[i]));
    }
    return peak;
}

float slewLimit (Bulkhead::Bay& bay, const float* x, float* y, int n, float b, float a, double T) noexcept
{
    float peak = 0.0f;
    // One-pole coefficient with a time constant of b*0.25 s; below 0.01 it is 1, so the output
    // jumps straight to the input. Example: b = 0.4 gives 0.1 s, about 2.1e-4 per sample at 48
    // kHz.
    const float rise = b < 0.01f ? 1.0f : dsp::oneMinusExp (-T / ((double) b * 0.25));
    const float fall = a < 0.01f ? 1.0f : dsp::oneMinusExp (-T / ((double) a * 0.25));
    for (int i = 0; i < n; ++i)
    {
        // Rise applies only while the input is above the held value; level or falling input uses
        // fall.
        const float coefficient = x[i] > bay.value ? rise : fall;
        bay.value += (x[i] - bay.value) * coefficient;
        y[i] = bay.value;
        peak = std::max (peak, std::abs (y[i]));
    }
    return peak;
}

float attackRelease (Bulkhead::Bay& bay, const float* x, float* y, int n, float b, float a, double T) noexcept
{
    float peak = 0.0f;
    // The floors of 1 ms and 2 ms keep a knob at zero from dividing by zero.
    const float attack = 1.0f - (float) std::exp (-T / std::max ((double) b * 0.5, 0.001));
    const float release = 1.0f - (float) std::exp (-T / std::max ((double) a, 0.002));
    for (int i = 0; i < n; ++i)
    {
        // The input is gated against the pulse threshold, and the envelope chases 1 or 0; the
        // output spans 0 to 10.
        const bool high = x[i] > dsp::pulseThreshold;
        bay.env += ((high ? 1.0f : 0.0f) - bay.env) * (high ? attack : release);
        y[i] = bay.env * 10.0f;
        peak = std::max (peak, std::abs (y[i]));
    }
    return peak;
}

float amplify (Bulkhead::Bay& bay, const float* x, const float* m, float* y, int n, float b, float a, double T) noexcept
{
    float peak = 0.0f;
    // The mod-derived gain is smoothed with a time constant of a*0.1 s, never under 0.5 ms.
    const float smoothing = 1.0f - (float) std::exp (-T / std::max ((double) a * 0.1, 0.0005));
    // Gain goes from 0.2 at b = 0 to 1.5 at b = 1.
    const float gain = 0.2f + 1.3f * b;
    for (int i = 0; i < n; ++i)
    {
        // A mod of 0 to 10 gives a gain of 0 to 1; anything beyond is clamped.
        const float g = dsp::clampSafe (m[i] * 0.1f, 0.0f, 1.0f);
        bay.value += (g - bay.value) * smoothing;
        y[i] = gain * x[i] * bay.value;
        peak = std::max (peak, std::abs (y[i]));
    }
    return peak;
}

float oscillate (Bulkhead::Bay& bay, const float* m, float* y, int n, float b, float a, double T,
                 bool unipolar) noexcept
{
    float peak = 0.0f;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float dt = (float) T;
    const float amplitude = a * 5.0f;
    for (int i = 0; i < n; ++i)
    {
        // Each unit of mod adds 0.02 to the exponent, so e from 0 to 1 maps 0.02 Hz to 25 Hz
        // exponentially; e = 0.5 gives about 0.71 Hz.
        const float e = m[i] * 0.02f + b;
        // NaN in the exponent counts as negative: the slowest rate.
        const float hz = e >= 0.0f ? 0.02f * std::pow (1250.0f, std::min (e, 1.0f)) : 0.02f;
        bay.lfoPhase += hz * dt;
        // At most 25 Hz the phase steps far less than a cycle per sample, so one subtraction wraps
        // it.
        if (bay.lfoPhase >= 1.0f)
            bay.lfoPhase -= 1.0f;
        const float s = std::sin (twoPi * bay.lfoPhase);
        // Unipolar swings 0 to 10a, bipolar ±5a.
        y[i] = unipolar ? amplitude * (1.0f + s) : amplitude * s;
        peak = std::max (peak, std::abs (y[i]));
    }
    return peak;
}
} // namespace

void Bulkhead::processBay (int index, int numSamples) noexcept
{
    auto& bay = bays[(size_t) index];

    const int t = dsp::readChoice (bay.type);
    // A type change clears the carried state so a slew value or LFO phase from the old type does
    // not leak into the new one.
    if (t != bay.lastType)
    {
        bay.value = 0.0f;
        bay.lfoPhase = 0.0f;
        bay.env = 0.0f;
        bay.lastType = t;
    }

    const float b = dsp::read (bay.k1, 5.0f) * 0.1f;
    const float a = dsp::read (bay.k2, 5.0f) * 0.1f;

    auto& out = outputs[(size_t) (ports::mm::out::out1 + index)].buffer;
    // The block is cut to the output buffer's length; an empty one darkens the lamp.
    const int n = juce::jmin (numSamples, (int) out.size());
    if (n < 1)
    {
        lamps[(size_t) index].store (0.0f, std::memory_order_relaxed);
        return;
    }

    // The inputs alternate signal and mod per bay, hence the stride of 2.
    const float* x = inputs[(size_t) (ports::mm::in::in1 + 2 * index)].buffer.data();
    const float* m = inputs[(size_t) (ports::mm::in::mod1 + 2 * index)].buffer.data();
    float* y = out.data();
    const double T = 1.0 / sampleRate;

    float peak = 0.0f;
    switch (t)
    {
        case atten:
            peak = attenuate (x, y, n, b, a);
            break;
        case slew:
            peak = slewLimit (bay, x, y, n, b, a, T);
            break;
        case ar:
            peak = attackRelease (bay, x, y, n, b, a, T);
            break;
        case vca:
            peak = amplify (bay, x, m, y, n, b, a, T);
            break;
        default: // LFO, and any type beyond the list
            // Bays 1 and 2 run the LFO unipolar, bays 3 and 4 bipolar.
            peak = oscillate (bay, m, y, n, b, a, T, index < 2);
            break;
    }

    // Feedback through a VCA or slew can blow up; NaN must not stick in a bay.
    dsp::resetIfNotFinite (bay.value, 0.0f);
    dsp::resetIfNotFinite (bay.lfoPhase, 0.0f);
    dsp::resetIfNotFinite (bay.env, 0.0f);

    // A peak of about 8.3 or more lights the lamp fully.
    lamps[(size_t) index].store (std::min (1.0f, peak * 0.12f), std::memory_order_relaxed);
}

} // namespace velunk
