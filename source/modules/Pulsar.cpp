/*
 * Makes five pulse streams from one clock: a swung internal clock or rising edges at the clock
 * input make ticks, two dividers count them, a seeded random draw adds a tock, and ratchet bursts
 * repeat over the measured interval. Each sample runs the tick, countTick, then burstDue with
 * startBurst or continueBurst, on member state that prepare resets.
 */
#include "Pulsar.h"

#include "frame/Ports.h"
#include "modules/ModuleDsp.h"

#include <limits>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange swingRange = parameterRange ("pen", ".swing");
const ParameterRange limitRange = parameterRange ("pen", ".limit");
} // namespace

namespace
{
// Loaded into rng by prepare, so every prepare restarts the same random sequence for tocks and the
// random rules.
constexpr uint64_t pulsarSeed = 0x243F6A8885A308D3ull;

// Only the first count entries of a set are used; count must match the listed divisions, since
// divisionAt indexes below it.
const Pulsar::DivSet divSets[Pulsar::numDivSets] = {
    { "ALL", { 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64, 96, 128 }, 16 },
    { "ODD", { 1, 3, 5, 7, 9, 11, 13, 15, 17, 21, 25, 31, 63, 127 }, 14 },
    { "EVEN", { 2, 4, 6, 8, 10, 12, 14, 16, 24, 32, 48, 64, 96, 128 }, 14 },
    { "PRIME", { 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43 }, 14 },
    { "TRIPLET", { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128 }, 14 },
    { "FIB", { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89 }, 10 },
    { "POW2", { 1, 2, 4, 8, 16, 32, 64, 128 }, 8 },
};

// The division at a knob position 0 … 10 across the set's entries.
int32_t divisionAt (const Pulsar::DivSet& set, float knob) noexcept
{
    // Example: in ALL (16 entries) a knob of 5 gives entry 8, division 12; a knob of 10 clamps to
    // entry 15, division 128.
    const float position = dsp::clampSafe (knob * 0.1f * (float) set.count, 0.0f, (float) (set.count - 1));
    return set.divisions[(int) position];
}
} // namespace

const Pulsar::DivSet& Pulsar::divSet (int index) noexcept
{
    return divSets[juce::jlimit (0, numDivSets - 1, index)];
}

Pulsar::Pulsar (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::pen::inputs);
    addOutputs (ports::pen::outputs);

    rateParam = params.getRawParameterValue (key + ".rate");
    swingParam = params.getRawParameterValue (key + ".swing");
    runParam = params.getRawParameterValue (key + ".run");
    divAParam = params.getRawParameterValue (key + ".divA");
    divBParam = params.getRawParameterValue (key + ".divB");
    ruleParam = params.getRawParameterValue (key + ".rule");
    limitParam = params.getRawParameterValue (key + ".limit");
    densityParam = params.getRawParameterValue (key + ".density");
    setParam = params.getRawParameterValue (key + ".set");
}

void Pulsar::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    clockPhase = swingPhase = 0.0f;
    countA = countB = 0;
    pulseTick = pulseA = pulseB = pulseRatchet = pulseTock = 0;
    ratchets = 1;
    ratchetDir = 1;
    // Until a burst measures an interval, bursts spread over one second of samples; countdown -1
    // means no burst is under way.
    period = (int32_t) sampleRate;
    countdown = -1;
    subInterval = 0;
    remaining = 0;
    sinceBurst = 0;
    lastClk = lastRat = ratLatched = false;
    rng = pulsarSeed;
    // 4 ms; at 48 kHz that is 192 samples.
    pulseLength = dsp::pulseLengthFor (sampleRate, 0.004);
    for (auto& lamp : lamps)
        lamp.store (0.0f, std::memory_order_relaxed);
}

float Pulsar::nextRandom() noexcept
{
    uint64_t x = rng;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    rng = x;
    // Xorshift step then a 64-bit multiply; the product's top 24 bits, times 2^-24, give a float
    // in [0, 1).
    return (float) ((x * 0x2545F4914F6CDD1Dull) >> 40) * (1.0f / 16777216.0f);
}

void Pulsar::advanceRule (int rule, int limit) noexcept
{
    limit = juce::jmax (1, limit);
    const int32_t c = ratchets;
    switch (rule)
    {
        case up:
            // Wraps after limit: with limit 4, 4 goes to 1; a count left above a lowered limit
            // wraps too, 6 giving 3.
            ratchets = (c % limit) + 1;
            break;
        case down:
            ratchets = c < 2 ? limit : c - 1;
            break;
        case upDown:
            if (c >= limit)
                ratchetDir = -1;
            if (c < 2)
                ratchetDir = 1;
            ratchets = juce::jlimit (1, limit, c + ratchetDir);
            break;
        case random:
        {
            const float u = nextRandom();
            ratchets = ((int32_t) ((float) limit * u) % limit) + 1;
            break;
        }
        // drunk, and any other rule value: one step up or down with even chances, held to 1 …
        // limit.
        default:
        {
            const float u = nextRandom();
            ratchets = juce::jlimit (1, limit, u >= 0.5f ? c + 1 : c - 1);
            break;
        }
    }
}

void Pulsar::startBurst (int rule, int limit) noexcept
{
    // The interval since the last burst, held to 10 ms … 10 s: 480 … 480000 samples at 48 kHz.
    const auto shortest = (int32_t) (0.01 * sampleRate);
    const auto longest = (int32_t) (10.0 * sampleRate);
    period = juce::jlimit (shortest, juce::jmax (shortest, longest), sinceBurst);
    sinceBurst = 0;
    advanceRule (rule, limit);
    remaining = ratchets;
    // Example: a period of 24000 with 3 ratchets gives sub-intervals of 8000.
    subInterval = period / juce::jmax (ratchets, 1);

    // The first pulse of a burst fires at once; countdown stays -1 when it was the only one. A new
    // burst replaces any under way.
    pulseRatchet = pulseLength;
    --remaining;
    countdown = remaining > 0 ? subInterval : -1;
}

