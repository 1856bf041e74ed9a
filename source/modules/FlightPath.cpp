#include "FlightPath.h"

#include "frame/Ports.h"

#include "modules/ModuleDsp.h"

namespace velunk
{

FlightPath::FlightPath (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::seq::inputs);
    addOutputs (ports::seq::outputs);

    const char* laneLetters[2] = { "A", "B" };
    for (int s = 0; s < 2; ++s)
    {
        const juce::String prefix = key + laneLetters[s];
        auto& lane = lanes[s];
        lane.rate = params.getRawParameterValue (prefix + ".rate");
        lane.steps = params.getRawParameterValue (prefix + ".steps");
        lane.glide = params.getRawParameterValue (prefix + ".glide");
        lane.run = params.getRawParameterValue (prefix + ".run");
        lane.root = params.getRawParameterValue (prefix + ".root");
        lane.scale = params.getRawParameterValue (prefix + ".scale");
        lane.quant = params.getRawParameterValue (prefix + ".quant");
        for (int i = 0; i < numStages; ++i)
            lane.stages[(size_t) i] = params.getRawParameterValue (prefix + ".s" + juce::String (i + 1));
    }
}

void FlightPath::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    for (auto& lane : lanes)
    {
        lane.phase = 0.0f;
        lane.output = 0.0f;
        lane.step = 0;
        lane.pulseCountdown = 0;
        lane.prevClock = false;
    }
    pulseLength = dsp::pulseLengthFor (sampleRate, 0.005);
}

void FlightPath::process (int numSamples)
{
    processLane (0, numSamples);
    processLane (1, numSamples);
}

void FlightPath::processLane (int s, int numSamples) noexcept
{
    auto& lane = lanes[s];
    const auto& clock = inputs[(size_t) (ports::seq::in::clkA + s)].buffer;
    auto& cv = outputs[(size_t) (s == 0 ? ports::seq::out::cvA : ports::seq::out::cvB)].buffer;
    auto& pulse = outputs[(size_t) (s == 0 ? ports::seq::out::pulseA : ports::seq::out::pulseB)].buffer;

    // At most one internal tick per sample, however the rate is set.
    const float rate = dsp::clampSafe (dsp::read (lane.rate), 0.0f, (float) sampleRate);
    const int32_t stageCount = juce::jlimit (1, numStages, dsp::roundHalfAway (dsp::read (lane.steps)));
    const bool run = dsp::readSwitch (lane.run);
    const double glide = dsp::clampSafe ((double) dsp::read (lane.glide), 0.0, 3600.0);
    const float k = dsp::glideCoefficient (glide, sampleRate);
    const float increment = (float) (rate / sampleRate);

    // The stage voltages cannot change within a block, so they are quantised once.
    float stageVolts[numStages];
    const bool quantise = dsp::readSwitch (lane.quant);
    const int root = juce::jlimit (0, 11, dsp::readChoice (lane.root));
    const auto& scale = scales::byIndex (dsp::readChoice (lane.scale));
    for (int i = 0; i < numStages; ++i)
    {
        const float v = dsp::read (lane.stages[(size_t) i]);
        stageVolts[i] = quantise ? scales::quantise (scale, root, v) : v;
    }

    const int n = juce::jmin (blockLength (numSamples), (int) cv.size(), (int) pulse.size(), (int) clock.size());

    // The state lives in locals while the block runs: the output stores could
    // otherwise alias it and force a reload every sample.
    float phase = lane.phase, output = lane.output;
    int32_t step = lane.step, countdown = lane.pulseCountdown;
    bool prevClock = lane.prevClock;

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
            countdown = pulseLength;
        }

        const float v = stageVolts[juce::jlimit (0, numStages - 1, step)];
        output += (v - output) * k;
        cv[(size_t) i] = output;

        pulse[(size_t) i] = countdown >= 1 ? dsp::pulseHigh : 0.0f;
        if (countdown > 0)
            --countdown;
    }

    lane.phase = phase;
    lane.output = output;
    lane.step = step;
    lane.pulseCountdown = countdown;
    lane.prevClock = prevClock;

    dsp::resetIfNotFinite (lane.phase, 0.0f);
    dsp::resetIfNotFinite (lane.output, 0.0f);
    activeStep[s].store (lane.step, std::memory_order_relaxed);
}

} // namespace velunk
