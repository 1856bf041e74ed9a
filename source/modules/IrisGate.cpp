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
namespace fast = dsp::fast;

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

// The vactrol's target for a control voltage.
inline float targetOf (float volts, float offset) noexcept
{
    return dsp::clampSafe (volts * 0.1f + offset, 0.0f, 1.0f);
}

// The filter's coefficient and gain for an opening b, and the soft clip
// after it; one sample or eight at a time.
struct GateCurves
{
    float maxCutoff, piOverRate;

    template <typename F>
    F coefficientFor (F b) const noexcept
    {
        const F fc = 18.0f * fast::exp2 (9.3f * b);
        const F g = fast::tan (piOverRate * fast::select (maxCutoff < fc, F {} + maxCutoff, fc));
        return g / (1.0f + g);
    }

    template <typename F>
    static F gainFor (F b) noexcept
    {
        return fast::powUnit (b, 1.6f);
    }

    template <typename F>
    static F clip (F v) noexcept
    {
        return 6.0f * fast::tanh (v / 6.0f);
    }
};

// One channel's block as its filter sees it.
struct GateBlock
{
    const float* in;
    const float* cv;
    float* out;
    int n;
    float offset;
    GateCurves curves;
    bool combo;
};

// The filter fed and moved on eight samples at a time. The vactrol runs two
// groups ahead of the filter, and the next group's coefficients and this
// group's clip are worked out beside the two serial recurrences, which wait
// on neither: the vactrol's steps of group g + 2 go sample by sample with the
// filter's of group g. Each step and each per-sample function is the same as
// one at a time.
struct GroupedFilter
{
    static constexpr int lanes = fast::lanes;
    static constexpr int lead = 2 * lanes;
    static constexpr int ringSize = 4 * lanes;
    static constexpr int ringMask = ringSize - 1;
    // The filter's output of two groups: a group is clipped one group
    // later, when its samples, stored one by one, have long left the
    // store queue and load as one vector without waiting.
    static constexpr int outputMask = 2 * lanes - 1;

    float targetRing[ringSize] {}, fastRing[ringSize] {}, slowRing[ringSize] {};
    float coefficientRing[ringSize] {}, gainRing[ringSize];
    float x[2 * lanes] {};

    // The targets of the group from i0 on (a multiple of the lanes),
    // eight at a time, as targetOf has them.
    void targetsAt (const GateBlock& block, int i0) noexcept
    {
        const int count = juce::jmin (lanes, block.n - i0);
        fast::Floats volts;
        if (count == lanes)
        {
            volts = fast::load (block.cv + i0);
        }
        else
        {
            float part[lanes] {};
            std::copy_n (block.cv + i0, count, part);
            volts = fast::load (part);
        }
        const auto v = volts * 0.1f + block.offset;
        // NaN fails the first test and lands on 0, as clampSafe has it.
        fast::store (targetRing + (i0 & ringMask),
                     fast::select (v >= 0.0f, fast::select (v > 1.0f, fast::broadcast (1.0f), v), fast::Floats {}));
    }

    void stepOne (Vactrol& vactrol, int i) noexcept
    {
        vactrol.step (targetRing[i & ringMask]);
        fastRing[i & ringMask] = vactrol.fast;
        slowRing[i & ringMask] = vactrol.slow;
    }

    // The coefficients of the group from i0 on (a multiple of the
    // lanes); the last group's spare lanes hold earlier stages, worked
    // out and unread.
    void coefficientsAt (const GateBlock& block, int i0) noexcept
    {
        const auto b = 0.65f * fast::load (fastRing + (i0 & ringMask))
                     + 0.35f * fast::load (slowRing + (i0 & ringMask));
        fast::store (coefficientRing + (i0 & ringMask), block.curves.coefficientFor (b));
        if (block.combo)
            fast::store (gainRing + (i0 & ringMask), GateCurves::gainFor (b));
    }

    // Two trapezoidal one-pole low-passes in series.
    void filterOne (const GateBlock& block, int i, float& z1, float& z2) noexcept
    {
        const float co = coefficientRing[i & ringMask];
        const float u1 = (block.in[i] - z1) * co;
        const float lp1 = z1 + u1;
        z1 = lp1 + u1;

        const float u2 = (lp1 - z2) * co;
        const float lp2 = z2 + u2;
        z2 = lp2 + u2;

        x[i & outputMask] = lp2 * gainRing[i & ringMask];
    }

    void run (const GateBlock& block, Vactrol& vactrol, float& z1, float& z2) noexcept
    {
        const int n = block.n;
        std::fill_n (gainRing, ringSize, 1.0f);

        int stepped = 0;
        for (int i0 = 0; i0 < juce::jmin (lead, n); i0 += lanes)
            targetsAt (block, i0);
        for (; stepped < juce::jmin (lead, n); ++stepped)
            stepOne (vactrol, stepped);
        coefficientsAt (block, 0);

        for (int i0 = 0; i0 < n; i0 += lanes)
        {
            const int i1 = juce::jmin (i0 + lanes, n);
            const int until = juce::jmin (i1 + lead, n);
            if (i0 + lead < n)
                targetsAt (block, i0 + lead);
            if (until - stepped == lanes && i1 - i0 == lanes)
            {
                for (int i = 0; i < lanes; ++i)
                {
                    filterOne (block, i0 + i, z1, z2);
                    stepOne (vactrol, stepped + i);
                }
            }
            else
            {
                for (int i = stepped; i < until; ++i)
                    stepOne (vactrol, i);
                for (int i = i0; i < i1; ++i)
                    filterOne (block, i, z1, z2);
            }
            stepped = until;
            if (i1 < n)
                coefficientsAt (block, i1);

            // The group before, always a whole one.
            if (i0 > 0)
                fast::store (block.out + i0 - lanes, GateCurves::clip (fast::load (x + ((i0 - lanes) & outputMask))));
        }

        // The last group, whole or not.
        const int last = (n - 1) / lanes * lanes;
        const auto y = GateCurves::clip (fast::load (x + (last & outputMask)));
        std::memcpy (block.out + last, &y, sizeof (float) * (size_t) (n - last));
    }
};