inline Pulsar::Settings Pulsar::readSettings() const noexcept
{
    // At full swing the clock runs 1.6 times faster than set; the rate stays
    // below that many ticks per sample so a wrap never skips a tick.
    const float rate = dsp::clampSafe (dsp::read (rateParam), 0.0f, (float) (sampleRate * 0.5));

    Settings s;
    // Swing knob 0 … 10 becomes a depth of 0 … 0.6, so the clock runs between 0.4 and 1.6 times
    // the set rate.
    s.swingDepth = dsp::readKnob (swingParam, swingRange) * 0.1f * 0.6f;
    s.run = dsp::readSwitch (runParam);
    s.rule = dsp::readChoice (ruleParam);
    s.limit = juce::jlimit ((int) limitRange.minimum, (int) limitRange.maximum,
                            dsp::roundHalfAway (dsp::read (limitParam)));
    s.tockChance = dsp::read (densityParam) * 0.1f;
    const auto& set = divSet (dsp::readChoice (setParam));
    s.divA = divisionAt (set, dsp::read (divAParam));
    s.divB = divisionAt (set, dsp::read (divBParam));

    s.clockStep = (float) (rate / sampleRate);
    s.swingStep = (float) (0.5 * rate / sampleRate);
    return s;
}

inline void Pulsar::countTick (const Settings& s) noexcept
{
    pulseTick = pulseLength;
    if (nextRandom() < s.tockChance)
        pulseTock = pulseLength;
    // countA starts at 0, so divA 3 pulses on the third, sixth, … tick; the >= also resets a count
    // left above a lowered division.
    if (++countA >= s.divA)
    {
        countA = 0;
        pulseA = pulseLength;
    }
    if (++countB >= s.divB)
    {
        countB = 0;
        pulseB = pulseLength;
    }
}

inline bool Pulsar::burstDue (bool ratchetHigh, bool tick) noexcept
{
    // External ratchet triggers take over from the ticks until two measured
    // intervals pass without one.
    const bool overdue = (int64_t) sinceBurst >= 2 * (int64_t) period;
    bool burst = false;
    if (ratchetHigh && ! lastRat)
    {
        burst = true;
        // A rising ratchet edge always starts a burst, and latches out tick-started bursts unless
        // the input was already overdue.
        ratLatched = ! overdue;
    }
    else if (! ratchetHigh)
    {
        // While the ratchet input stays high, neither it nor ticks start a burst.
        burst = tick && ! ratLatched;
    }
    lastRat = ratchetHigh;
    // Saturates rather than wrapping after about twelve hours without a burst.
    if (sinceBurst < std::numeric_limits<int32_t>::max())
        ++sinceBurst;
    if (ratLatched && overdue)
        ratLatched = false;
    return burst;
}

inline void Pulsar::continueBurst() noexcept
{
    // After a pulse, the next comes subInterval + 1 samples later: countdown falls to 0 over
    // subInterval samples and fires on the one after.
    if (countdown >= 0 && remaining > 0)
    {
        if (countdown == 0)
        {
            pulseRatchet = pulseLength;
            --remaining;
            countdown = remaining > 0 ? subInterval : -1;
        }
        else
        {
            --countdown;
        }
    }
}

void Pulsar::process (int numSamples)
{
    const auto settings = readSettings();

    const auto& clk = inputs[ports::pen::in::clkIn].buffer;
    const auto& rat = inputs[ports::pen::in::ratIn].buffer;
    float* out[5];
    // out[o] pairs with counts[o] below, so the output ports must run tick, A, B, ratchet, tock.
    for (size_t o = 0; o < 5; ++o)
        out[o] = outputs[o].buffer.data();

    int n = blockLength (numSamples);
    for (auto& port : outputs)
        n = juce::jmin (n, (int) port.buffer.size());
    n = juce::jmin (n, (int) clk.size(), (int) rat.size());

    for (int i = 0; i < n; ++i)
    {
        const bool c = clk[(size_t) i] > dsp::pulseThreshold;
        bool tick = c && ! lastClk;
        lastClk = c;

        if (settings.run)
        {
            swingPhase += settings.swingStep;
            if (swingPhase >= 1.0f)
                swingPhase -= 1.0f;
            clockPhase += (1.0f + settings.swingDepth * std::sin (juce::MathConstants<float>::twoPi * swingPhase))
                        * settings.clockStep;
            if (clockPhase >= 1.0f)
            {
                clockPhase -= 1.0f;
                tick = true;
            }
        }

        if (tick)
            countTick (settings);

        if (burstDue (rat[(size_t) i] > dsp::pulseThreshold, tick))
            startBurst (settings.rule, settings.limit);
        else
            continueBurst();

        // Each output is high while its pulse lasts.
        int32_t* counts[5] = { &pulseTick, &pulseA, &pulseB, &pulseRatchet, &pulseTock };
        for (int o = 0; o < 5; ++o)
        {
            int32_t& left = *counts[o];
            // A count set to L keeps the output high for L samples, the setting sample included.
            out[o][i] = left >= 1 ? dsp::pulseHigh : 0.0f;
            if (left > 0)
                --left;
        }
    }

    dsp::resetIfNotFinite (clockPhase, 0.0f);
    dsp::resetIfNotFinite (swingPhase, 0.0f);

    const int32_t lampCounts[4] = { pulseTick, pulseA, pulseB, pulseRatchet };
    for (int l = 0; l < 4; ++l)
        lamps[l].store (lampCounts[l] > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
}

} // namespace velunk
