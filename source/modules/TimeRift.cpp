#include "TimeRift.h"

#include "frame/Ports.h"
#include "modules/ModuleDsp.h"

#include <cmath>

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange timeARange = parameterRange ("dly", ".timeA");
const ParameterRange timeBRange = parameterRange ("dly", ".timeB");
const ParameterRange tempoRange = parameterRange ("dly", ".tempo");
const ParameterRange divisionRange = parameterRange ("dly", ".divA");
const ParameterRange dampRange = parameterRange ("dly", ".damp");
const ParameterRange feedbackRange = parameterRange ("dly", ".fb");
const ParameterRange crossFeedRange = parameterRange ("dly", ".xfeed");
const ParameterRange mixRange = parameterRange ("dly", ".mix");
const ParameterRange modRateRange = parameterRange ("dly", ".modrate");
const ParameterRange modDepthRange = parameterRange ("dly", ".moddepth");
} // namespace

TimeRift::TimeRift (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::dly::inputs);
    addOutputs (ports::dly::outputs);

    pTimeA = params.getRawParameterValue (key + ".timeA");
    pTimeB = params.getRawParameterValue (key + ".timeB");
    pFb = params.getRawParameterValue (key + ".fb");
    pXfeed = params.getRawParameterValue (key + ".xfeed");
    pDamp = params.getRawParameterValue (key + ".damp");
    pModRate = params.getRawParameterValue (key + ".modrate");
    pModDepth = params.getRawParameterValue (key + ".moddepth");
    pMix = params.getRawParameterValue (key + ".mix");
    pSync = params.getRawParameterValue (key + ".sync");
    pDivA = params.getRawParameterValue (key + ".divA");
    pDivB = params.getRawParameterValue (key + ".divB");
    pTempo = params.getRawParameterValue (key + ".tempo");
    pPingPong = params.getRawParameterValue (key + ".pingpong");
}

const std::array<TimeRift::Division, 13>& TimeRift::divisions()
{
    static constexpr std::array<Division, 13> table { {
        { "1/1", 4.0 },
        { "1/2.", 3.0 },
        { "1/2", 2.0 },
        { "1/2T", 4.0 / 3.0 },
        { "1/4.", 1.5 },
        { "1/4", 1.0 },
        { "1/4T", 2.0 / 3.0 },
        { "1/8.", 0.75 },
        { "1/8", 0.5 },
        { "1/8T", 1.0 / 3.0 },
        { "1/16", 0.25 },
        { "1/16T", 1.0 / 6.0 },
        { "1/32", 0.125 },
    } };
    return table;
}

void TimeRift::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);

    const auto length = (int64_t) (3.0 * sampleRate) + 8;
    lineA.resize (length);
    lineB.resize (length);

    // The glide starts from the knob times even in sync mode, so a synced
    // delay glides to its tempo time after a prepare.
    smoothedTime[0] = dsp::readKnob (pTimeA, timeARange);
    smoothedTime[1] = dsp::readKnob (pTimeB, timeBRange);
    smoothing = dsp::smoothingCoefficient (0.08, sampleRate);

    damping[0] = damping[1] = 0.0f;
    lowCut[0] = lowCut[1] = 0.0f;
    lfoPhase = 0.0f;
    lamps[0].store (0.0f);
    lamps[1].store (0.0f);
}

