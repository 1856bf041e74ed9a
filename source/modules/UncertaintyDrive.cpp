#include "UncertaintyDrive.h"

#include "frame/Ports.h"
#include "modules/ModuleDsp.h"

#include <algorithm>
#include <cmath>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange bitsRange = parameterRange ("sou", ".n");
const ParameterRange skewRange = parameterRange ("sou", ".skew");
const ParameterRange rate1Range = parameterRange ("sou", ".rate1");
const ParameterRange rate2Range = parameterRange ("sou", ".rate2");
} // namespace

UncertaintyDrive::UncertaintyDrive (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::sou::inputs);
    addOutputs (ports::sou::outputs);

    pRate1 = params.getRawParameterValue (key + ".rate1");
    pRate2 = params.getRawParameterValue (key + ".rate2");
    pN = params.getRawParameterValue (key + ".n");
    pSkew = params.getRawParameterValue (key + ".skew");
}

void UncertaintyDrive::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    lamps[0].store (0.0f);
    lamps[1].store (0.0f);
    rng = seed;
    pinkState[0] = pinkState[1] = pinkState[2] = 0.0f;
    red = 0.0f;
    fluct[0] = {};
    fluct[1] = {};
    prevPulse[0] = prevPulse[1] = prevPulse[2] = false;
    // The held random voltages deliberately survive a prepare.
}

namespace
{
// The outputs' rows for one block; the pink and red rows are written only
// while patched.
struct DriveOutputs
{
    float* white;
    float* pink;
    float* red;
    float* fluct[2];
    float* qrv;
    float* srv[2];
    bool pinkOn, redOn;
};

// The generator and every running value, copied into locals for the block:
// kept in members, each would be stored and loaded again around every
// output write, which the compiler must assume may alias them, and that
// store-load chain would set the loop's pace.
struct DriveRun
{
    uint64_t state;
    UncertaintyDrive::Fluctuation fl[2];
    bool wasHigh[3];
    float heldQ;
    float heldS[2];

    float dt, power;
    int levels;
    float rates[2];

    // One sample of every output; the coloured noises' rows take the white
    // sample, to be filtered afterwards. The order of the draws fixes every
    // output's sequence for a seed.
    void sample (int i, const float* const (&rateCv)[2], const float* const (&pulseIn)[3],
                 const DriveOutputs& out) noexcept
    {
        const float w = 2.0f * UncertaintyDrive::drawFrom (state) - 1.0f;
        out.white[i] = 5.0f * w;
        if (out.pinkOn)
            out.pink[i] = w;
        if (out.redOn)
            out.red[i] = w;

        for (int f = 0; f < 2; ++f)
        {
            // Below the minimum, NaN included, is the minimum.
            const float unclamped = (1.0f + 0.1f * rateCv[f][i]) * rates[f];
            const float rate = std::min (50.0f, unclamped >= 0.01f ? unclamped : 0.01f);
            fl[f].phase += rate * dt;
            if (fl[f].phase >= 1.0f)
            {
                fl[f].phase -= 1.0f;
                fl[f].prev = fl[f].next;
                fl[f].next = UncertaintyDrive::drawFrom (state);
            }
            out.fluct[f][i] = 10.0f * fl[f].value();
        }

        const bool qHigh = pulseIn[0][i] > dsp::pulseThreshold;
        if (qHigh && ! wasHigh[0])
            heldQ = 10.0f * std::floor (UncertaintyDrive::drawFrom (state) * (float) levels) / (float) (levels - 1);
        wasHigh[0] = qHigh;
        out.qrv[i] = heldQ;

        for (int s = 0; s < 2; ++s)
        {
            const bool high = pulseIn[s + 1][i] > dsp::pulseThreshold;
            if (high && ! wasHigh[s + 1])
                heldS[s] = 10.0f * std::pow (UncertaintyDrive::drawFrom (state), power);
            wasHigh[s + 1] = high;
            out.srv[s][i] = heldS[s];
        }
    }
};

// The coloured noises are filtered from the white samples their outputs hold
// now, each in a loop of its own (each filter is one chain of sums that sets
// its loop's pace). They are clamped by minimum and maximum over whole
// vectors afterwards: inside the filter loop the compiler makes a clamp a
// compare and jump, which random samples mispredict often. The noise is
// never NaN, so both give the same values.
inline void filterPink (float* pink, int n, float (&pinkState)[3]) noexcept
{
    float pink0 = pinkState[0], pink1 = pinkState[1], pink2 = pinkState[2];
    for (int i = 0; i < n; ++i)
    {
        const float w = pink[i];
        pink0 = 0.99886f * pink0 + 0.0555179f * w;
        pink1 = 0.99332f * pink1 + 0.0750759f * w;
        pink2 = 0.969f * pink2 + 0.153852f * w;
        pink[i] = 5.0f * ((pink0 + pink1 + pink2 + 0.1848f * w) * 1.1f);
    }
    for (int i = 0; i < n; ++i)
        pink[i] = std::max (-5.0f, std::min (5.0f, pink[i]));
    pinkState[0] = pink0;
    pinkState[1] = pink1;
    pinkState[2] = pink2;
}

// As filterPink, for the red noise.
inline void filterRed (float* redOut, int n, float& red) noexcept
{
    float redValue = red;
    for (int i = 0; i < n; ++i)
    {
        redValue += (redOut[i] - redValue) * 0.004f;
        redOut[i] = 40.0f * redValue;
    }
    for (int i = 0; i < n; ++i)
        redOut[i] = std::max (-5.0f, std::min (5.0f, redOut[i]));
    red = redValue;
}
} // namespace

