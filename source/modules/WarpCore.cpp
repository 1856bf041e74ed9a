#include "WarpCore.h"

#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

namespace
{
enum ModDest
{
    modOff = 0,
    modPitch = 1,
    modTwist = 2,
    modCrush = 3
};

// A cosine read through a phase bent at the knee k: the first half-turn is
// squeezed into [0, k), the second stretched over [k, 1).
inline float warpedCosine (float p, float k) noexcept
{
    const float w = p < k ? p * 0.5f / std::max (k, 0.01f) : 0.5f + (p - k) * 0.5f / std::max (1.0f - k, 0.01f);
    return -std::cos (juce::MathConstants<float>::twoPi * w);
}

inline float crushed (float v, float steps) noexcept
{
    return std::round (v * steps) / steps;
}

inline float stepsFor (float c) noexcept
{
    return std::exp2 (10.0f - 0.78f * c);
}
} // namespace

WarpCore::WarpCore (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::tws::inputs);
    addOutputs (ports::tws::outputs);

    coarse = params.getRawParameterValue (key + ".coarse");
    fine = params.getRawParameterValue (key + ".fine");
    transpose = params.getRawParameterValue (key + ".transpose");
    twist = params.getRawParameterValue (key + ".twist");
    crush = params.getRawParameterValue (key + ".crush");
    modFreq = params.getRawParameterValue (key + ".modfreq");
    modDest = params.getRawParameterValue (key + ".moddest");
    modIndex = params.getRawParameterValue (key + ".modindex");
}

void WarpCore::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    // The oscillators run on across a prepare; only the filter starts again.
    decimator.reset();
}

void WarpCore::restart() noexcept
{
    phase = 0.0f;
    modPhase = 0.0f;
}

void WarpCore::process (int numSamples)
{
    const float coarseHz = dsp::read (coarse, 261.63f);
    const float semitones = dsp::read (transpose) + dsp::read (fine);
    const float twistKnob = dsp::read (twist);
    const float crushKnob = dsp::read (crush);
    const float modHz = dsp::read (modFreq, 5.0f);
    const int dest = dsp::readChoice (modDest);
    const float depth = dsp::read (modIndex);

    const int n = blockLength (numSamples);
    if (n < 1)
    {
        lamp.store (0.5f, std::memory_order_relaxed);
        return;
    }

    const float* pitchIn = inputs[ports::tws::in::pitch].buffer.data();
    const float* twistIn = inputs[ports::tws::in::twist].buffer.data();
    float* out = outputs[ports::tws::out::final].buffer.data();
    float* modOut = outputs[ports::tws::out::modosc].buffer.data();

    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    const float rate = (float) sampleRate;
    const float modStep = modHz / rate;
    const float maxHz = 0.45f * rate;
    const float knobOctaves = semitones / 12.0f;

    // Unless the modulator drives it, the crush is the same for the whole block.
    const float blockCrush = dsp::clampSafe (crushKnob, 0.0f, 10.0f);
    const float blockSteps = stepsFor (blockCrush);

    float m = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        modPhase += modStep;
        if (modPhase >= 1.0f)
            modPhase -= 1.0f;
        m = std::sin (twoPi * modPhase);
        modOut[i] = 5.0f * m;
        const float mi = m * depth;

        float f = coarseHz * std::exp2 (pitchIn[i] / dsp::voltsPerOctave + knobOctaves);
        if (dest == modPitch)
            f *= std::exp2 (mi * 0.2f);
        f = dsp::clampSafe (f, 0.01f, maxHz);
        const float halfStep = 0.5f * (f / rate);

        const float t = dsp::clampSafe (twistIn[i] + twistKnob + (dest == modTwist ? mi : 0.0f), 0.0f, 10.0f);
        const float k = 0.5f - 0.045f * t;

        float c = blockCrush, steps = blockSteps;
        if (dest == modCrush)
        {
            c = dsp::clampSafe (crushKnob + mi, 0.0f, 10.0f);
            steps = stepsFor (c);
        }
        const bool crushOn = c > 0.05f;

        phase += halfStep;
        if (phase >= 1.0f)
            phase -= 1.0f;
        float s1 = warpedCosine (phase, k);

        phase += halfStep;
        if (phase >= 1.0f)
            phase -= 1.0f;
        float s2 = warpedCosine (phase, k);

        if (crushOn)
        {
            s1 = crushed (s1, steps);
            s2 = crushed (s2, steps);
        }

        out[i] = 5.0f * decimator.process (s1, s2);
    }

    // A non-finite pitch or twist voltage must not silence the oscillator for good.
    dsp::resetIfNotFinite (phase, 0.0f);
    dsp::resetIfNotFinite (modPhase, 0.0f);
    decimator.resetIfNotFinite();

    lamp.store ((m + 1.0f) * 0.5f, std::memory_order_relaxed);
}

} // namespace velunk
