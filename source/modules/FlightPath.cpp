/*
 * Runs a two-lane step sequencer. Each lane binds its knobs under the module key plus "A" or "B".
 * prepare resets both lanes and sets the pulse length from the sample rate. process runs lane 0
 * and then lane 1, each on its own clock input and its own cv and pulse outputs, and stores each
 * lane's step for the panel.
 */
#include "FlightPath.h"

#include "frame/Ports.h"
#include "modules/ModuleDsp.h"

namespace velunk
{

FlightPath::FlightPath (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::seq::inputs);
    addOutputs (ports::seq::outputs);

    lanes[0].bind (params, key + "A");
    lanes[1].bind (params, key + "B");
}

void FlightPath::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    for (auto& lane : lanes)
        lane.reset();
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
    // Lane 1's clock is the port just after clkA.
    const auto& clock = inputs[(size_t) (ports::seq::in::clkA + s)].buffer;
    auto& cv = outputs[(size_t) (s == 0 ? ports::seq::out::cvA : ports::seq::out::cvB)].buffer;
    auto& pulse = outputs[(size_t) (s == 0 ? ports::seq::out::pulseA : ports::seq::out::pulseB)].buffer;

    // n is the smallest of the block length and the three buffer sizes, so the lane never reads or
    // writes past any of them.
    const int n = juce::jmin (blockLength (numSamples), (int) cv.size(), (int) pulse.size(), (int) clock.size());
    lane.process (lane, clock.data(), cv.data(), pulse.data(), n, sampleRate, pulseLength);
    activeStep[s].store (lane.step, std::memory_order_relaxed);
}

} // namespace velunk
