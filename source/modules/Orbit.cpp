#include "Orbit.h"

#include "frame/Ports.h"

#include "modules/ModuleDsp.h"
#include "modules/Scales.h"

namespace velunk
{

Orbit::Orbit (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::rot::inputs);
    addOutputs (ports::rot::outputs);

    rateParam = params.getRawParameterValue (key + ".rate");
    stepsParam = params.getRawParameterValue (key + ".steps");
    glideParam = params.getRawParameterValue (key + ".glide");
    runParam = params.getRawParameterValue (key + ".run");
    rootParam = params.getRawParameterValue (key + ".root");
    scaleParam = params.getRawParameterValue (key + ".scale");
    quantParam = params.getRawParameterValue (key + ".quant");
    for (int i = 0; i < numStages; ++i)
        stageParams[(size_t) i] = params.getRawParameterValue (key + ".s" + juce::String (i + 1));
}

void Orbit::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    phase = 0.0f;
    output = 0.0f;
    step = 0;
    pulseCountdown = 0;
    prevClock = false;
    pulseLength = dsp::pulseLengthFor (sampleRate, 0.005);
}

void Orbit::process (int numSamples)
{
    // At most one internal tick per sample, however the rate is set.
    const float rate = dsp::clampSafe (dsp::read (rateParam), 0.0f, (float) sampleRate);
    const int32_t stageCount = juce::jlimit (1, numStages, dsp::roundHalfAway (dsp::read (stepsParam)));
    const bool run = dsp::readSwitch (runParam);
    const double glide = dsp::clampSafe ((double) dsp::read (glideParam), 0.0, 3600.0);
    const float k = dsp::glideCoefficient (glide, sampleRate);
    const float increment = (float) (rate / sampleRate);

    // The stage voltages cannot change within a block, so they are quantised once.
    float stageVolts[numStages];
    const bool quantise = dsp::readSwitch (quantParam);
    const int root = juce::jlimit (0, 11, dsp::readChoice (rootParam));
    const auto& scale = scales::byIndex (dsp::readChoice (scaleParam));
    for (int i = 0; i < numStages; ++i)
    {
        const float v = dsp::read (stageParams[(size_t) i]);
        stageVolts[i] = quantise ? scales::quantise (scale, root, v) : v;
    }

    const auto& clock = inputs[ports::rot::in::clk].buffer;
    auto& cv = outputs[ports::rot::out::cv].buffer;
    auto& pulse = outputs[ports::rot::out::pulse].buffer;
    const int n = juce::jmin (blockLength (numSamples), (int) pulse.size(), (int) clock.size());

    // The state lives in locals while the block runs: the output stores could
    // otherwise alias it and force a reload every sample.
    float ph = phase, out = output;
    int32_t st = step, countdown = pulseCountdown;
    bool prev = prevClock;

    for (int i = 0; i < n; ++i)
    {
        bool advance = false;
        if (run)
        {
            ph += increment;
            if (ph >= 1.0f)
            {
                ph -= 1.0f;
                advance = true;
            }
        }

        const bool high = clock[(size_t) i] > dsp::pulseThreshold;
        if (high && ! prev)
            advance = true;
        prev = high;

        if (advance)
        {
            st = (st + 1) % stageCount;
            countdown = pulseLength;
        }

        const float v = stageVolts[juce::jlimit (0, numStages - 1, st)];
        out += (v - out) * k;
        cv[(size_t) i] = out;

        pulse[(size_t) i] = countdown >= 1 ? dsp::pulseHigh : 0.0f;
        if (countdown > 0)
            --countdown;
    }

    phase = ph;
    output = out;
    step = st;
    pulseCountdown = countdown;
    prevClock = prev;

    dsp::resetIfNotFinite (phase, 0.0f);
    dsp::resetIfNotFinite (output, 0.0f);
    activeStep.store (step, std::memory_order_relaxed);
}

} // namespace velunk
