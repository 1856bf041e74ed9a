#include "WaveformReactor.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

namespace
{
enum ModDest
{
    destOff = 0,
    destPitch = 1,
    destTimbre = 2,
    destAmp = 3
};

// Polynomial correction that takes the step out of a discontinuity at phase 0.
inline float blep (float x, float dt) noexcept
{
    if (x < dt)
    {
        const float u = x / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (x > 1.0f - dt)
    {
        const float u = (x - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

inline float wrap (float p) noexcept
{
    return p >= 1.0f ? p - 1.0f : p;
}
} // namespace

WaveformReactor::WaveformReactor (juce::AudioProcessorValueTreeState& params, const juce::String& key)
    : Module (key)
{
    addInputs (ports::osc::inputs);
    addOutputs (ports::osc::outputs);

    coarseParam = params.getRawParameterValue (key + ".coarse");
    fineParam = params.getRawParameterValue (key + ".fine");
    transposeParam = params.getRawParameterValue (key + ".transpose");
    timbreParam = params.getRawParameterValue (key + ".timbre");
    symParam = params.getRawParameterValue (key + ".sym");
    orderParam = params.getRawParameterValue (key + ".order");
    modFreqParam = params.getRawParameterValue (key + ".modfreq");
    modWaveParam = params.getRawParameterValue (key + ".modwave");
    modDestParam = params.getRawParameterValue (key + ".moddest");
    modIndexParam = params.getRawParameterValue (key + ".modindex");
}

void WaveformReactor::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);

    decimator.reset(); // the phases keep running
}

float WaveformReactor::modWaveform (int shape, float t, float dt) noexcept
{
    switch (shape)
    {
        case 1:
            return t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
        case 2:
            return (2.0f * t - 1.0f) - blep (t, dt);
        case 3:
        {
            float shifted = t + 0.5f;
            shifted -= std::floor (shifted);
            return (t < 0.5f ? 1.0f : -1.0f) + blep (t, dt) - blep (shifted, dt);
        }
        default:
            return std::sin (juce::MathConstants<float>::twoPi * t);
    }
}

void WaveformReactor::process (int numSamples)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;

    // Knob values are clamped to their ranges so that a damaged stored value
    // (even NaN) cannot reach the phase.
    const float coarse = dsp::clampSafe (dsp::read (coarseParam, 261.63f), 27.5f, 3520.0f);
    const float semitones = dsp::clampSafe (dsp::read (transposeParam), -24.0f, 24.0f)
                          + dsp::clampSafe (dsp::read (fineParam), -1.0f, 1.0f);
    const float timbreKnob = dsp::clampSafe (dsp::read (timbreParam, 2.5f), 0.0f, 10.0f);
    const float sym = (dsp::clampSafe (dsp::read (symParam, 5.0f), 0.0f, 10.0f) - 5.0f) / 5.0f * 1.1f;
    const float gain = dsp::read (orderParam) > 0.5f ? 3.0f : 1.6f;
    const float modIndex = dsp::clampSafe (dsp::read (modIndexParam), 0.0f, 10.0f);
    const int shape = dsp::readChoice (modWaveParam);
    const int dest = dsp::readChoice (modDestParam);

    const auto sr = (float) sampleRate;
    const float fMax = 0.45f * sr;
    const float dt = 1.0f / sr;
    const float modInc = dsp::clampSafe (dsp::read (modFreqParam, 5.0f), 0.05f, 1000.0f) * dt;

    const int n = blockLength (numSamples);
    if (n < 1)
    {
        lamp.store (0.5f);
        return;
    }

    const float* pitchIn = inputs[ports::osc::in::pitch].buffer.data();
    const float* timbreIn = inputs[ports::osc::in::timbre].buffer.data();
    float* finalOut = outputs[ports::osc::out::final].buffer.data();
    float* sineOut = outputs[ports::osc::out::sine].buffer.data();
    float* modOut = outputs[ports::osc::out::modosc].buffer.data();

    const float transposeOctaves = semitones / 12.0f;
    float m = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        modPhase = wrap (modPhase + modInc);
        m = modWaveform (shape, modPhase, modInc);
        modOut[i] = 5.0f * m;

        float f = coarse * std::exp2 (pitchIn[i] / dsp::voltsPerOctave + transposeOctaves);
        if (dest == destPitch)
            f *= std::exp2 (0.2f * m * modIndex);

        float v = timbreIn[i] + timbreKnob;
        if (dest == destTimbre)
            v += m * modIndex;
        const float depth = dsp::clampSafe (v, 0.0f, 10.0f) / 10.0f * gain + 0.35f;

        // A NaN frequency falls to the bottom of the range rather than into the phase.
        const float inc = dsp::clampSafe (f, 0.01f, fMax) * dt * 0.5f;

        const float amp = dest == destAmp ? 1.0f - 0.05f * modIndex * (1.0f - m) : 1.0f;

        const float p1 = wrap (phase + inc);
        const float y1 = amp * std::sin (depth * pi * std::sin (twoPi * p1) + sym);

        const float p2 = wrap (p1 + inc);
        const float s = std::sin (twoPi * p2);
        const float y2 = amp * std::sin (depth * pi * s + sym);
        phase = p2;
        sineOut[i] = 5.0f * s;

        finalOut[i] = 5.0f * decimator.process (y1, y2);
    }

    // A stray non-finite value must not silence the oscillator for good.
    dsp::resetIfNotFinite (phase, 0.0f);
    dsp::resetIfNotFinite (modPhase, 0.0f);
    decimator.resetIfNotFinite();

    lamp.store ((m + 1.0f) * 0.5f);
}

} // namespace velunk
