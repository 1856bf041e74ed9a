/*
 * Checks the 16-band Spectra module by driving it through a shared parameter host under the key
 * "spcC". SetUp builds and prepares a fresh bank, and several tests call it again mid-test to
 * start from clean filter state with the sine phase back at zero. render feeds a carrier sine to
 * input 0, a modulator sine to input 1 and a constant tilt voltage to input 2 block by block, and
 * collects outputs 0, 1 and 2 as odd, even and all. Amplitudes are read with a Goertzel measure
 * after a settling span, and the last comparison test checks every sample against a plainly
 * written reference bank.
 */
#include <modules/Spectra.h>
#include "ModuleFixture.h"
#include "SharedHostTest.h"

#include <gtest/gtest.h>

#include <cmath>

using velunk::Spectra;

namespace
{
// Sample rate used to prepare the bank, to time the test sines and to measure amplitudes in
// amplitudeAt.
constexpr double rate = 48000.0;
// Largest block the bank is prepared for; render splits longer runs into chunks of at most this
// size.
constexpr int block = 512;

// The three outputs of one render, each concatenated across chunks, so an index counts samples
// from the start of that render call.
struct Outputs
{
    std::vector<float> odd, even, all;
};

// Amplitude of the freq component from sample `from` onward, so tests can skip the filters'
// settling transient.
double amplitudeAt (const std::vector<float>& x, double freq, size_t from = 0)
{
    return velunk::test::goertzel (x, freq, rate, from);
}

class SpectraTest : public velunk::test::SharedHostTest
{
protected:
    SpectraTest() : SharedHostTest ("spcC") {}

    // The base SetUp runs first so host exists for the new bank. Calling this again discards the
    // previous bank with all its filter and envelope state, which is how a test gets independent
    // measurements.
    void SetUp() override
    {
        SharedHostTest::SetUp();
        bank = std::make_unique<Spectra> (host->params, moduleKey);
        bank->prepare (rate, block);
        phase = 0;
    }

    // Bands count from 1 to 16, matching the ".b1" to ".b16" slider ids; the chosen band gets 10
    // and every other band 0, so only its filter reaches the outputs.
    void soloBand (int band) const // band from 1
    {
        for (int b = 1; b <= 16; ++b)
            set (".b" + juce::String (b), b == band ? 10.0f : 0.0f);
    }

    // Renders `samples` with "in" = sine(freq) at amplitude (volts), "mod" and "tiltCv" given.
    Outputs render (int samples, double freq, float amplitude, float modAmplitude = 0.0f, double modFreq = 0.0,
                    float tiltCv = 0.0f)
    {
        Outputs out;
        for (int done = 0; done < samples; done += block)
        {
            // The last chunk may be short: the 72000 samples soloGain asks for are 140 full blocks
            // plus 320.
            const int n = std::min (block, samples - done);
            for (int i = 0; i < n; ++i)
            {
                // Time comes from the running phase, so the sines stay continuous across chunks
                // and across successive render calls until SetUp resets phase.
                const double t = (double) (phase + i) / rate;
                bank->inputs[0].buffer[(size_t) i] = amplitude
                                                   * (float) std::sin (juce::MathConstants<double>::twoPi * freq * t);
                bank->inputs[1].buffer[(size_t) i] = modAmplitude
                                                   * (float) std::sin (juce::MathConstants<double>::twoPi * modFreq
                                                                       * t);
                bank->inputs[2].buffer[(size_t) i] = tiltCv;
            }
            phase += n;
            bank->process (n);
            // Only the first n samples of each output buffer belong to this chunk.
            out.odd.insert (out.odd.end(), bank->outputs[0].buffer.begin(), bank->outputs[0].buffer.begin() + n);
            out.even.insert (out.even.end(), bank->outputs[1].buffer.begin(), bank->outputs[1].buffer.begin() + n);
            out.all.insert (out.all.end(), bank->outputs[2].buffer.begin(), bank->outputs[2].buffer.begin() + n);
        }
        return out;
    }

