/*
 * Runs a sixteen-band vocoder on each audio block. The constructor binds the parameters, and
 * prepare clears all filter and envelope state and marks the coefficients stale. process reads the
 * knobs once per block. If both inputs and the carrier bank are silent, it writes zeros instead.
 * Otherwise it rebuilds the coefficients when ".q" or the rate changed, then runs render. render
 * copies the member state into a stack BandBank, steps it one sample at a time, and writes it
 * back, including the peak meters in bandLevels.
 */
#include "Spectra.h"

#include "FloatMath.h"
#include "ModuleDsp.h"
#include "frame/Ports.h"

namespace velunk
{

namespace
{
// The knobs' ranges, from their layout rows.
const ParameterRange qRange = parameterRange ("spc", ".q");
const ParameterRange responseRange = parameterRange ("spc", ".response");
const ParameterRange levelRange = parameterRange ("spc", ".level");
const ParameterRange tiltRange = parameterRange ("spc", ".tilt");
// bandRange is looked up with ".b" and serves all sixteen band sliders.
const ParameterRange bandRange = parameterRange ("spc", ".b");
} // namespace

namespace
{
// Used per input sample in isIdle and again as a bound on the summed states of all bands.
constexpr float idleThreshold = 0.000001f;
}

const std::array<float, Spectra::numBands>& Spectra::centres()
{
    // Each centre is about 1.4 to 1.5 times the one before; the static is built once and shared by
    // every instance.
    static const std::array<float, numBands> table { 35.0f,   50.0f,   75.0f,   110.0f,  160.0f,  235.0f,
                                                     350.0f,  500.0f,  750.0f,  1100.0f, 1600.0f, 2350.0f,
                                                     3500.0f, 5000.0f, 7500.0f, 11000.0f };
    return table;
}

Spectra::Spectra (juce::AudioProcessorValueTreeState& params, const juce::String& key) : Module (key)
{
    addInputs (ports::spc::inputs);
    addOutputs (ports::spc::outputs);

    // Index b binds ".b<b+1>", so bandParams[0] is ".b1".
    for (int b = 0; b < numBands; ++b)
        bandParams[(size_t) b] = params.getRawParameterValue (key + ".b" + juce::String (b + 1));
    qParam = params.getRawParameterValue (key + ".q");
    responseParam = params.getRawParameterValue (key + ".response");
    tiltParam = params.getRawParameterValue (key + ".tilt");
    levelParam = params.getRawParameterValue (key + ".level");

    for (auto& level : bandLevels)
        level.store (0.0f);
}

void Spectra::prepare (double newSampleRate, int blockSize)
{
    Module::prepare (newSampleRate, blockSize);

    // A new rate starts from silent filters and envelopes rather than from state computed at the
    // old rate.
    carrierIc1.fill (0.0f);
    carrierIc2.fill (0.0f);
    analysisIc1.fill (0.0f);
    analysisIc2.fill (0.0f);
    env.fill (0.0f);
    for (auto& level : bandLevels)
        level.store (0.0f);

    centre = centres();
    // These are the per-sample fractions by which step moves an envelope toward its rising or
    // falling target.
    attack = dsp::smoothingCoefficient (0.008, sampleRate);
    release = dsp::smoothingCoefficient (0.12, sampleRate);
    // Forces the first updateCoefficients after a prepare to recompute, even if q and rate match
    // the cache.
    coefficientsValid = false;
}

void Spectra::updateCoefficients (float q)
{
    if (coefficientsValid && q == cachedQ && sampleRate == cachedRate)
        return;

    // A q of 0 gives Q 1 and damping coefK 1; a q of 10 gives Q 10 and coefK 0.1.
    const float bigQ = 1.0f + q * 0.9f;
    coefK = 1.0f / bigQ;

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        double f = centre[b];
        // The centre is held between 20 Hz and 0.45 × rate, keeping tan finite below Nyquist. At
        // 22050 Hz the limit is 9922.5 Hz, so the 11000 Hz band is pulled down to it.
        f = f < 20.0 ? 20.0 : std::min (f, 0.45 * sampleRate);
        // The prewarped gain g and damping k give the coefficients of a trapezoidal state-variable
        // filter, which step uses for both banks.
        const double g = std::tan (juce::MathConstants<double>::pi * f / sampleRate);
        const double a1 = 1.0 / (1.0 + g * (g + (double) coefK));
        const double a2 = g * a1;
        coefA1[b] = (float) a1;
        coefA2[b] = (float) a2;
        coefA3[b] = (float) (g * a2);
    }

    cachedQ = q;
    cachedRate = sampleRate;
    coefficientsValid = true;
}

