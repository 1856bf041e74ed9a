#include <modules/ModuleDsp.h>

#include <gtest/gtest.h>

using namespace velunk::dsp;

TEST (ModuleDsp, ClampSendsNaNToLowerBound)
{
    EXPECT_EQ (clampSafe (std::nanf (""), -1.0f, 1.0f), -1.0f);
    EXPECT_EQ (clampSafe (INFINITY, -1.0f, 1.0f), 1.0f);
    EXPECT_EQ (clampSafe (-INFINITY, -1.0f, 1.0f), -1.0f);
    EXPECT_EQ (clampSafe (0.25f, -1.0f, 1.0f), 0.25f);
}

TEST (ModuleDsp, PulseLengthsAreTruncated)
{
    EXPECT_EQ (pulseLengthFor (44100.0, 0.005), 220);
    EXPECT_EQ (pulseLengthFor (48000.0, 0.004), 192);
}

TEST (ModuleDsp, DelayLineSizesToPowersOfTwoAndInterpolates)
{
    DelayLine d;
    d.resize ((int64_t) (0.25 * 48000) + 8);
    EXPECT_EQ (d.size, 16384);
    EXPECT_EQ (d.mask, 16383);

    // A ramp is reproduced exactly by a cubic interpolator, including fractions.
    for (int i = 0; i < 100; ++i)
        d.push ((float) i);
    EXPECT_FLOAT_EQ (d.readDelayed (1.0), 99.0f);
    EXPECT_FLOAT_EQ (d.readDelayed (10.0), 90.0f);
    EXPECT_NEAR (d.readDelayed (10.25), 89.75f, 1e-4f);

    d.push (std::nanf (""));
    EXPECT_EQ (d.readDelayed (1.0), 0.0f);
}

TEST (ModuleDsp, CoefficientsMatchTheirTimeConstants)
{
    // After tau seconds a one-pole smoother has covered 1 - 1/e of a step.
    const double sr = 48000.0;
    const float k = smoothingCoefficient (0.01, sr);
    float y = 0.0f;
    for (int i = 0; i < 480; ++i)
        y += (1.0f - y) * k;
    EXPECT_NEAR (y, 1.0f - std::exp (-1.0f), 1e-3f);
    EXPECT_EQ (glideCoefficient (0.0005, sr), 1.0f);
    EXPECT_NEAR (dampingCoefficient (1.0e6, sr), oneMinusExp (-juce::MathConstants<double>::twoPi * 0.4), 1e-7f);
}

TEST (ModuleDsp, HalfBandKeepsThePassBandAndRejectsImages)
{
    // A sine given at twice the output rate: low tones pass at unity, tones
    // above the output's Nyquist frequency (which would alias) are rejected.
    auto gainAt = [] (double frequencyOverOutputRate)
    {
        HalfBandDecimator d;
        const double w = juce::MathConstants<double>::twoPi * frequencyOverOutputRate * 0.5;
        double sumSquares = 0.0;
        for (int i = 0; i < 8000; ++i)
        {
            const float y = d.process ((float) std::sin (w * (2 * i)), (float) std::sin (w * (2 * i + 1)));
            if (i >= 4000)
                sumSquares += (double) y * y;
        }
        return std::sqrt (2.0 * sumSquares / 4000.0); // amplitude from the RMS
    };

    EXPECT_NEAR (gainAt (1000.0 / 48000.0), 1.0, 0.01);
    EXPECT_NEAR (gainAt (20000.0 / 48000.0), 1.0, 0.01);
    EXPECT_LT (gainAt (30000.0 / 48000.0), 0.001);
    EXPECT_LT (gainAt (40000.0 / 48000.0), 0.001);

    HalfBandDecimator d;
    d.process (std::nanf (""), 1.0f);
    d.resetIfNotFinite();
    EXPECT_EQ (d.process (0.0f, 0.0f), 0.0f);
    EXPECT_EQ (d.a1.coefficient, 0.0798664317f);
}

TEST (ModuleDsp, HalfBandWithItsPathsSideBySideGivesTheSameSamplesAndHistory)
{
    // Runs of samples through the paired form, each run picking up the
    // history the last one left, against the one-path-at-a-time form.
    HalfBandDecimator single, paired;
    juce::Random random (47);
    for (const int run : { 1, 2, 5, 64, 3 })
    {
        HalfBandDecimator::Paired lanes (paired);
        for (int i = 0; i < run; ++i)
        {
            const float first = random.nextFloat() * 2.0f - 1.0f;
            const float second = random.nextFloat() * 2.0f - 1.0f;
            ASSERT_EQ (lanes.process (first, second), single.process (first, second)) << run << " " << i;
        }
        lanes.storeInto (paired);
        EXPECT_EQ (paired.a2.previousOutput, single.a2.previousOutput);
        EXPECT_EQ (paired.b2.previousOutput, single.b2.previousOutput);
        EXPECT_EQ (paired.b1.previousInput, single.b1.previousInput);
        EXPECT_EQ (paired.previousB, single.previousB);
    }
}
