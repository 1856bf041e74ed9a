#include "VoidChamber.h"

#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

VoidChamber::VoidChamber (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::rev::inputs);
    addOutputs (ports::rev::outputs);

    pPre = params.getRawParameterValue (key + ".pre");
    pSize = params.getRawParameterValue (key + ".size");
    pDecay = params.getRawParameterValue (key + ".decay");
    pDamp = params.getRawParameterValue (key + ".damp");
    pDiff = params.getRawParameterValue (key + ".diff");
    pMod = params.getRawParameterValue (key + ".mod");
    pMix = params.getRawParameterValue (key + ".mix");
}

namespace
{
// A read `delay` samples behind the write index, split once into whole
// samples and a fraction so that a fixed delay costs no rounding per sample.
struct Tap
{
    int32_t back;
    float frac;
};

Tap tapFor (double delay) noexcept
{
    const double whole = std::ceil (delay);
    return { (int32_t) whole, (float) (whole - delay) };
}

float readTap (const DelayLine& line, Tap tap) noexcept
{
    return line.read (line.write - tap.back, tap.frac);
}
} // namespace

float VoidChamber::readSize() const noexcept
{
    return dsp::clampSafe (dsp::read (pSize, 1.0f), 0.5f, 1.5f);
}

void VoidChamber::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);

    preDelay.resize ((int64_t) (0.3 * sampleRate) + 8);
    for (auto& line : lines)
        line.resize ((int64_t) (0.25 * sampleRate) + 8);
    for (size_t i = 0; i < diffusers.size(); ++i)
        diffusers[i].resize ((int32_t) (sampleRate * diffuserSeconds[i]));

    damping.fill (0.0f);
    lfoPhase = 0.0f;
    smoothedSize = readSize();
    lamp.store (0.0f);
}

void VoidChamber::process (int numSamples)
{
    const double sr = sampleRate;

    // Every value that reaches the network's state is clamped to its knob's
    // range; NaN lands on the lower bound so it cannot poison the tail.
    const float g = dsp::clampSafe (dsp::read (pDiff, 0.55f), 0.0f, 0.7f);
    const float decay = dsp::clampSafe (dsp::read (pDecay, 2.4f), 0.2f, 20.0f);
    const float depth = dsp::clampSafe (dsp::read (pMod, 0.35f), 0.0f, 1.0f);
    const float mix = dsp::clampSafe (dsp::read (pMix, 1.0f), 0.0f, 1.0f);
    const float pre = dsp::clampSafe (dsp::read (pPre, 0.02f), 0.0f, 0.25f);

    const float previousSize = smoothedSize;
    smoothedSize += (readSize() - smoothedSize) * 0.05f;

    // The size glides once per block; within the block each line's delay
    // moves from where the last block left it to this block's length, so a
    // gliding room bends the pitch of its tail instead of stepping the read
    // position (a click) at every block boundary.
    std::array<double, numLines> startDelay {};
    std::array<double, numLines> baseDelay {};
    std::array<float, numLines> gain {};
    for (int k = 0; k < numLines; ++k)
    {
        const double seconds = (double) smoothedSize * lineSeconds[(size_t) k];
        gain[(size_t) k] = (float) std::pow (10.0, -3.0 * seconds / (double) decay);
        baseDelay[(size_t) k] = seconds * sr;
        startDelay[(size_t) k] = (double) previousSize * lineSeconds[(size_t) k] * sr;
    }
    const bool gliding = previousSize != smoothedSize;

    const float follow = dsp::dampingCoefficient (dsp::clampSafe (dsp::read (pDamp, 5500.0f), 1000.0f, 16000.0f), sr);

    // Delays stay in double up to the read, so a modulated line glides
    // smoothly instead of stepping by the float resolution of a large index.
    auto clampDelay = [] (double d, const DelayLine& line) noexcept
    {
        return dsp::clampSafe (d, 2.0, (double) (line.size - 6));
    };
    const Tap preTap = tapFor (1.0 + clampDelay (juce::jmax (2.0, (double) pre * sr), preDelay));

    // Unless the size glides, only lines 0 and 3 move within a block; the
    // others keep one read tap.
    std::array<Tap, numLines> fixedTaps {};
    for (int k = 0; k < numLines; ++k)
        fixedTaps[(size_t) k] = tapFor (1.0 + clampDelay (baseDelay[(size_t) k], lines[(size_t) k]));

    const int n = blockLength (numSamples);
    if (n < 1)
    {
        lamp.store (0.0f);
        return;
    }

    const float* inL = inputs[ports::rev::in::inL].buffer.data();
    const float* inR = inputs[ports::rev::in::inR].buffer.data();
    float* outL = outputs[ports::rev::out::outL].buffer.data();
    float* outR = outputs[ports::rev::out::outR].buffer.data();

    std::array<double, numLines> delay = baseDelay;
    const float phaseStep = (float) (0.9 / sr);
    const float twoPi = juce::MathConstants<float>::twoPi;
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        preDelay.push ((inL[i] + inR[i]) * 0.1f);
        float e = readTap (preDelay, preTap);

        for (auto& d : diffusers)
            e = d.process (e, g);

        lfoPhase += phaseStep;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;

        const float angle = twoPi * lfoPhase;
        std::array<float, numLines> r;
        if (gliding)
        {
            // Weighted so that the last sample lands exactly on this block's delay.
            const double t = (double) (i + 1) / (double) n;
            for (int k = 0; k < numLines; ++k)
            {
                delay[(size_t) k] = baseDelay[(size_t) k] * t + startDelay[(size_t) k] * (1.0 - t);
                r[(size_t) k] = readTap (lines[(size_t) k], tapFor (1.0 + clampDelay (delay[(size_t) k], lines[(size_t) k])));
            }
        }
        else
        {
            for (int k = 0; k < numLines; ++k)
                r[(size_t) k] = readTap (lines[(size_t) k], fixedTaps[(size_t) k]);
        }
        r[0] = readTap (lines[0], tapFor (1.0 + clampDelay (delay[0] + (double) (14.0f * depth * std::sin (angle)), lines[0])));
        r[3] = readTap (lines[3], tapFor (1.0 + clampDelay (delay[3] + (double) (10.0f * depth * std::cos (angle)), lines[3])));

        float sum = 0.0f;
        for (float v : r)
            sum += v;
        const float m = sum * 0.25f;

        const float injection = 0.7f * e;
        for (int k = 0; k < numLines; ++k)
        {
            auto& state = damping[(size_t) k];
            state += ((r[(size_t) k] - m) - state) * follow;
            lines[(size_t) k].push (state * gain[(size_t) k] + ((k & 1) == 0 ? injection : -injection));
        }

        const float wetL = 0.35f * (r[0] - r[2] + r[4] - r[6]);
        const float wetR = 0.35f * (r[1] - r[3] + r[5] - r[7]);
        outL[i] = inL[i] * (1.0f - mix) + 5.0f * wetL * mix;
        outR[i] = inR[i] * (1.0f - mix) + 5.0f * wetR * mix;
        peak = juce::jmax (peak, std::abs (wetL), std::abs (wetR));
    }

    for (auto& state : damping)
        dsp::resetIfNotFinite (state, 0.0f);
    dsp::resetIfNotFinite (lfoPhase, 0.0f);
    dsp::resetIfNotFinite (smoothedSize, readSize());

    lamp.store (juce::jmin (1.0f, 2.0f * peak));
}

} // namespace velunk
