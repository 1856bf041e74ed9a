#include "UncertaintyDrive.h"

#include "frame/Ports.h"
#include "modules/ModuleDsp.h"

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

        // The order of the draws below fixes every output's sequence for a seed.
        for (int i = 0; i < n; ++i)
        {
            const float w = 2.0f * draw() - 1.0f;
            pinkState[0] = 0.99886f * pinkState[0] + 0.0555179f * w;
            pinkState[1] = 0.99332f * pinkState[1] + 0.0750759f * w;
            pinkState[2] = 0.969f * pinkState[2] + 0.153852f * w;
            const float p = (pinkState[0] + pinkState[1] + pinkState[2] + 0.1848f * w) * 1.1f;
            red += (w - red) * 0.004f;
            white[i] = 5.0f * w;
            pink[i] = juce::jlimit (-5.0f, 5.0f, 5.0f * p);
            redOut[i] = juce::jlimit (-5.0f, 5.0f, 40.0f * red);

            for (int f = 0; f < 2; ++f)
            {
                auto& fl = fluct[f];
                const float rate = dsp::clampSafe ((1.0f + 0.1f * rateCv[f][i]) * rates[f], 0.01f, 50.0f);
                fl.phase += rate * dt;
                if (fl.phase >= 1.0f)
                {
                    fl.phase -= 1.0f;
                    fl.prev = fl.next;
                    fl.next = draw();
                }
                fluctOut[f][i] = 10.0f * fl.value();
            }

            const bool qHigh = pulseIn[0][i] > dsp::pulseThreshold;
            if (qHigh && ! prevPulse[0])
                qrvValue = 10.0f * std::floor (draw() * (float) levels) / (float) (levels - 1);
            prevPulse[0] = qHigh;
            qrvOut[i] = qrvValue;

            for (int s = 0; s < 2; ++s)
            {
                const bool high = pulseIn[s + 1][i] > dsp::pulseThreshold;
                if (high && ! prevPulse[s + 1])
                    srvValue[s] = 10.0f * std::pow (draw(), power);
                prevPulse[s + 1] = high;
                srvOut[s][i] = srvValue[s];
            }
        }
    }

    lamps[0].store (fluct[0].value());
    lamps[1].store (fluct[1].value());
}

} // namespace velunk