    // Steady-state amplitude of one solo band's output for a sine at freq.
    double soloGain (int band, double freq, float tilt = 5.0f, float tiltCv = 0.0f)
    {
        // Starts from a fresh bank on every call, so a measurement never inherits filter state
        // from the one before it.
        SetUp();
        soloBand (band);
        set (".tilt", tilt);
        // Half a second (24000 samples) to settle, then one second (48000 samples) measured.
        const int settle = (int) (rate * 0.5), measure = (int) rate;
        const auto out = render (settle + measure, freq, 0.05f, 0.0f, 0.0, tiltCv);
        // Odd-numbered bands feed output 0 and even ones output 1, so band % 2 picks the stream
        // that carries the soloed band.
        return amplitudeAt (band % 2 ? out.odd : out.even, freq, (size_t) settle);
    }

    std::unique_ptr<Spectra> bank;
    int64_t phase = 0;
};

// Small signals stay in the linear part of the output shaper: 5 × 0.7 × 1.5 × 0.2 per input volt.
constexpr double linearGain = 5.0 * 0.7 * 1.5 * 0.2;
} // namespace

TEST_F (SpectraTest, EachBandPeaksAtItsCentreWithUnityGain)
{
    // Band 10 (index 9) sits at 1100 Hz; the first and last centres bound the bank at 35 Hz and
    // 11000 Hz.
    const auto& centres = Spectra::centres();
    EXPECT_EQ (centres.front(), 35.0f);
    EXPECT_EQ (centres[9], 1100.0f);
    EXPECT_EQ (centres.back(), 11000.0f);

    // A spread of odd and even bands from both ends and the middle of the bank.
    for (int band : { 1, 4, 9, 10, 13, 16 })
    {
        const double fc = centres[(size_t) band - 1];
        const double atCentre = soloGain (band, fc);
        // At its centre a band must pass the probe with the full linear gain to within 1%.
        EXPECT_NEAR (atCentre / (0.05 * linearGain), 1.0, 0.01) << "band " << band;
        // 15% above or below the centre the response must fall under three quarters of the peak,
        // bounding each band's width; each soloGain call renders its own fresh bank.
        EXPECT_LT (soloGain (band, fc * 1.15), atCentre * 0.75) << "band " << band;
        EXPECT_LT (soloGain (band, fc / 1.15), atCentre * 0.75) << "band " << band;
    }
}

TEST_F (SpectraTest, OddAndEvenBandsGoToTheirOwnOutputsAndAllIsTheirMean)
{
    // All sliders equal: 1100 Hz (band 10) lands on "even", 750 Hz (band 9) on "odd".
    struct Case
    {
        double freq;
        bool even;
    };
    // 35 Hz and 11000 Hz are the centres of bands 1 and 16, so both ends of the bank are covered
    // too.
    for (const auto& c : { Case { 1100.0, true }, Case { 750.0, false }, Case { 35.0, false }, Case { 11000.0, true } })
    {
        SetUp();
        const auto out = render ((int) rate, c.freq, 0.5f);
        // Both outputs are measured from half a second on, after the filters have settled.
        const double odd = amplitudeAt (out.odd, c.freq, 24000);
        const double even = amplitudeAt (out.even, c.freq, 24000);
        if (c.even)
            EXPECT_GT (even, 3.0 * odd) << c.freq;
        else
            EXPECT_GT (odd, 2.5 * even) << c.freq;

        // The mean must hold on every sample, transient included, not only in steady state.
        for (size_t i = 0; i < out.all.size(); ++i)
            ASSERT_NEAR (out.all[i], 0.5f * (out.odd[i] + out.even[i]), 1e-6f);
    }
}

TEST_F (SpectraTest, BandLevelsLightTheBandThatCarriesTheSignal)
{
    const auto& centres = Spectra::centres();
    for (size_t b = 0; b < 16; ++b)
    {
        SetUp();
        // Thirty blocks (15360 samples, 0.32 s) at the band's centre; bandLevels is read as the
        // last block left it.
        render (block * 30, centres[b], 0.3f);
        size_t loudest = 0;
        // Finds the first band with the highest level; ties keep the lower index.
        for (size_t k = 1; k < 16; ++k)
            if (bank->bandLevels[k].load() > bank->bandLevels[loudest].load())
                loudest = k;
        EXPECT_EQ (loudest, b);
        // The lit band must be clearly on yet stay within 0 to 1.
        EXPECT_GT (bank->bandLevels[b].load(), 0.05f) << "band " << b;
        EXPECT_LE (bank->bandLevels[b].load(), 1.0f);
    }
}