void TimeRift::process (int numSamples)
{
    const double sr = sampleRate;

    double baseTime[2];
    if (dsp::readSwitch (pSync))
    {
        const double host = hostBpm.load (std::memory_order_relaxed);
        const double bpm = dsp::clampSafe (host > 1.0 ? host : (double) dsp::read (pTempo, tempoRange.defaultValue), (double) tempoRange.minimum, (double) tempoRange.maximum);
        const auto& table = divisions();
        const int divA = juce::jlimit ((int) divisionRange.minimum, (int) divisionRange.maximum, dsp::readChoice (pDivA));
        const int divB = juce::jlimit ((int) divisionRange.minimum, (int) divisionRange.maximum, dsp::readChoice (pDivB));
        baseTime[0] = table[(size_t) divA].beats * 60.0 / bpm;
        baseTime[1] = table[(size_t) divB].beats * 60.0 / bpm;
    }
    else
    {
        baseTime[0] = dsp::readKnob (pTimeA, timeARange);
        baseTime[1] = dsp::readKnob (pTimeB, timeBRange);
    }

    const float dampFollow = dsp::dampingCoefficient (dsp::readKnob (pDamp, dampRange), sr);
    const float lowCutFollow = dsp::dampingCoefficient (55.0, sr);
    const bool ping = dsp::readSwitch (pPingPong);
    const float fb = dsp::readKnob (pFb, feedbackRange);
    const float x = dsp::readKnob (pXfeed, crossFeedRange);
    const float mix = dsp::readKnob (pMix, mixRange);
    const float rate = dsp::readKnob (pModRate, modRateRange);
    const double depthSeconds = 0.001 * (double) dsp::readKnob (pModDepth, modDepthRange);

    const int n = blockLength (numSamples);
    if (n < 1)
    {
        lamps[0].store (0.0f);
        lamps[1].store (0.0f);
        return;
    }

    const float* inA = inputs[ports::dly::in::inA].buffer.data();
    const float* inB = inputs[ports::dly::in::inB].buffer.data();
    const float* tcvA = inputs[ports::dly::in::tcvA].buffer.data();
    const float* tcvB = inputs[ports::dly::in::tcvB].buffer.data();
    float* outA = outputs[ports::dly::out::outA].buffer.data();
    float* outB = outputs[ports::dly::out::outB].buffer.data();

    const float phaseStep = (float) (rate / sr);
    const float twoPi = juce::MathConstants<float>::twoPi;
    const double maxDelayA = (double) (lineA.size - 6);
    const double maxDelayB = (double) (lineB.size - 6);
    float peakA = 0.0f, peakB = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // Time inputs scale the time by 10 % a volt.
        const double targetA = dsp::clampSafe (baseTime[0] * (1.0 + 0.1 * (double) tcvA[i]), 0.005, 2.6);
        const double targetB = dsp::clampSafe (baseTime[1] * (1.0 + 0.1 * (double) tcvB[i]), 0.005, 2.6);
        smoothedTime[0] += (targetA - smoothedTime[0]) * (double) smoothing;
        smoothedTime[1] += (targetB - smoothedTime[1]) * (double) smoothing;

        lfoPhase += phaseStep;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;

        // Delays stay in double up to the read, so a slowly moving time moves
        // the read position smoothly rather than in steps of a float index.
        const float angle = twoPi * lfoPhase;
        const double dA = dsp::clampSafe (juce::jmax (smoothedTime[0] + depthSeconds * (double) std::sin (angle), 0.002) * sr, 2.0, maxDelayA);
        const double dB = dsp::clampSafe (juce::jmax (smoothedTime[1] + depthSeconds * (double) std::cos (angle), 0.002) * sr, 2.0, maxDelayB);

        const float yA = lineA.readDelayed (1.0 + dA);
        const float yB = lineB.readDelayed (1.0 + dB);

        const float fA = fb * (ping ? yB : (1.0f - x) * yA + x * yB);
        const float fB = fb * (ping ? yA : (1.0f - x) * yB + x * yA);

        damping[0] += (fA - damping[0]) * dampFollow;
        damping[1] += (fB - damping[1]) * dampFollow;
        lowCut[0] += (damping[0] - lowCut[0]) * lowCutFollow;
        lowCut[1] += (damping[1] - lowCut[1]) * lowCutFollow;
        const float backA = damping[0] - lowCut[0];
        const float backB = damping[1] - lowCut[1];

        // Inputs enter at a fifth of their voltage; the saturation bounds the
        // repeats even with feedback above 1.
        if (ping)
        {
            lineA.push (std::tanh (0.2f * inA[i] + 0.2f * inB[i] + backA));
            lineB.push (std::tanh (backB));
        }
        else
        {
            lineA.push (std::tanh (0.2f * inA[i] + backA));
            lineB.push (std::tanh (0.2f * inB[i] + backB));
        }

        outA[i] = inA[i] * (1.0f - mix) + 5.0f * yA * mix;
        outB[i] = inB[i] * (1.0f - mix) + 5.0f * yB * mix;
        peakA = juce::jmax (peakA, std::abs (yA));
        peakB = juce::jmax (peakB, std::abs (yB));
    }

    for (int k = 0; k < 2; ++k)
    {
        dsp::resetIfNotFinite (damping[k], 0.0f);
        dsp::resetIfNotFinite (lowCut[k], 0.0f);
        dsp::resetIfNotFinite (smoothedTime[k], (double) (k == 0 ? dsp::readKnob (pTimeA, timeARange) : dsp::readKnob (pTimeB, timeBRange)));
    }
    dsp::resetIfNotFinite (lfoPhase, 0.0f);

    lamps[0].store (juce::jmin (1.0f, 1.5f * peakA));
    lamps[1].store (juce::jmin (1.0f, 1.5f * peakB));
}

} // namespace velunk