bool Spectra::isIdle (int n) const noexcept
{
    const float* in = inputs[ports::spc::in::in].buffer.data();
    const float* mod = inputs[ports::spc::in::mod].buffer.data();
    // The negated comparisons also count NaN samples as activity.
    for (int i = 0; i < n; ++i)
        if (! (std::abs (in[i]) < idleThreshold) || ! (std::abs (mod[i]) < idleThreshold))
            return false;

    // Only carrier states and envelopes are summed; the analysis states are not checked.
    float settled = 0.0f;
    for (size_t b = 0; b < (size_t) numBands; ++b)
        settled += std::abs (carrierIc1[b]) + std::abs (carrierIc2[b]) + env[b];
    return settled < idleThreshold;
}

void Spectra::resetStatesIfNotFinite() noexcept
{
    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        dsp::resetIfNotFinite (carrierIc1[b], 0.0f);
        dsp::resetIfNotFinite (carrierIc2[b], 0.0f);
        dsp::resetIfNotFinite (analysisIc1[b], 0.0f);
        dsp::resetIfNotFinite (analysisIc2[b], 0.0f);
        dsp::resetIfNotFinite (env[b], 0.0f);
    }
}

void Spectra::process (int numSamples)
{
    const float q = dsp::readKnob (qParam, qRange);
    const float response = dsp::readKnob (responseParam, responseRange);
    const float level = dsp::readKnob (levelParam, levelRange);
    const float tilt = dsp::readKnob (tiltParam, tiltRange);
    const int n = blockLength (numSamples);

    // The idle path zeroes the outputs and meters and leaves the filter states and coefficients
    // untouched.
    if (isIdle (n))
    {
        for (auto& port : outputs)
            std::fill_n (port.buffer.begin(), n, 0.0f);
        for (auto& bandLevel : bandLevels)
            bandLevel.store (0.0f);
        return;
    }

    updateCoefficients (q);
    render (n, response, level, tilt);
    // The check runs after render so that a NaN or infinity from this block does not reach the
    // next.
    resetStatesIfNotFinite();
}

namespace
{
namespace fast = dsp::fast;

// What every band's sample takes from the block: the filters' damping, the
// envelopes' share of the gains, their smoothing and ceiling.
struct BandTerms
{
    // k is the filters' damping, r the response fraction, att and rel the envelope rates, and
    // ceiling the cap on the scaled envelope.
    float k, r, att, rel, ceiling;
};

// The two sums' soft clips for a chunk of samples, eight at a time, and the
// three outputs from them.
void writeOutputs (float* oddSum, float* evenSum, int count, float* oddOut, float* evenOut, float* allOut) noexcept
{
    // Both sums are clipped in place, so each output stays within ±5.
    fast::apply (oddSum, oddSum, count, [] (auto v) { return fast::tanh (v); });
    fast::apply (evenSum, evenSum, count, [] (auto v) { return fast::tanh (v); });
    for (int j = 0; j < count; ++j)
    {
        const float o = oddSum[j];
        const float ev = evenSum[j];
        oddOut[j] = 5.0f * o;
        evenOut[j] = 5.0f * ev;
        // "all" is the mean of the two clipped sums, also within ±5.
        allOut[j] = 5.0f * (o + ev) * 0.5f;
    }
}
} // namespace

// Working copies of the bands' states and coefficients for a block, so that
// the band loop works on unaliased locals and vectorises.
struct Spectra::BandBank
{
    alignas (32) float c1[numBands], c2[numBands], m1[numBands], m2[numBands], e[numBands];
    alignas (32) float a1[numBands], a2[numBands], a3[numBands];
    // Per-block band terms: the slider share of each gain and each band's place in the tilt.
    alignas (32) float sliderGain[numBands];
    alignas (32) float tiltSlope[numBands];
    // A fresh bank is built per render, so peaks start at zero for each block.
    alignas (32) float peak[numBands] = {};
    alignas (32) float y[numBands];

