#pragma once

// The stepping core of the sequencers: a rate clock and a clock input that
// advance through 1 … N stages, a glided output voltage from the stage knobs
// (optionally quantised to a scale) and a pulse at every step. Each Flight
// Path lane and the Orbit are one such clock; they differ only in their
// number of stages.

#include "modules/ModuleDsp.h"
#include "modules/Scales.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace velunk
{

// The knobs of one stepping clock, read once per block.
template <int numStages>
struct StepKnobs
{
    const std::atomic<float>* rate = nullptr;
    const std::atomic<float>* steps = nullptr;
    const std::atomic<float>* glide = nullptr;
    const std::atomic<float>* run = nullptr;
    const std::atomic<float>* root = nullptr;
    const std::atomic<float>* scale = nullptr;
    const std::atomic<float>* quant = nullptr;
    std::array<const std::atomic<float>*, (size_t) numStages> stages {};

    // The parameters ".rate" … ".quant" and ".s1" … ".s<numStages>" after prefix
    // (a module key, or a key and a lane letter).
    void bind (juce::AudioProcessorValueTreeState& params, const juce::String& prefix)
    {
        rate = params.getRawParameterValue (prefix + ".rate");
        steps = params.getRawParameterValue (prefix + ".steps");
        glide = params.getRawParameterValue (prefix + ".glide");
        run = params.getRawParameterValue (prefix + ".run");
        root = params.getRawParameterValue (prefix + ".root");
        scale = params.getRawParameterValue (prefix + ".scale");
        quant = params.getRawParameterValue (prefix + ".quant");
        for (int i = 0; i < numStages; ++i)
            stages[(size_t) i] = params.getRawParameterValue (prefix + ".s" + juce::String (i + 1));
    }
};

// The running state of one stepping clock; all of it is zero after reset.
struct StepClock
{
    static uint32_t bitsOf (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    float phase = 0.0f;         // rate clock phase in cycles
    float output = 0.0f;        // the glided control voltage
    int32_t step = 0;           // current stage, 0 for stage 1
    int32_t pulseCountdown = 0; // samples of step pulse left
    bool prevClock = false;     // clock input high in the previous sample

    void reset() noexcept
    {
        phase = 0.0f;
        output = 0.0f;
        step = 0;
        pulseCountdown = 0;
        prevClock = false;
    }

    // Renders n samples of cv and pulse from the clock input. The clock
    // advances on a rate tick while running and on each rising edge of its
    // input; both in one sample advance it once.
    template <int numStages>
    void process (const StepKnobs<numStages>& knobs, const float* clock, float* cv, float* pulse, int n,
                  double sampleRate, int32_t pulseLength) noexcept
    {
        // At most one internal tick per sample, however the rate is set.
        const float rate = dsp::clampSafe (dsp::read (knobs.rate), 0.0f, (float) sampleRate);
        Stepping stepping;
        stepping.stageCount = juce::jlimit (1, numStages, dsp::roundHalfAway (dsp::read (knobs.steps)));
        stepping.running = dsp::readSwitch (knobs.run);
        const double glide = dsp::clampSafe ((double) dsp::read (knobs.glide), 0.0, 3600.0);
        const float k = dsp::glideCoefficient (glide, sampleRate);
        stepping.increment = (float) (rate / sampleRate);
        stepping.pulseLength = pulseLength;

        float stageVolts[(size_t) numStages];
        stageVoltages (knobs, stageVolts);

        advanceStages<numStages> (stepping, stageVolts, clock, cv, pulse, n);
        glideTo (cv, n, k);

        dsp::resetIfNotFinite (phase, 0.0f);
        dsp::resetIfNotFinite (output, 0.0f);
    }

private:
    // What the steps take from the block's knobs.
    struct Stepping
    {
        int32_t stageCount = 1;
        bool running = false;
        float increment = 0.0f; // rate clock cycles per sample
        int32_t pulseLength = 0;
    };

    // The stage voltages cannot change within a block, so they are quantised once.
    template <int numStages>
    static void stageVoltages (const StepKnobs<numStages>& knobs, float (&stageVolts)[(size_t) numStages]) noexcept
    {
        const bool quantise = dsp::readSwitch (knobs.quant);
        const int rootNote = juce::jlimit (0, 11, dsp::readChoice (knobs.root));
        const auto& scaleDef = scales::byIndex (dsp::readChoice (knobs.scale));
        for (int i = 0; i < numStages; ++i)
        {
            const float v = dsp::read (knobs.stages[(size_t) i]);
            stageVolts[i] = quantise ? scales::quantise (scaleDef, rootNote, v) : v;
        }
    }

    // The clock's steps: each sample's stage voltage (the target the glide
    // follows) into cv, and the step pulses.
    template <int numStages>
    void advanceStages (const Stepping& s, const float (&stageVolts)[(size_t) numStages], const float* clock, float* cv,
                        float* pulse, int n) noexcept
    {
        // The state lives in locals while the block runs: the output stores could
        // otherwise alias it and force a reload every sample.
        float ph = phase;
        int32_t st = step, countdown = pulseCountdown;
        bool prev = prevClock;

        for (int i = 0; i < n; ++i)
        {
            bool advance = false;
            if (s.running)
            {
                ph += s.increment;
                if (ph >= 1.0f)
                {
                    ph -= 1.0f;
                    advance = true;
                }
            }

            const bool high = clock[i] > dsp::pulseThreshold;
            if (high && ! prev)
                advance = true;
            prev = high;

            if (advance)
            {
                st = (st + 1) % s.stageCount;
                countdown = s.pulseLength;
            }

            // The stage's voltage for now; the glide follows it.
            cv[i] = stageVolts[juce::jlimit (0, numStages - 1, st)];

            pulse[i] = countdown >= 1 ? dsp::pulseHigh : 0.0f;
            if (countdown > 0)
                --countdown;
        }

        phase = ph;
        step = st;
        pulseCountdown = countdown;
        prevClock = prev;
    }

    // The glide is one chain of sums through the block, so it runs in a loop
    // of its own. A glide that no longer moves (the next value is bit for bit
    // the last) stays put for as long as its target does, which is most of a
    // block: those samples are copied, not worked out.
    void glideTo (float* cv, int n, float k) noexcept
    {
        float out = output;
        for (int i = 0; i < n;)
        {
            const float v = cv[i];
            const float next = out + (v - out) * k;
            cv[i++] = next;
            if (bitsOf (next) == bitsOf (out))
                while (i < n && bitsOf (cv[i]) == bitsOf (v))
                    cv[i++] = next;
            out = next;
        }
        output = out;
    }
};

} // namespace velunk
