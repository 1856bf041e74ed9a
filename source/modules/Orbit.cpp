/*
 * Wires a twelve-stage StepClock into the module frame: the knobs bind on construction, prepare
 * resets the clock's state, and each block hands the clock input and the cv and pulse outputs to
 * StepClock::process, then publishes the playing step for the panel.
 */
#include "Orbit.h"

#include "frame/Ports.h"
#include "modules/ModuleDsp.h"

namespace velunk
{

Orbit::Orbit (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::rot::inputs);
    addOutputs (ports::rot::outputs);

    knobs.bind (params, key);
}

void Orbit::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    StepClock::reset();
    // 5 ms: 240 samples at 48 kHz.
    pulseLength = dsp::pulseLengthFor (sampleRate, 0.005);
}

void Orbit::process (int numSamples)
{
    const auto& clock = inputs[ports::rot::in::clk].buffer;
    auto& cv = outputs[ports::rot::out::cv].buffer;
    auto& pulse = outputs[ports::rot::out::pulse].buffer;

    const int n = juce::jmin (blockLength (numSamples), (int) cv.size(), (int) pulse.size(), (int) clock.size());
    StepClock::process (knobs, clock.data(), cv.data(), pulse.data(), n, sampleRate, pulseLength);
    activeStep.store (step, std::memory_order_relaxed);
}

} // namespace velunk