void UncertaintyDrive::restart() noexcept
{
    qrvValue = 0.0f;
    srvValue[0] = srvValue[1] = 0.0f;
}

void UncertaintyDrive::process (int numSamples)
{
    if (resetRequest.exchange (false))
    {
        qrvValue = 0.0f;
        srvValue[0] = srvValue[1] = 0.0f;
        prevPulse[0] = prevPulse[1] = prevPulse[2] = false;
    }

    const float dt = (float) (1.0 / sampleRate);
    const int bits = juce::jlimit ((int) bitsRange.minimum, (int) bitsRange.maximum,
                                   dsp::roundHalfAway (dsp::read (pN, bitsRange.defaultValue)));
    const int levels = 1 << bits;
    const float skew = dsp::readKnob (pSkew, skewRange);
    const float power = std::exp2 ((skew - 5.0f) / 2.5f);
    const float rates[2] { dsp::readKnob (pRate1, rate1Range), dsp::readKnob (pRate2, rate2Range) };

    const int n = blockLength (numSamples);

    if (n > 0)
    {
        namespace jack = ports::sou;
        const float* rateCv[2] { inputs[jack::in::rateCv1].buffer.data(), inputs[jack::in::rateCv2].buffer.data() };
        const float* pulseIn[3] { inputs[jack::in::qrvPulse].buffer.data(), inputs[jack::in::srvPulse1].buffer.data(),
                                  inputs[jack::in::srvPulse2].buffer.data() };
        const DriveOutputs out { outputs[jack::out::white].buffer.data(),
                                 outputs[jack::out::pink].buffer.data(),
                                 outputs[jack::out::red].buffer.data(),
                                 { outputs[jack::out::fluct1].buffer.data(), outputs[jack::out::fluct2].buffer.data() },
                                 outputs[jack::out::qrv].buffer.data(),
                                 { outputs[jack::out::srv1].buffer.data(), outputs[jack::out::srv2].buffer.data() },
                                 outputs[jack::out::pink].patched,
                                 outputs[jack::out::red].patched };

        DriveRun run { rng,
                       { fluct[0], fluct[1] },
                       { prevPulse[0], prevPulse[1], prevPulse[2] },
                       qrvValue,
                       { srvValue[0], srvValue[1] },
                       dt,
                       power,
                       levels,
                       { rates[0], rates[1] } };
        for (int i = 0; i < n; ++i)
            run.sample (i, rateCv, pulseIn, out);

        // A filter nobody hears holds its state.
        if (out.pinkOn)
            filterPink (out.pink, n, pinkState);
        if (out.redOn)
            filterRed (out.red, n, red);

        rng = run.state;
        fluct[0] = run.fl[0];
        fluct[1] = run.fl[1];
        for (int k = 0; k < 3; ++k)
            prevPulse[k] = run.wasHigh[k];
        qrvValue = run.heldQ;
        srvValue[0] = run.heldS[0];
        srvValue[1] = run.heldS[1];
    }

    lamps[0].store (fluct[0].value());
    lamps[1].store (fluct[1].value());
}

} // namespace velunk