TEST_F (SpectraTest, TiltWeightsTheEndsOfTheBank)
{
    // (tilt knob, tiltCv) -> weights of band 1 and band 16.
    struct Case
    {
        float tilt, cv;
        double low, high;
    };
    // Following the reference bank, t = clamp((tilt − 5) × 0.2 + cv × 0.1, −1, 1), and bands 1 and
    // 16 are weighted 1 − 0.9t and 1 + 0.9t. Tilt 7.5 gives t = 0.5, so 0.55 and 1.45; cv −5 at
    // tilt 5 gives t = −0.5 and the mirrored pair.
    const Case cases[] = {
        { 10.0f, 0.0f, 0.1, 1.9 },   { 0.0f, 0.0f, 1.9, 0.1 },
        { 7.5f, 0.0f, 0.55, 1.45 },  { 5.0f, 10.0f, 0.1, 1.9 }, // the control input adds a full step
        { 10.0f, 10.0f, 0.1, 1.9 },                             // and the sum is clamped
        { 5.0f, -5.0f, 1.45, 0.55 },
    };
    // References at tilt 5 with no CV, where both end weights are 1.
    const double flatLow = soloGain (1, 35.0);
    const double flatHigh = soloGain (16, 11000.0);
    for (const auto& c : cases)
    {
        // Dividing by the flat gain leaves only the tilt weight, since nothing else in the band's
        // path changes.
        EXPECT_NEAR (soloGain (1, 35.0, c.tilt, c.cv) / flatLow, c.low, 0.01) << c.tilt << " " << c.cv;
        EXPECT_NEAR (soloGain (16, 11000.0, c.tilt, c.cv) / flatHigh, c.high, 0.01) << c.tilt << " " << c.cv;
    }
}

TEST_F (SpectraTest, ResponseHandsTheGainsToTheModulator)
{
    // Sliders at 0 and response 0: silence and dark lamps.
    for (int b = 1; b <= 16; ++b)
        set (".b" + juce::String (b), 0.0f);
    // Carrier and modulator both at 5 V on band 10's centre, so only the zero gains can keep it
    // silent.
    auto out = render (block * 20, 1100.0, 5.0f, 5.0f, 1100.0);
    EXPECT_LT (amplitudeAt (out.even, 1100.0), 1e-6);
    // Every band's lamp must read exactly zero, not just something small.
    for (auto& level : bank->bandLevels)
        EXPECT_EQ (level.load(), 0.0f);

    // Response 10 with a silent modulator: silence whatever the sliders.
    SetUp();
    // Response 10 takes all gain from the modulator's band envelopes; with no modulator signal
    // every band's gain is zero.
    set (".response", 10.0f);
    out = render (block * 20, 1100.0, 5.0f);
    EXPECT_LT (amplitudeAt (out.even, 1100.0), 1e-6);

    // A loud modulator in band 10 opens band 10 fully...
    SetUp();
    set (".response", 10.0f);
    const double level = 0.5;
    // A 5 V modulator at 1100 Hz drives band 10's envelope; in the reference its gain reaches the
    // cap of 1 once the envelope reaches 0.25.
    out = render ((int) rate, 1100.0, (float) level, 5.0f, 1100.0);
    // Normalised by the linear gain for a 0.5 V carrier, so 1 means the band is fully open.
    const double opened = amplitudeAt (out.even, 1100.0, 24000) / (level * linearGain);
    EXPECT_GT (opened, 0.8);
    EXPECT_LT (opened, 1.3);

    // ...while a band it hardly reaches stays nearly shut.
    SetUp();
    set (".response", 10.0f);
    // The 3500 Hz modulator lies far from band 9's 750 Hz centre, so band 9's envelope stays small
    // and the odd output must stay under 35% of full gain.
    out = render ((int) rate, 750.0, (float) level, 5.0f, 3500.0);
    EXPECT_LT (amplitudeAt (out.odd, 750.0, 24000), 0.35 * level * linearGain);

    // Response 0: the modulator makes no difference to the sound.
    SetUp();
    // Both runs start fresh with the same carrier and phase, so any difference in the all output
    // could only come from the modulator; the vectors must match exactly.
    const auto plain = render (block * 8, 500.0, 1.0f);
    SetUp();
    const auto modulated = render (block * 8, 500.0, 1.0f, 5.0f, 500.0);
    EXPECT_EQ (plain.all, modulated.all);
}

