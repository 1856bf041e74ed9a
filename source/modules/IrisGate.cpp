#include "IrisGate.h"

#include "FloatMath.h"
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

namespace
{
// The work goes in chunks of at most this many samples: the serial
// recurrences one sample at a time (the next chunk's vactrol beside this
// chunk's filter), the per-sample functions eight at a time.
constexpr int chunkSize = 128;

// The two vactrol stages.
struct Vactrol
{
    float fast, slow;
    IrisGate::Coefficients co;

    // One sample towards the target.
    void step (float target) noexcept
    {
        // The lamp lights fast; the cell darkens more slowly the darker it gets.
        if (target > fast)
            fast += (target - fast) * co.fastRise;
        else
            fast += (target - fast) * (1.7f * fast + 0.3f) * co.fastFall;

        if (fast > slow)
            slow += (fast - slow) * co.slowRise;
        else
            slow += (fast - slow) * (1.7f * slow + 0.3f) * co.slowFall;
    }

    float opening() const noexcept { return 0.65f * fast + 0.35f * slow; }
};
} // namespace

void IrisGate::processChannel (int c, int numSamples) noexcept
{
    namespace fast = dsp::fast;

    auto& ch = channels[c];
    const int mode = dsp::readChoice (modeParams[c]);
    const float offset = dsp::readKnob (levelParams[c], levelRange) * 0.1f;

    const auto& inPort = inputs[(size_t) (ports::lpg::in::in1 + c)];
    const auto& cvPort = inputs[(size_t) (ports::lpg::in::cv1 + c)];
    auto& outPort = outputs[(size_t) (ports::lpg::out::out1 + c)];

    const int n = juce::jmax (0, juce::jmin (numSamples, (int) outPort.buffer.size()));
    if (n < 1)
    {
        lamps[c].store (0.0f);
        return;
    }

    const float* in = inPort.buffer.data();
    const float* cv = cvPort.buffer.data();
    float* out = outPort.buffer.data();

    Vactrol vactrol { ch.fast, ch.slow, coefficients };
    auto target = [offset] (float volts) { return dsp::clampSafe (volts * 0.1f + offset, 0.0f, 1.0f); };

    // With no cable at the control input the target holds still; once a step
    // towards it changes neither stage, no later step does, and the opening
    // stays as it is for the whole block.
    bool settled = false;
    if (! cvPort.patched)
    {
        auto probe = vactrol;
        probe.step (target (0.0f));
        settled = probe.fast == vactrol.fast && probe.slow == vactrol.slow;
    }

    float z1 = ch.z1, z2 = ch.z2;

    if (! outPort.patched)
    {
        // Nobody hears this channel: only the opening moves on (its lamp
        // shows it), and the filter waits empty for a cable.
        if (! settled)
            for (int i = 0; i < n; ++i)
                vactrol.step (target (cv[i]));
        z1 = z2 = 0.0f;
    }
    else
    {
        const auto sr = (float) sampleRate;
        const float maxCutoff = 0.45f * sr;
        const float piOverRate = juce::MathConstants<float>::pi / sr;
        const bool filtered = mode != gateMode;
        const bool combo = mode == comboMode;

        // The filter's coefficient for an opening b.
        auto coefficientFor = [maxCutoff, piOverRate] (auto b)
        {
            using F = decltype (b);
            const F fc = 18.0f * fast::exp2 (9.3f * b);
            const F g = fast::tan (piOverRate * fast::select (maxCutoff < fc, F {} + maxCutoff, fc));
            return g / (1.0f + g);
        };
        auto gainFor = [] (auto b) { return fast::powUnit (b, 1.6f); };

        auto clip = [] (auto v) { return 6.0f * fast::tanh (v / 6.0f); };

        if (filtered && inPort.patched && ! settled)
        {
            // Eight samples at a time. The vactrol runs two groups ahead of
            // the filter, and the next group's coefficients and this group's
            // clip are worked out beside the two serial recurrences, which
            // wait on neither: the vactrol's steps of group g + 2 go sample by
            // sample with the filter's of group g. Each step and each
            // per-sample function is the same as one at a time.
            constexpr int lanes = fast::lanes;
            constexpr int lead = 2 * lanes;
            constexpr int ringSize = 4 * lanes;
            constexpr int ringMask = ringSize - 1;
            float targetRing[ringSize] {}, fastRing[ringSize] {}, slowRing[ringSize] {};
            float coefficientRing[ringSize] {}, gainRing[ringSize];
            // The filter's output of two groups: a group is clipped one group
            // later, when its samples, stored one by one, have long left the
            // store queue and load as one vector without waiting.
            constexpr int outputMask = 2 * lanes - 1;
            float x[2 * lanes] {};
            std::fill_n (gainRing, ringSize, 1.0f);

            // The targets of the group from i0 on (a multiple of the lanes),
            // eight at a time, as target() has them.
            auto targetsAt = [&] (int i0)
            {
                const int count = juce::jmin (lanes, n - i0);
                fast::Floats volts;
                if (count == lanes)
                {
                    volts = fast::load (cv + i0);
                }
                else
                {
                    float part[lanes] {};
                    std::copy_n (cv + i0, count, part);
                    volts = fast::load (part);
                }
                const auto v = volts * 0.1f + offset;
                // NaN fails the first test and lands on 0, as clampSafe has it.
                fast::store (targetRing + (i0 & ringMask),
                             fast::select (v >= 0.0f, fast::select (v > 1.0f, fast::broadcast (1.0f), v), fast::Floats {}));
            };
            auto stepOne = [&] (int i)
            {
                vactrol.step (targetRing[i & ringMask]);
                fastRing[i & ringMask] = vactrol.fast;
                slowRing[i & ringMask] = vactrol.slow;
            };
            // The coefficients of the group from i0 on (a multiple of the
            // lanes); the last group's spare lanes hold earlier stages, worked
            // out and unread.
            auto coefficientsAt = [&] (int i0)
            {
                const auto b = 0.65f * fast::load (fastRing + (i0 & ringMask)) + 0.35f * fast::load (slowRing + (i0 & ringMask));
                fast::store (coefficientRing + (i0 & ringMask), coefficientFor (b));
                if (combo)
                    fast::store (gainRing + (i0 & ringMask), gainFor (b));
            };
            // Two trapezoidal one-pole low-passes in series.
            auto filterOne = [&] (int i)
            {
                const float co = coefficientRing[i & ringMask];
                const float u1 = (in[i] - z1) * co;
                const float lp1 = z1 + u1;
                z1 = lp1 + u1;

                const float u2 = (lp1 - z2) * co;
                const float lp2 = z2 + u2;
                z2 = lp2 + u2;

                x[i & outputMask] = lp2 * gainRing[i & ringMask];
            };

            int stepped = 0;
            for (int i0 = 0; i0 < juce::jmin (lead, n); i0 += lanes)
                targetsAt (i0);
            for (; stepped < juce::jmin (lead, n); ++stepped)
                stepOne (stepped);
            coefficientsAt (0);

            for (int i0 = 0; i0 < n; i0 += lanes)
            {
                const int i1 = juce::jmin (i0 + lanes, n);
                const int until = juce::jmin (i1 + lead, n);
                if (i0 + lead < n)
                    targetsAt (i0 + lead);
                if (until - stepped == lanes && i1 - i0 == lanes)
                {
                    for (int i = 0; i < lanes; ++i)
                    {
                        filterOne (i0 + i);
                        stepOne (stepped + i);
                    }
                }
                else
                {
                    for (int i = stepped; i < until; ++i)
                        stepOne (i);
                    for (int i = i0; i < i1; ++i)
                        filterOne (i);
                }
                stepped = until;
                if (i1 < n)
                    coefficientsAt (i1);

                // The group before, always a whole one.
                if (i0 > 0)
                    fast::store (out + i0 - lanes, clip (fast::load (x + ((i0 - lanes) & outputMask))));
            }

            // The last group, whole or not.
            const int last = (n - 1) / lanes * lanes;
            const auto y = clip (fast::load (x + (last & outputMask)));
            std::memcpy (out + last, &y, sizeof (float) * (size_t) (n - last));
        }
        else
        {
            // The openings of this chunk and of the next: the next chunk's
            // vactrol steps run in the same loop as this chunk's filter, so the
            // two serial recurrences overlap instead of waiting on each other.
            float openingsA[chunkSize], openingsB[chunkSize];
            float coefficient[chunkSize], gain[chunkSize], x[chunkSize];
            float* openings = openingsA;
            float* nextOpenings = openingsB;

            auto stepVactrol = [&] (const float* cvChunk, float* into, int count)
            {
                for (int i = 0; i < count; ++i)
                {
                    vactrol.step (target (cvChunk[i]));
                    into[i] = vactrol.opening();
                }
            };

            if (settled)
            {
                const float b = vactrol.opening();
                std::fill_n (openingsA, chunkSize, b);
                std::fill_n (openingsB, chunkSize, b);
                std::fill_n (coefficient, chunkSize, coefficientFor (b));
                std::fill_n (gain, chunkSize, combo ? gainFor (b) : 1.0f);
            }
            else
            {
                if (! combo)
                    std::fill_n (gain, chunkSize, 1.0f);
                stepVactrol (cv, openings, juce::jmin (chunkSize, n));
            }

            for (int start = 0; start < n; start += chunkSize)
            {
                const int m = juce::jmin (chunkSize, n - start);
                // Every chunk but the last is whole, so the next is never longer.
                const int mNext = settled ? 0 : juce::jlimit (0, chunkSize, n - start - chunkSize);
                const float* inChunk = in + start;
                const float* cvNext = mNext > 0 ? cv + start + chunkSize : cv;

                if (! filtered)
                {
                    for (int i = 0; i < m; ++i)
                        x[i] = inChunk[i] * openings[i] * openings[i];
                    stepVactrol (cvNext, nextOpenings, mNext);
                }
                else if (! inPort.patched && z1 == 0.0f && z2 == 0.0f)
                {
                    // An empty filter with nothing coming in stays empty.
                    std::fill_n (x, m, 0.0f);
                    stepVactrol (cvNext, nextOpenings, mNext);
                }
                else
                {
                    if (! settled)
                    {
                        fast::apply (coefficient, openings, m, coefficientFor);
                        if (combo)
                            fast::apply (gain, openings, m, gainFor);
                    }

                    // Two trapezoidal one-pole low-passes in series.
                    auto filterOne = [&] (int i)
                    {
                        const float u1 = (inChunk[i] - z1) * coefficient[i];
                        const float lp1 = z1 + u1;
                        z1 = lp1 + u1;

                        const float u2 = (lp1 - z2) * coefficient[i];
                        const float lp2 = z2 + u2;
                        z2 = lp2 + u2;

                        x[i] = lp2 * gain[i];
                    };

                    int i = 0;
                    for (; i < mNext; ++i)
                    {
                        filterOne (i);
                        vactrol.step (target (cvNext[i]));
                        nextOpenings[i] = vactrol.opening();
                    }
                    for (; i < m; ++i)
                        filterOne (i);
                }

                fast::apply (out + start, x, m, clip);
                if (! settled)
                    std::swap (openings, nextOpenings);
            }
        }
    }

    // A non-finite input must not leave the filter stuck for good.
    dsp::resetIfNotFinite (vactrol.fast, 0.0f);
    dsp::resetIfNotFinite (vactrol.slow, 0.0f);
    dsp::resetIfNotFinite (z1, 0.0f);
    dsp::resetIfNotFinite (z2, 0.0f);
    ch.fast = vactrol.fast;
    ch.slow = vactrol.slow;
    ch.z1 = z1;
    ch.z2 = z2;
    lamps[c].store (vactrol.opening());
}

} // namespace velunk
