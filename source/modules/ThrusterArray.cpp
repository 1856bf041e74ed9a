#include "ThrusterArray.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <algorithm>
#include <cmath>

namespace velunk
{

ThrusterArray::ThrusterArray (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::env::inputs);
    addOutputs (ports::env::outputs);

    for (int c = 0; c < 4; ++c)
        attackParams[c] = params.getRawParameterValue (key + juce::String (c + 1) + ".attack");
    for (int c = 0; c < 4; ++c)
        decayParams[c] = params.getRawParameterValue (key + juce::String (c + 1) + ".decay");
    for (int c = 0; c < 4; ++c)
        modeParams[c] = params.getRawParameterValue (key + juce::String (c + 1) + ".mode");

    for (auto& l : lamps)
        l.store (0.0f);
    for (auto& g : manualGate)
        g.store (false);
}

// The envelopes live on across a prepare; a restart leaves every channel idle
// at 0, as at construction.
void ThrusterArray::restart() noexcept
{
    for (auto& channel : channels)
        channel = {};
}

void ThrusterArray::process (int numSamples)
{
    for (int c = 0; c < 4; ++c)
        processChannel (c, numSamples);
}

namespace
{
using Stage = ThrusterArray::Stage;
using Mode = ThrusterArray::Mode;

// A channel's running values, copied into locals for the block, and its
// per-sample factors: the decay's and the attack's step.
struct Envelope
{
    int32_t stage;
    float level;
    bool prevGate;
    float k, inc;

    // A run in which a one-shot envelope's stage stays put, from sample i:
    // a decay with the gate low, a held sustain, an idle envelope whose gate
    // stays low. Each sample takes the same steps as step() would. Returns
    // the sample after the run.
    int steadyRun (const float* trig, float* out, int i, int steps) noexcept
    {
        if (stage == Stage::decay)
        {
            while (i < steps && ! (trig[i] > dsp::pulseThreshold))
            {
                level *= k;
                if (level < 0.001f)
                {
                    level = 0.0f;
                    stage = Stage::idle;
                }
                out[i] = level * 10.0f;
                prevGate = false;
                ++i;
                if (stage != Stage::decay)
                    break;
            }
        }
        else if (stage == Stage::sustain && prevGate)
        {
            const float steady = level * 10.0f;
            while (i < steps && trig[i] > dsp::pulseThreshold)
                out[i++] = steady;
        }
        else if (stage == Stage::idle && ! prevGate)
        {
            const float steady = level * 10.0f;
            while (i < steps && ! (trig[i] > dsp::pulseThreshold))
                out[i++] = steady;
        }
        return i;
    }

    // One sample of the free-running attack-decay.
    void cyclicStep (bool gate, bool rising) noexcept
    {
        if (rising || stage == Stage::idle || stage == Stage::attack)
        {
            level += inc;
            stage = Stage::attack;
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = Stage::decay;
            }
        }
        else if (stage == Stage::decay)
        {
            level *= k;
            if (level < 0.001f)
            {
                level = 0.0f;
                stage = Stage::attack; // the next sample starts the next cycle
            }
        }
        else if (stage == Stage::sustain && ! gate)
        {
            stage = Stage::decay;
        }
    }

    // One sample of a one-shot envelope, transient or sustained.
    void oneShotStep (int mode, bool gate, bool rising) noexcept
    {
        bool peakTest = false;

        if (rising)
        {
            stage = Stage::attack;
            level += inc;
            peakTest = true;
        }
        else if (stage == Stage::decay)
        {
            level *= k;
            if (level < 0.001f)
            {
                level = 0.0f;
                stage = Stage::idle;
            }
        }
        else if (stage == Stage::sustain)
        {
            if (! gate)
                stage = Stage::decay;
        }
        else if (stage == Stage::attack)
        {
            level += inc;
            if (mode == Mode::sustained && ! gate)
                stage = Stage::decay;
            peakTest = true;
        }

        if (peakTest && level >= 1.0f)
        {
            level = 1.0f;
            stage = (mode == Mode::sustained && gate) ? Stage::sustain : Stage::decay;
        }
    }
};
} // namespace

void ThrusterArray::processChannel (int c, int numSamples) noexcept
{
    auto& ch = channels[c];

    const double dt = 1.0 / sampleRate;
    // NaN knob values land on the shortest time instead of in the level.
    const double a = dsp::clampSafe ((double) dsp::read (attackParams[c], 0.003f), 0.0005, 1.0e4);
    const double d = dsp::clampSafe ((double) dsp::read (decayParams[c], 0.35f), 0.002, 1.0e4);
    const auto k = (float) std::exp (-5.0 * dt / d);
    const auto inc = (float) (dt / a);
    const int mode = dsp::readChoice (modeParams[c]);
    const bool manual = manualGate[c].load();

    const int n = juce::jmax (0, juce::jmin (numSamples,
                                             (int) outputs[(size_t) (ports::env::out::env1 + c)].buffer.size()));
    if (n < 1)
    {
        lamps[c].store (ch.level);
        return;
    }

    const float* trig = inputs[(size_t) (ports::env::in::trig1 + c)].buffer.data();
    float* out = outputs[(size_t) (ports::env::out::env1 + c)].buffer.data();

    Envelope env { ch.stage, ch.level, ch.prevGate, k, inc };

    // An idle one-shot envelope with nothing at its trigger and no manual
    // gate (the usual state of the unused ones) holds its level all block.
    const bool held = mode != cyclic && env.stage == idle && ! manual
                   && ! inputs[(size_t) (ports::env::in::trig1 + c)].patched;
    if (held)
    {
        std::fill_n (out, n, env.level * 10.0f);
        env.prevGate = false;
    }
    const int steps = held ? 0 : n;

    // Runs in which a one-shot envelope's stage stays put go in loops of
    // their own.
    const bool runsAllowed = mode != cyclic && ! manual;

    for (int i = 0; i < steps; ++i)
    {
        if (runsAllowed)
        {
            i = env.steadyRun (trig, out, i, steps);
            if (i >= steps)
                break;
        }

        const bool gate = manual || trig[i] > dsp::pulseThreshold;
        const bool rising = gate && ! env.prevGate;
        if (mode == cyclic)
            env.cyclicStep (gate, rising);
        else
            env.oneShotStep (mode, gate, rising);

        out[i] = env.level * 10.0f;
        env.prevGate = gate;
    }

    dsp::resetIfNotFinite (env.level, 0.0f);
    ch.stage = env.stage;
    ch.level = env.level;
    ch.prevGate = env.prevGate;
    lamps[c].store (env.level);
}

} // namespace velunk
