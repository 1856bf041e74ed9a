#include "BlockRender.h"
#include "ModuleFixture.h"

#include <modules/Prism.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace velunk;

namespace
{
struct PrismTest : ::testing::Test
{
    test::ModuleRig<Prism> owner { "fltA" };
    test::ParameterHost& rig = owner.host;
    Prism& prism = *owner.module;

    static constexpr double sr = 48000.0;
    static constexpr int block = 256;

    void SetUp() override { prism.prepare (sr, block); }

    // Gain from input volts to output volts for a quiet sine at `freq` on one
    // channel with a constant cutoff voltage, measured once the filter settled.
    double gainAt (int channel, double freq, float cv = 0.0f)
    {
        prism.prepare (sr, block);
        const float volts = 0.02f; // keeps the output stage's tanh linear
        const int total = (int) sr / 2;
        const auto out = test::renderBlocks (prism, total, block, channel,
                                             [&] (int offset, int n)
                                             {
                                                 for (int i = 0; i < n; ++i)
                                                 {
                                                     prism.inputs[(size_t) channel].buffer[(size_t) i] =
                                                         volts
                                                         * (float) std::sin (juce::MathConstants<double>::twoPi * freq
                                                                             * (offset + i) / sr);
                                                     prism.inputs[(size_t) channel + 3].buffer[(size_t) i] = cv;
                                                 }
                                             });
        // Measure over whole cycles of the last 0.25 s.
        const size_t length = (size_t) (std::floor (0.25 * freq) * sr / freq);
        return test::goertzel (out, freq, sr, out.size() - length, out.size()) / volts;
    }
};

// The ideal response of the filter's shapes at a frequency ratio w/wc on the
// analog prototype (the digital filter maps its prewarped cutoff exactly).
double idealGain (double ratio, double q, float morph)
{
    const double k = 1.0 / (0.5 * std::pow (2.0, q * 0.4));
    const std::complex<double> s (0.0, ratio);
    const auto den = s * s + k * s + 1.0;
    const auto low = 1.0 / den, band = s / den, high = s * s / den;
    const auto y = morph < 5.0f ? low + (band - low) * (double) (morph * 0.2f)
                                : band + (high - band) * (double) ((morph - 5.0f) * 0.2f);
    return std::abs (y);
}
} // namespace

TEST_F (PrismTest, ResponseFollowsTheMorphedShape)
{
    struct Case
    {
        float freq, q, morph;
        double testFreq;
    };
    const Case cases[] = {
        { 1000.0f, 3.0f, 0.0f, 1000.0 },                                   // low-pass at its cutoff: gain Q
        { 1000.0f, 3.0f, 5.0f, 1000.0 },                                   // band-pass at its cutoff: gain Q
        { 1000.0f, 3.0f, 10.0f, 1000.0 },                                  // high-pass at its cutoff: gain Q
        { 1000.0f, 3.0f, 2.5f, 1000.0 },                                   // midway low/band: Q / sqrt 2
        { 1000.0f, 0.0f, 7.5f, 1000.0 },  { 2000.0f, 8.0f, 5.0f, 2000.0 }, // resonant peak
        { 500.0f, 3.0f, 0.0f, 4000.0 },                                    // low-pass three octaves up
        { 4000.0f, 3.0f, 10.0f, 500.0 },                                   // high-pass three octaves down
        { 1000.0f, 3.0f, 5.0f, 8000.0 },                                   // band-pass skirt
    };
    const double level = 0.7 * 1.4 * 0.2 * 5.0; // level 7, drive 1.4, input at a fifth, 5 V out
    for (const auto& c : cases)
    {
        rig.set ("fltA1.freq", c.freq);
        rig.set ("fltA1.q", c.q);
        rig.set ("fltA1.morph", c.morph);
        const double warped = std::tan (juce::MathConstants<double>::pi * c.testFreq / sr)
                            / std::tan (juce::MathConstants<double>::pi * rig.get ("fltA1.freq") / sr);
        const double expected = level * idealGain (warped, c.q, c.morph);
        EXPECT_NEAR (gainAt (0, c.testFreq), expected, 0.02 * expected + 1.0e-3)
            << "cutoff " << c.freq << " morph " << c.morph << " at " << c.testFreq;
    }
}

