#include "Orbit.h"

#include "modules/ModuleDsp.h"
#include "modules/Scales.h"

namespace velunk
{

Orbit::Orbit (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInput ("clk", Port::pulse);
    addOutput ("cv", Port::cv);
    addOutput ("pulse", Port::pulse);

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

    const auto& clock = inputs[0].buffer;
    auto& cv = outputs[0].buffer;
    auto& pulse = outputs[1].buffer;
    const int n = juce::jmin (blockLength (numSamples), (int) pulse.size(), (int) clock.size());

    for (int i = 0; i < n; ++i)
    {
        bool advance = false;
        if (run)
        {
            phase += increment;
            if (phase >= 1.0f)
            {
                phase -= 1.0f;
                advance = true;
            }
        }

        const bool high = clock[(size_t) i] > dsp::pulseThreshold;
        if (high && ! prevClock)
            advance = true;
        prevClock = high;

        if (advance)
        {
            step = (step + 1) % stageCount;
            pulseCountdown = pulseLength;
        }

        const float v = stageVolts[juce::jlimit (0, numStages - 1, step)];
        output += (v - output) * k;
        cv[(size_t) i] = output;

        pulse[(size_t) i] = pulseCountdown >= 1 ? dsp::pulseHigh : 0.0f;
        if (pulseCountdown > 0)
            --pulseCountdown;
    }

    dsp::resetIfNotFinite (phase, 0.0f);
    dsp::resetIfNotFinite (output, 0.0f);
    activeStep.store (step, std::memory_order_relaxed);
}

} // namespace velunk