// The vactrol's steps over count samples, its openings into `into`.
inline void stepVactrol (Vactrol& vactrol, float offset, const float* cvChunk, float* into, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        vactrol.step (targetOf (cvChunk[i], offset));
        into[i] = vactrol.opening();
    }
}

// The filter in chunks: the openings of this chunk and of the next, the
// next chunk's vactrol steps in the same loop as this chunk's filter, so the
// two serial recurrences overlap instead of waiting on each other.
struct ChunkedFilter
{
    float openingsA[chunkSize], openingsB[chunkSize];
    float coefficient[chunkSize], gain[chunkSize], x[chunkSize];

    // A filtered chunk of m samples from inChunk, and the next chunk's mNext
    // vactrol steps beside it.
    void filterChunk (const GateBlock& block, Vactrol& vactrol, float& z1, float& z2, const float* inChunk,
                      const float* openings, bool settled, int m, const float* cvNext, float* nextOpenings,
                      int mNext) noexcept
    {
        if (! settled)
        {
            fast::apply (coefficient, openings, m, [&] (auto b) { return block.curves.coefficientFor (b); });
            if (block.combo)
                fast::apply (gain, openings, m, [] (auto b) { return GateCurves::gainFor (b); });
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
            vactrol.step (targetOf (cvNext[i], block.offset));
            nextOpenings[i] = vactrol.opening();
        }
        for (; i < m; ++i)
            filterOne (i);
    }

    void run (const GateBlock& block, Vactrol& vactrol, float& z1, float& z2, bool filtered, bool inPatched,
              bool settled) noexcept
    {
        const int n = block.n;
        float* openings = openingsA;
        float* nextOpenings = openingsB;

        if (settled)
        {
            const float b = vactrol.opening();
            std::fill_n (openingsA, chunkSize, b);
            std::fill_n (openingsB, chunkSize, b);
            std::fill_n (coefficient, chunkSize, block.curves.coefficientFor (b));
            std::fill_n (gain, chunkSize, block.combo ? GateCurves::gainFor (b) : 1.0f);
        }
        else
        {
            if (! block.combo)
                std::fill_n (gain, chunkSize, 1.0f);
            stepVactrol (vactrol, block.offset, block.cv, openings, juce::jmin (chunkSize, n));
        }

        for (int start = 0; start < n; start += chunkSize)
        {
            const int m = juce::jmin (chunkSize, n - start);
            // Every chunk but the last is whole, so the next is never longer.
            const int mNext = settled ? 0 : juce::jlimit (0, chunkSize, n - start - chunkSize);
            const float* inChunk = block.in + start;
            const float* cvNext = mNext > 0 ? block.cv + start + chunkSize : block.cv;

            if (! filtered)
            {
                for (int i = 0; i < m; ++i)
                    x[i] = inChunk[i] * openings[i] * openings[i];
                stepVactrol (vactrol, block.offset, cvNext, nextOpenings, mNext);
            }
            else if (! inPatched && z1 == 0.0f && z2 == 0.0f)
            {
                // An empty filter with nothing coming in stays empty.
                std::fill_n (x, m, 0.0f);
                stepVactrol (vactrol, block.offset, cvNext, nextOpenings, mNext);
            }
            else
            {
                filterChunk (block, vactrol, z1, z2, inChunk, openings, settled, m, cvNext, nextOpenings, mNext);
            }

            fast::apply (block.out + start, x, m, [] (auto v) { return GateCurves::clip (v); });
            if (! settled)
                std::swap (openings, nextOpenings);
        }
    }
};
} // namespace

void IrisGate::processChannel (int c, int numSamples) noexcept
{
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

    // With no cable at the control input the target holds still; once a step
    // towards it changes neither stage, no later step does, and the opening
    // stays as it is for the whole block.
    bool settled = false;
    if (! cvPort.patched)
    {
        auto probe = vactrol;
        probe.step (targetOf (0.0f, offset));
        settled = probe.fast == vactrol.fast && probe.slow == vactrol.slow;
    }

    float z1 = ch.z1, z2 = ch.z2;

    if (! outPort.patched)
    {
        // Nobody hears this channel: only the opening moves on (its lamp
        // shows it), and the filter waits empty for a cable.
        if (! settled)
            for (int i = 0; i < n; ++i)
                vactrol.step (targetOf (cv[i], offset));
        z1 = z2 = 0.0f;
    }
    else
    {
        const auto sr = (float) sampleRate;
        const GateBlock block {
            in, cv, out, n, offset, { 0.45f * sr, juce::MathConstants<float>::pi / sr }, mode == comboMode
        };
        const bool filtered = mode != gateMode;

        if (filtered && inPort.patched && ! settled)
        {
            GroupedFilter grouped;
            grouped.run (block, vactrol, z1, z2);
        }
        else
        {
            ChunkedFilter chunked;
            chunked.run (block, vactrol, z1, z2, filtered, inPort.patched, settled);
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
