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

// Moves a phase on by step, wrapping at 1, and gives it back.
inline float advance (float& phase, float step) noexcept
{
    phase += step;
    if (phase >= 1.0f)
        phase -= 1.0f;
    return phase;
}

// What every sample takes from the block's knobs.
struct WarpBlock
{
    float coarseHz, knobOctaves, twistKnob, crushKnob, depth;
    int dest;
    float rate, maxHz;
    float crush, steps; // unless the modulator drives it, the crush is the same for the whole block
};

// The oscillator's frequency for a pitch voltage and the modulator's value.
inline float frequencyAt (const WarpBlock& b, float pitchVolts, float mi) noexcept
{
    float f = b.coarseHz * std::exp2 (pitchVolts / dsp::voltsPerOctave + b.knobOctaves);
    if (b.dest == modPitch)
        f *= std::exp2 (mi * 0.2f);
    return dsp::clampSafe (f, 0.01f, b.maxHz);
}

// The knee the phase is bent at, from the twist voltage and knob.
inline float kneeAt (const WarpBlock& b, float twistVolts, float mi) noexcept
{
    const float t = dsp::clampSafe (twistVolts + b.twistKnob + (b.dest == modTwist ? mi : 0.0f), 0.0f, 10.0f);
    return 0.5f - 0.045f * t;
}

struct Crush
{
    float steps;
    bool on;
};

inline Crush crushAt (const WarpBlock& b, float mi) noexcept
{
    float c = b.crush, steps = b.steps;
    if (b.dest == modCrush)
    {
        c = dsp::clampSafe (b.crushKnob + mi, 0.0f, 10.0f);
        steps = stepsFor (c);
    }
    return { steps, c > 0.05f };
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
    WarpBlock b;
    b.coarseHz = dsp::read (coarse, 261.63f);
    const float semitones = dsp::read (transpose) + dsp::read (fine);
    b.twistKnob = dsp::read (twist);
    b.crushKnob = dsp::read (crush);
    const float modHz = dsp::read (modFreq, 5.0f);
    b.dest = dsp::readChoice (modDest);
    b.depth = dsp::read (modIndex);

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
    b.rate = (float) sampleRate;
    const float modStep = modHz / b.rate;
    b.maxHz = 0.45f * b.rate;
    b.knobOctaves = semitones / 12.0f;
    b.crush = dsp::clampSafe (b.crushKnob, 0.0f, 10.0f);
    b.steps = stepsFor (b.crush);

    float m = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        m = std::sin (twoPi * advance (modPhase, modStep));
        modOut[i] = 5.0f * m;
        const float mi = m * b.depth;

        const float halfStep = 0.5f * (frequencyAt (b, pitchIn[i], mi) / b.rate);
        const float k = kneeAt (b, twistIn[i], mi);
        const auto crushing = crushAt (b, mi);

        // Two steps at twice the rate, decimated to one sample.
        float s1 = warpedCosine (advance (phase, halfStep), k);
        float s2 = warpedCosine (advance (phase, halfStep), k);
        if (crushing.on)
        {
            s1 = crushed (s1, crushing.steps);
            s2 = crushed (s2, crushing.steps);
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
