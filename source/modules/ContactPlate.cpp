#include "ContactPlate.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <algorithm>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange transposeRange = parameterRange ("kbd", ".transpose");
const ParameterRange glideRange = parameterRange ("kbd", ".glide");
} // namespace

ContactPlate::ContactPlate (juce::AudioProcessorValueTreeState& params, const juce::String& moduleKey)
    : Module (moduleKey)
{
    addOutputs (ports::kbd::outputs);

    transposeParam = params.getRawParameterValue (moduleKey + ".transpose");
    glideParam = params.getRawParameterValue (moduleKey + ".glide");
}

void ContactPlate::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    pitchOut = 0.0f;
    pressOut = 0.0f;
}

void ContactPlate::press (int32_t touchedKey, float touchPressure)
{
    key.exchange (touchedKey);
    pressure.exchange (touchPressure);
    held.exchange (true);
    retrigger.exchange (true);
}

void ContactPlate::slide (float touchPressure)
{
    pressure.exchange (touchPressure);
}

void ContactPlate::release()
{
    held.exchange (false);
    pressure.exchange (0.0f);
}

void ContactPlate::process (int numSamples)
{
    const bool isHeld = held.load();
    const int32_t touchedKey = key.load();
    const bool struck = retrigger.exchange (false);
    const float touch = dsp::clampSafe (pressure.load(), 0.0f, 1.0f);

    const float transpose = dsp::readKnob (transposeParam, transposeRange);
    const float glide = dsp::readKnob (glideParam, glideRange);
    const float k = dsp::glideCoefficient (glide, sampleRate);

    lamp.store (isHeld ? 1.0f : 0.0f);

    const int n = blockLength (numSamples);
    if (n < 1)
        return;

    const float pitchTarget = ((float) touchedKey + transpose) * 0.1f;
    const float pressTarget = touch * 10.0f;

    // A new key while held opens with a short low gap so the next stage sees a
    // fresh edge; a key struck and released within one block still gets a pulse.
    const int gap = std::min (n / 4, 32);
    int highFrom = 0, highTo = 0;
    if (! struck)
        highTo = isHeld ? n : 0;
    else if (isHeld)
        highFrom = gap, highTo = n;
    else
        highFrom = gap, highTo = n / 2;

    float* pitch = outputs[ports::kbd::out::pitch].buffer.data();
    float* pulse = outputs[ports::kbd::out::pulse].buffer.data();
    float* press = outputs[ports::kbd::out::press].buffer.data();

    float glided = pitchOut, smoothed = pressOut;

    // Once a step moves neither glide, no later step does: both hold their
    // value for the block (the usual case between touches).
    const bool settled = glided + (pitchTarget - glided) * k == glided
                      && smoothed + (pressTarget - smoothed) * 0.002f == smoothed;
    if (settled)
    {
        std::fill_n (pitch, n, glided);
        std::fill_n (press, n, smoothed);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            glided += (pitchTarget - glided) * k;
            smoothed += (pressTarget - smoothed) * 0.002f;
            pitch[i] = glided;
            press[i] = smoothed;
        }
    }
    pitchOut = glided;
    pressOut = smoothed;

    for (int i = 0; i < n; ++i)
        pulse[i] = (i >= highFrom && i < highTo) ? dsp::pulseHigh : 0.0f;

    dsp::resetIfNotFinite (pitchOut, 0.0f);
    dsp::resetIfNotFinite (pressOut, 0.0f);
}

} // namespace velunk
