/*
 * Sums six channels into a stereo pair with level and constant-power pan, scales the pair by the
 * master, and follows its level into an envelope output. The constructor binds the parameters and
 * darkens the lamps. Prepare clears the follower and sets its coefficient from the sample rate.
 * Process clears the sums, adds each channel while taking its peak for a lamp, then scales,
 * follows and meters the outputs.
 */
#include "Conflux.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

Conflux::Conflux (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::mix::inputs);
    addOutputs (ports::mix::outputs);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto channel = key + juce::String (c + 1);
        level[(size_t) c] = params.getRawParameterValue (channel + ".level");
        pan[(size_t) c] = params.getRawParameterValue (channel + ".pan");
    }
    gain = params.getRawParameterValue (key + ".gain");
    master = params.getRawParameterValue (key + ".master");

    for (auto& lamp : lamps)
        lamp.store (0.0f);
}

void Conflux::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    envelope = 0.0f;
    // The follower state is cleared so a level from before prepare does not carry into the new
    // run.
    envCoef = dsp::smoothingCoefficient (0.02, newSampleRate);
}

void Conflux::process (int numSamples)
{
    const int n = blockLength (numSamples);
    // The lamps are darkened so a stale reading does not stay lit through an empty block.
    if (n < 1)
    {
        for (auto& lamp : lamps)
            lamp.store (0.0f, std::memory_order_relaxed);
        return;
    }

    float* left = outputs[ports::mix::out::outL].buffer.data();
    float* right = outputs[ports::mix::out::outR].buffer.data();
    float* env = outputs[ports::mix::out::env].buffer.data();
    // Left and right are accumulated into, so they are cleared first; env is written whole below.
    std::fill_n (left, n, 0.0f);
    std::fill_n (right, n, 0.0f);

    constexpr float quarterPi = juce::MathConstants<float>::pi * 0.25f;
    // With the gain knob at 0 the preamp is unity.
    const float preamp = 1.0f + 0.9f * dsp::read (gain);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = inputs[(size_t) (ports::mix::in::in1 + c)].buffer.data();
        float g = dsp::read (level[(size_t) c]) * 0.1f;
        if (c == 0)
            g = preamp * g;
        const float knobPan = dsp::read (pan[(size_t) c]);
        float peak = 0.0f;

        if (c < 2)
        {
            // The pan CV moves the channel per sample.
            const float* cv = inputs[(size_t) (ports::mix::in::panCv1 + c)].buffer.data();
            for (int i = 0; i < n; ++i)
            {
                const float s = g * in[i];
                // A pan CV of 5 adds a full unit of pan. p from -1 to 1 maps theta from 0 to pi/2;
                // at p = 0 both gains are about 0.707, so the power stays constant.
                const float p = dsp::clampSafe (knobPan + 0.2f * cv[i], -1.0f, 1.0f);
                const float theta = (p + 1.0f) * quarterPi;
                left[i] += s * std::cos (theta);
                right[i] += s * std::sin (theta);
                // The lamp reads the channel after its level, before the pan.
                peak = std::max (peak, std::abs (s));
            }
        }
        else
        {
            // With no CV the gains are taken once for the whole block.
            const float theta = (dsp::clampSafe (knobPan, -1.0f, 1.0f) + 1.0f) * quarterPi;
            const float gl = std::cos (theta), gr = std::sin (theta);
            for (int i = 0; i < n; ++i)
            {
                const float s = g * in[i];
                left[i] += s * gl;
                right[i] += s * gr;
                peak = std::max (peak, std::abs (s));
            }
        }

        lamps[(size_t) c].store (std::min (1.0f, 0.22f * peak), std::memory_order_relaxed);
    }

    const float m = dsp::read (master) * 0.1f;
    float peakL = 0.0f, peakR = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        left[i] *= m;
        right[i] *= m;
        const float a = std::abs (left[i]);
        const float b = std::abs (right[i]);
        // The follower tracks the mean of the two absolute outputs after the master; env is twice
        // that, clamped to 0 to 10.
        envelope += ((a + b) * 0.5f - envelope) * envCoef;
        env[i] = dsp::clampSafe (2.0f * envelope, 0.0f, 10.0f);
        peakL = std::max (peakL, a);
        peakR = std::max (peakR, b);
    }

    // A NaN that reached the sum must not hold the follower for good.
    dsp::resetIfNotFinite (envelope, 0.0f);

    // Lamps 6 and 7 show the two outputs after the master.
    lamps[6].store (std::min (1.0f, 0.22f * peakL), std::memory_order_relaxed);
    lamps[7].store (std::min (1.0f, 0.22f * peakR), std::memory_order_relaxed);
}

} // namespace velunk
