#include "Bridge.h"

#include "ModuleDsp.h"
#include "frame/Ports.h"

#include <cmath>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange levelRange = parameterRange ("out", ".lev");
const ParameterRange panRange = parameterRange ("out", ".pan");
const ParameterRange masterRange = parameterRange ("out", ".master");
} // namespace

Bridge::Bridge (juce::AudioProcessorValueTreeState& params) : Module ("bridge")
{
    addInputs (ports::out::inputs);

    for (int c = 0; c < 4; ++c)
    {
        const auto number = juce::String (c + 1);
        levelParams[c] = params.getRawParameterValue ("out.lev" + number);
        panParams[c] = params.getRawParameterValue ("out.pan" + number);
    }
    masterParam = params.getRawParameterValue ("out.master");
}

void Bridge::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);
    left.assign ((size_t) juce::jmax (0, blockSize), 0.0f);
    right.assign ((size_t) juce::jmax (0, blockSize), 0.0f);
}

void Bridge::process (int numSamples)
{
    const int n = juce::jmin (numSamples, (int) left.size());
    if (n < 1)
        return;

    float* l = left.data();
    float* r = right.data();
    std::fill_n (l, n, 0.0f);
    std::fill_n (r, n, 0.0f);

    for (int c = 0; c < 4; ++c)
    {
        const float g = dsp::clampTo (dsp::read (levelParams[c]), levelRange) * 0.1f;
        if (! (g > 0.0001f))
            continue;

        const float a = (dsp::clampTo (dsp::read (panParams[c]), panRange) + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
        const float gl = g * std::cos (a);
        const float gr = g * std::sin (a);
        const float* in = inputs[(size_t) (ports::out::in::in1 + c)].buffer.data();

        for (int i = 0; i < n; ++i)
        {
            const float x = in[i] * 0.2f;
            l[i] += x * gl;
            r[i] += x * gr;
        }
    }

    const float m = dsp::clampTo (dsp::read (masterParam), masterRange) * 0.1f;
    const float drive = m * m * 1.4f;

    double sumL = 0.0, sumR = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Nothing but finite samples may reach the audio device, whatever a
        // feedback patch produced upstream.
        const float yl = dsp::finiteOrZero (std::tanh (drive * l[i]));
        const float yr = dsp::finiteOrZero (std::tanh (drive * r[i]));
        l[i] = yl;
        r[i] = yr;
        sumL += (double) yl * (double) yl;
        sumR += (double) yr * (double) yr;
    }

    meterL.store (std::min (1.0f, 3.0f * (float) std::sqrt (sumL / n)));
    meterR.store (std::min (1.0f, 3.0f * (float) std::sqrt (sumR / n)));
}

} // namespace velunk