    void load (const Spectra& spectra, float r) noexcept
    {
        for (int b = 0; b < numBands; ++b)
        {
            // For example, a slider value of 10 with r 0.25 gives 1 × 0.75 = 0.75.
            sliderGain[b] = (dsp::readKnob (spectra.bandParams[(size_t) b], bandRange) * 0.1f) * (1.0f - r);
            // Runs from −0.5 at the lowest band to +0.5 at the highest.
            tiltSlope[b] = (float) b / 15.0f - 0.5f;
        }
        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            c1[b] = spectra.carrierIc1[b];
            c2[b] = spectra.carrierIc2[b];
            m1[b] = spectra.analysisIc1[b];
            m2[b] = spectra.analysisIc2[b];
            e[b] = spectra.env[b];
            a1[b] = spectra.coefA1[b];
            a2[b] = spectra.coefA2[b];
            a3[b] = spectra.coefA3[b];
        }
    }

    // One sample of all sixteen bands side by side: the carrier through its
    // filter, the analysis filter's envelope, and the band's output into y.
    void step (float x, float m, float tiltScale, BandTerms t) noexcept
    {
        for (int b = 0; b < numBands; ++b)
        {
            const float d = x - c2[b];
            const float band = a1[b] * c1[b] + a2[b] * d;
            const float low = c2[b] + a2[b] * c1[b] + a3[b] * d;
            c1[b] = 2.0f * band - c1[b];
            c2[b] = 2.0f * low - c2[b];
            // The damping-scaled band-pass has unit gain at the band's centre.
            const float carrier = t.k * band;

            const float dm = m - m2[b];
            const float bandM = a1[b] * m1[b] + a2[b] * dm;
            const float lowM = m2[b] + a2[b] * m1[b] + a3[b] * dm;
            m1[b] = 2.0f * bandM - m1[b];
            m2[b] = 2.0f * lowM - m2[b];
            const float a = std::abs (t.k * bandM);
            // The rectified analysis band pulls the envelope up at att and lets it fall at rel.
            e[b] += (a - e[b]) * (a > e[b] ? t.att : t.rel);

            // tiltScale spans ±1.8, so w ranges from 0.1 to 1.9 across the bands.
            const float w = 1.0f + tiltScale * tiltSlope[b];
            const float follow = 4.0f * e[b];
            // An envelope of 0.25 reaches the ceiling of 1; the slider share and the envelope
            // share cross-fade through r.
            const float g = sliderGain[b] + t.r * (follow < t.ceiling ? follow : t.ceiling);
            const float wg = w * g;
            // A negative weighted gain is clamped to 0 instead of inverting the band.
            y[b] = carrier * (wg > 0.0f ? wg : 0.0f);
            const float mag = std::abs (y[b]);
            peak[b] = mag > peak[b] ? mag : peak[b];
        }
    }

    void store (Spectra& spectra, int n) const noexcept
    {
        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            spectra.carrierIc1[b] = c1[b];
            spectra.carrierIc2[b] = c2[b];
            spectra.analysisIc1[b] = m1[b];
            spectra.analysisIc2[b] = m2[b];
            spectra.env[b] = e[b];
            // The meter shows three times the block's peak, capped at 1; an empty block writes 0.
            spectra.bandLevels[b].store (n < 1 ? 0.0f : std::min (1.0f, 3.0f * peak[b]));
        }
    }
};

void Spectra::render (int n, float response, float level, float tilt) noexcept
{
    const float r = response * 0.1f;
    const float outLevel = level * 0.1f;
    // A tilt of 5 is neutral, and a tilt of 10 gives +1.
    const float tiltOffset = (tilt - 5.0f) * 0.2f;

    BandBank bank;
    bank.load (*this, r);
    // The ceiling is read from a field rather than written as 1: with a
    // literal the compiler turns r × min (…, 1) into a multiply on one side of
    // a branch, which stops the band loop from vectorising; the value is the
    // same.
    const BandTerms terms { coefK, r, attack, release, envelopeCeiling };

    const float* in = inputs[ports::spc::in::in].buffer.data();
    const float* mod = inputs[ports::spc::in::mod].buffer.data();
    const float* tiltCv = inputs[ports::spc::in::tiltCv].buffer.data();
    float* oddOut = outputs[ports::spc::out::odd].buffer.data();
    float* evenOut = outputs[ports::spc::out::even].buffer.data();
    float* allOut = outputs[ports::spc::out::all].buffer.data();

    // The bands run one sample at a time, all sixteen side by side; the two
    // sums' soft clips follow for a chunk of samples.
    constexpr int chunkSize = 64;
    alignas (32) float oddSum[chunkSize], evenSum[chunkSize];

    for (int start = 0; start < n; start += chunkSize)
    {
        // The last chunk holds whatever remains, for example 36 samples of a 100-sample block.
        const int count = juce::jmin (chunkSize, n - start);

        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            // For example, a tilt of 7.5 (0.5) plus 10 V of tilt CV (1.0) gives 1.5, which clamps
            // to 1, so tiltScale is 1.8.
            const float t = dsp::clampSafe (tiltOffset + tiltCv[i] * 0.1f, -1.0f, 1.0f);
            // Inputs are scaled by 0.2, so ±5 V becomes ±1.
            bank.step (in[i] * 0.2f, mod[i] * 0.2f, 1.8f * t, terms);

            float odd = 0.0f, even = 0.0f;
            // Even indices are bands 1, 3 … 15, so the "odd" sum takes them.
            for (int b = 0; b < numBands; b += 2)
            {
                odd += bank.y[b];
                even += bank.y[b + 1];
            }
            // The 1.5 boost drives the following tanh clip harder.
            oddSum[j] = outLevel * odd * 1.5f;
            evenSum[j] = outLevel * even * 1.5f;
        }

        writeOutputs (oddSum, evenSum, count, oddOut + start, evenOut + start, allOut + start);
    }

    // State is written back once, after every chunk has run.
    bank.store (*this, n);
}

} // namespace velunk