TEST_F (SpectraTest, SilenceIsExactlyIdleAndQuietSignalsAreNot)
{
    // From prepare, silence gives exact zeros and dark lamps.
    auto out = render (block * 4, 1000.0, 0.0f);
    // Exact zeros are required, not just tiny values.
    for (float s : out.all)
        ASSERT_EQ (s, 0.0f);

    // Below a microvolt on both inputs with settled states, the bank stays idle...
    out = render (block * 4, 1000.0, 0.9e-6f);
    for (float s : out.all)
        ASSERT_EQ (s, 0.0f);

    // ...but a few microvolts are filtered.
    out = render (block * 4, 1000.0, 5e-6f);
    EXPECT_GT (amplitudeAt (out.all, 1000.0), 0.0);

    // After a loud burst the ringing decays and the bank falls idle again.
    render (block * 4, 1000.0, 5.0f);
    // Two seconds of silence after the 5 V burst: ringing must still be present near the start and
    // gone by the last block.
    out = render ((int) rate * 2, 1000.0, 0.0f);
    EXPECT_NE (out.all[10], 0.0f);
    for (size_t i = out.all.size() - block; i < out.all.size(); ++i)
        ASSERT_EQ (out.all[i], 0.0f);
    for (auto& level : bank->bandLevels)
        EXPECT_EQ (level.load(), 0.0f);
}

TEST_F (SpectraTest, SettingsAndRateChangesTakeEffect)
{
    // A different Q reached mid-run settles to the same response as one set from the start.
    set (".q", 0.0f);
    // Half a second at Q 0; the setting then switches while the filters are running and the sine
    // stays phase-continuous.
    render ((int) rate / 2, 1300.0, 0.5f);
    set (".q", 10.0f);
    const auto switched = render ((int) rate, 1300.0, 0.5f);

    SetUp();
    set (".q", 10.0f);
    phase = 0;
    // Same input from phase zero, with Q 10 throughout.
    const auto fixed = render ((int) rate, 1300.0, 0.5f);
    // Each run is measured from half a second into its own render, after the switch has had time
    // to settle.
    const double a = amplitudeAt (switched.all, 1300.0, 24000);
    const double b = amplitudeAt (fixed.all, 1300.0, 24000);
    EXPECT_NEAR (a / b, 1.0, 1e-3);

    // Re-preparing at another rate gives exactly what a module prepared there gives.
    bank->prepare (96000.0, block);
    phase = 0;
    const auto reprepared = render (block * 8, 3500.0, 1.0f);
    // A new bank with the same Q is prepared straight to 96000 Hz; the two outputs must match
    // sample for sample, so prepare leaves no trace of the earlier run.
    SetUp();
    set (".q", 10.0f);
    bank->prepare (96000.0, block);
    phase = 0;
    const auto fresh = render (block * 8, 3500.0, 1.0f);
    EXPECT_EQ (reprepared.all, fresh.all);
}

// The bank written plainly, one band at a time, with coefficients worked out at every block.
struct PlainBank
{
    // Per-band state: c1 and c2 for the carrier filter, m1 and m2 for the modulator filter, env
    // for the modulator band's envelope; all start at zero.
    float c1[16] {}, c2[16] {}, m1[16] {}, m2[16] {}, env[16] {};
    float attack, release;
    double sr;

