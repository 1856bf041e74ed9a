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
    const int bits = juce::jlimit ((int) bitsRange.minimum, (int) bitsRange.maximum, dsp::roundHalfAway (dsp::read (pN, bitsRange.defaultValue)));
    const int levels = 1 << bits;
    const float skew = dsp::readKnob (pSkew, skewRange);
    const float power = std::exp2 ((skew - 5.0f) / 2.5f);
    const float rates[2] { dsp::readKnob (pRate1, rate1Range),
                           dsp::readKnob (pRate2, rate2Range) };

    const int n = blockLength (numSamples);

    if (n > 0)
    {
        namespace jack = ports::sou;
        const float* rateCv[2] { inputs[jack::in::rateCv1].buffer.data(), inputs[jack::in::rateCv2].buffer.data() };
        const float* pulseIn[3] { inputs[jack::in::qrvPulse].buffer.data(), inputs[jack::in::srvPulse1].buffer.data(),
                                 inputs[jack::in::srvPulse2].buffer.data() };
        float* white = outputs[jack::out::white].buffer.data();
        float* pink = outputs[jack::out::pink].buffer.data();
        float* redOut = outputs[jack::out::red].buffer.data();
        float* fluctOut[2] { outputs[jack::out::fluct1].buffer.data(), outputs[jack::out::fluct2].buffer.data() };
        float* qrvOut = outputs[jack::out::qrv].buffer.data();
        float* srvOut[2] { outputs[jack::out::srv1].buffer.data(), outputs[jack::out::srv2].buffer.data() };
        const bool pinkOn = outputs[jack::out::pink].patched;
        const bool redOn = outputs[jack::out::red].patched;

        // The generator and every running value are copied into locals for
        // the block: kept in members, each would be stored and loaded again
        // around every output write, which the compiler must assume may
        // alias them, and that store-load chain would set the loop's pace.
        uint64_t state = rng;
        float pink0 = pinkState[0], pink1 = pinkState[1], pink2 = pinkState[2];
        float redValue = red;
        Fluctuation fl[2] { fluct[0], fluct[1] };
        bool wasHigh[3] { prevPulse[0], prevPulse[1], prevPulse[2] };
        float heldQ = qrvValue;
        float heldS[2] { srvValue[0], srvValue[1] };

        // The order of the draws below fixes every output's sequence for a seed.
        for (int i = 0; i < n; ++i)
        {
            const float w = 2.0f * drawFrom (state) - 1.0f;
            white[i] = 5.0f * w;
            if (pinkOn)
                pink[i] = w;
            if (redOn)
                redOut[i] = w;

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
                    fl[f].next = drawFrom (state);
                }
                fluctOut[f][i] = 10.0f * fl[f].value();
            }

            const bool qHigh = pulseIn[0][i] > dsp::pulseThreshold;
            if (qHigh && ! wasHigh[0])
                heldQ = 10.0f * std::floor (drawFrom (state) * (float) levels) / (float) (levels - 1);
            wasHigh[0] = qHigh;
            qrvOut[i] = heldQ;

            for (int s = 0; s < 2; ++s)
            {
                const bool high = pulseIn[s + 1][i] > dsp::pulseThreshold;
                if (high && ! wasHigh[s + 1])
                    heldS[s] = 10.0f * std::pow (drawFrom (state), power);
                wasHigh[s + 1] = high;
                srvOut[s][i] = heldS[s];
            }
        }

        // The coloured noises are filtered from the white samples their
        // outputs hold now, each in a loop of its own (each filter is one
        // chain of sums that sets its loop's pace), and only while patched:
        // a filter nobody hears holds its state. They are clamped by minimum
        // and maximum over whole vectors afterwards: inside the filter loop
        // the compiler makes a clamp a compare and jump, which random samples
        // mispredict often. The noise is never NaN, so both give the same values.
        if (pinkOn)
        {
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
        }
        if (redOn)
        {
            for (int i = 0; i < n; ++i)
            {
                redValue += (redOut[i] - redValue) * 0.004f;
                redOut[i] = 40.0f * redValue;
            }
            for (int i = 0; i < n; ++i)
                redOut[i] = std::max (-5.0f, std::min (5.0f, redOut[i]));
        }

        rng = state;
        pinkState[0] = pink0;
        pinkState[1] = pink1;
        pinkState[2] = pink2;
        red = redValue;
        fluct[0] = fl[0];
        fluct[1] = fl[1];
        for (int k = 0; k < 3; ++k)
            prevPulse[k] = wasHigh[k];
        qrvValue = heldQ;
        srvValue[0] = heldS[0];
        srvValue[1] = heldS[1];
    }

    lamps[0].store (fluct[0].value());
    lamps[1].store (fluct[1].value());
}

} // namespace velunk