TEST_F (PrismTest, CutoffVoltageIsExponentialAndClamped)
{
    // A band-pass peaks (gain Q) only at its cutoff, so the frequency of the
    // peak locates the cutoff after the control voltage.
    rig.set ("fltA2.morph", 5.0f);
    rig.set ("fltA2.q", 6.0f);
    const double peak = 0.7 * 1.4 * 0.2 * 5.0 * 0.5 * std::pow (2.0, 2.4);
    struct Case
    {
        float freq;
        float cv;
        double cutoff;
    };
    const Case cases[] = {
        { 1000.0f, 1.2f, 2000.0 },                             // +1.2 V doubles
        { 1000.0f, -1.2f, 500.0 },                             // -1.2 V halves
        { 1000.0f, 3.6f, 8000.0 },     { 30.0f, -5.0f, 20.0 }, // held at 20 Hz
        { 12000.0f, 5.0f, 0.45 * sr },                         // held at 0.45 of the rate
    };
    for (const auto& c : cases)
    {
        rig.set ("fltA2.freq", c.freq);
        EXPECT_NEAR (gainAt (1, c.cutoff, c.cv), peak, 0.02 * peak) << c.freq << " Hz, " << c.cv << " V";
        EXPECT_LT (gainAt (1, c.cutoff * 0.7, c.cv), 0.7 * peak);
    }
}

TEST_F (PrismTest, LoudInputIsSoftClippedToFiveVolts)
{
    rig.set ("fltA3.lev", 10.0f);
    rig.set ("fltA3.morph", 5.0f);
    rig.set ("fltA3.q", 10.0f);
    const auto out = test::renderBlocks (prism, 9600, block, 2,
                                         [&] (int offset, int n)
                                         {
                                             for (int i = 0; i < n; ++i)
                                                 prism.inputs[2].buffer[(size_t) i] =
                                                     5.0f * std::sin (0.1309f * (float) (offset + i)); // ~1 kHz
                                         });
    float biggest = 0.0f;
    for (float v : out)
        biggest = std::max (biggest, std::abs (v));
    EXPECT_LE (biggest, 5.0f);
    EXPECT_GT (biggest, 4.9f);
    EXPECT_NEAR (prism.lamps[2].load(), 1.0f, 1.0e-6f);
}

TEST_F (PrismTest, LampFollowsTheLoudestSampleWhereverItFalls)
{
    // A high-pass far below the rate answers an impulse loudest on the
    // impulse's own sample; the impulse moves over eight neighbouring samples.
    rig.set ("fltA1.freq", 100.0f);
    rig.set ("fltA1.morph", 10.0f);
    rig.set ("fltA1.q", 0.0f);
    rig.set ("fltA1.lev", 10.0f);
    for (int place = 64; place < 72; ++place)
    {
        prism.prepare (sr, block);
        const auto out = test::renderBlocks (prism, block, block, 0,
                                             [&] (int, int n)
                                             {
                                                 for (int i = 0; i < n; ++i)
                                                     prism.inputs[0].buffer[(size_t) i] = i == place ? 1.0f : 0.0f;
                                             });
        float loudest = 0.0f;
        for (float v : out)
            loudest = std::max (loudest, std::abs (v));
        ASSERT_EQ (std::abs (out[(size_t) place]), loudest) << place;
        EXPECT_NEAR (prism.lamps[0].load(), 1.6f * loudest / 5.0f, 1.0e-5f) << place;
    }
}

TEST_F (PrismTest, LevelZeroAndUnpatchedInputsAreSilent)
{
    rig.set ("fltA1.lev", 0.0f);
    const auto out = test::renderBlocks (prism, 2048, block, 0,
                                         [&] (int, int n)
                                         {
                                             for (int i = 0; i < n; ++i)
                                                 prism.inputs[0].buffer[(size_t) i] = 5.0f;
                                         });
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (prism.lamps[0].load(), 0.0f);
    // Channel 2 has no input at all.
    for (float v : prism.outputs[1].buffer)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (prism.lamps[1].load(), 0.0f);
}

TEST_F (PrismTest, NonFiniteInputRecoversAndEmptyBlockClearsLamps)
{
    auto feed = [&] (float in, float cv)
    {
        return test::renderBlocks (prism, 8 * block, block, 0,
                                   [&] (int offset, int n)
                                   {
                                       for (int i = 0; i < n; ++i)
                                       {
                                           prism.inputs[0].buffer[(size_t) i] = in
                                                                              * std::sin (0.05f * (float) (offset + i));
                                           prism.inputs[3].buffer[(size_t) i] = cv;
                                       }
                                   });
    };
    feed (std::numeric_limits<float>::quiet_NaN(), 0.0f);
    feed (1.0f, std::numeric_limits<float>::quiet_NaN());
    feed (std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    const auto after = feed (1.0f, 0.0f);
    for (float v : after)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (test::rms (after, after.size() / 2, after.size()), 0.1);

    prism.process (0);
    for (auto& lamp : prism.lamps)
        EXPECT_EQ (lamp.load(), 0.0f);

    Prism fresh { rig.params, "fltA" };
    fresh.process (0);
    fresh.process (32);
}