    explicit PlainBank (double rate) : sr (rate)
    {
        // One-pole smoothing coefficients with 8 ms and 120 ms time constants; at 48000 Hz the
        // attack constant spans 384 samples.
        attack = (float) (1.0 - std::exp (-1.0 / (0.008 * rate)));
        release = (float) (1.0 - std::exp (-1.0 / (0.12 * rate)));
    }

    void block (const float* in, const float* mod, const float* tiltCv, int n, const float* sliders, float q,
                float response, float tilt, float level, float* odd, float* even, float* all)
    {
        // Filter damping from Q: Q 0 gives k = 1 and Q 10 gives 1 / 10 = 0.1, narrowing the band.
        const float k = 1.0f / (1.0f + q * 0.9f);
        float a1[16], a2[16], a3[16];
        for (int b = 0; b < 16; ++b)
        {
            // Centres are capped at 0.45 of the rate; at 48000 Hz the cap is 21600 Hz, above the
            // last band's 11000 Hz, so it only bites at low rates.
            const double f = std::min ((double) Spectra::centres()[(size_t) b], 0.45 * sr);
            // Trapezoidal state-variable filter coefficients from the prewarped g = tan(π f / sr).
            const double g = std::tan (juce::MathConstants<double>::pi * f / sr);
            a1[b] = (float) (1.0 / (1.0 + g * (g + k)));
            a2[b] = (float) (g * (1.0 / (1.0 + g * (g + k))));
            a3[b] = (float) (g * g * (1.0 / (1.0 + g * (g + k))));
        }
        // Response and level knobs, 0 to 10, become factors from 0 to 1.
        const float r = response * 0.1f, L = level * 0.1f;
        for (int i = 0; i < n; ++i)
        {
            // Inputs are scaled by 0.2, so ±5 V becomes ±1 inside the filters.
            const float x = in[i] * 0.2f, m = mod[i] * 0.2f;
            // The tilt knob contributes ±1 over its 0 to 10 range and the CV ±1 over ±10 V; the
            // sum is clamped, so knob 10 plus CV 10 still gives 1.
            const float t = juce::jlimit (-1.0f, 1.0f, (tilt - 5.0f) * 0.2f + tiltCv[i] * 0.1f);
            float o = 0.0f, e = 0.0f;
            for (int b = 0; b < 16; ++b)
            {
                // One trapezoidal SVF step that updates both states in place; returning k times
                // the band-pass output gives unity gain at the centre frequency.
                auto svf = [&] (float v, float& s1, float& s2)
                {
                    const float d = v - s2;
                    const float band = a1[b] * s1 + a2[b] * d;
                    const float low = s2 + a2[b] * s1 + a3[b] * d;
                    s1 = 2.0f * band - s1;
                    s2 = 2.0f * low - s2;
                    return k * band;
                };
                const float c = svf (x, c1[b], c2[b]);
                const float a = std::abs (svf (m, m1[b], m2[b]));
                // The envelope follows the rectified modulator band, rising with the attack
                // coefficient and falling with the release one.
                env[b] += (a - env[b]) * (a > env[b] ? attack : release);
                // The weight runs linearly across bands: for t = 1, band 1 (b = 0) gets 0.1 and
                // band 16 (b = 15) gets 1.9.
                const float w = 1.0f + 1.8f * t * ((float) b / 15.0f - 0.5f);
                // Crossfades slider gain and envelope gain by response; the envelope term
                // saturates at 1 once env reaches 0.25.
                const float G = sliders[b] * 0.1f * (1.0f - r) + r * std::min (4.0f * env[b], 1.0f);
                const float y = c * std::max (w * G, 0.0f);
                (b % 2 == 0 ? o : e) += y;
            }
            // Each bus goes through a tanh shaper driven by 1.5 × level and is scaled back up by
            // 5; all averages the two shaped buses, which is why it equals half of odd plus even.
            const float ot = std::tanh (L * o * 1.5f), et = std::tanh (L * e * 1.5f);
            odd[i] = 5.0f * ot;
            even[i] = 5.0f * et;
            all[i] = 5.0f * (ot + et) * 0.5f;
        }
    }
};

TEST_F (SpectraTest, MatchesThePlainBankWithEverythingMoving)
{
    // A fixed seed, so every run sees the same random settings and signals.
    juce::Random rng (77);
    PlainBank plain (rate);
    float sliders[16];
    std::vector<float> in (block), mod (block), cv (block), odd (block), even (block), all (block);
    for (int round = 0; round < 40; ++round)
    {
        for (int b = 0; b < 16; ++b)
        {
            sliders[b] = rng.nextFloat() * 10.0f;
            set (".b" + juce::String (b + 1), sliders[b]);
        }
        const float q = round % 4 == 0 ? rng.nextFloat() * 10.0f : 5.0f; // Q held for some blocks
        const float response = rng.nextFloat() * 10.0f, tilt = rng.nextFloat() * 10.0f, level = rng.nextFloat() * 10.0f;
        set (".q", q);
        set (".response", response);
        set (".tilt", tilt);
        set (".level", level);
        // Q read back as the parameter holds it rather than as requested, so the reference uses
        // the value the module sees.
        const float qRead = host->params.getRawParameterValue ("spcC.q")->load();

        // Blocks of 1 to 512 samples, putting block boundaries at varied places.
        const int n = 1 + rng.nextInt (block);
        for (int i = 0; i < n; ++i)
        {
            in[(size_t) i] = bank->inputs[0].buffer[(size_t) i] = (rng.nextFloat() * 2.0f - 1.0f) * 5.0f;
            // In every third round (round % 3 == 0) the modulator is silent.
            mod[(size_t) i] = bank->inputs[1].buffer[(size_t) i] = round % 3 ? 5.0f * std::sin ((float) i * 0.05f)
                                                                             : 0.0f;
            // The tilt CV spans ±10 V, so the clamp on the tilt sum gets exercised.
            cv[(size_t) i] = bank->inputs[2].buffer[(size_t) i] = rng.nextFloat() * 20.0f - 10.0f;
        }
        bank->process (n);
        // All other settings are also taken as stored, so the reference follows the values the
        // module read.
        const auto raw = [] (const char* id) { return host->params.getRawParameterValue (id)->load(); };
        float rawSliders[16];
        for (int b = 0; b < 16; ++b)
            rawSliders[b] = raw (("spcC.b" + juce::String (b + 1)).toRawUTF8());
        plain.block (in.data(), mod.data(), cv.data(), n, rawSliders, qRead, raw ("spcC.response"), raw ("spcC.tilt"),
                     raw ("spcC.level"), odd.data(), even.data(), all.data());
        for (int i = 0; i < n; ++i)
        {
            // The reference carries its states across all 40 rounds just as the module does, so
            // each sample must agree to within 2e-4 V.
            ASSERT_NEAR (bank->outputs[0].buffer[(size_t) i], odd[(size_t) i], 2e-4f) << round << " " << i;
            ASSERT_NEAR (bank->outputs[1].buffer[(size_t) i], even[(size_t) i], 2e-4f) << round << " " << i;
            ASSERT_NEAR (bank->outputs[2].buffer[(size_t) i], all[(size_t) i], 2e-4f) << round << " " << i;
        }
    }
}

TEST_F (SpectraTest, NonFiniteInputDoesNotStick)
{
    render (block, 500.0, 1.0f);
    // Poisons one carrier sample in a block that otherwise repeats the previous render's input.
    bank->inputs[0].buffer[3] = std::numeric_limits<float>::quiet_NaN();
    bank->process (block);
    // Within the next two blocks the output must be finite everywhere and carry the 500 Hz sine
    // again.
    const auto out = render (block * 2, 500.0, 1.0f);
    for (float s : out.all)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (amplitudeAt (out.all, 500.0), 0.01);

    // A second module on key "spcD" is processed without prepare, and every one of its lamps must
    // stay at zero.
    Spectra fresh (host->params, "spcD");
    fresh.process (block); // before prepare
    for (auto& level : fresh.bandLevels)
        EXPECT_EQ (level.load(), 0.0f);
}
