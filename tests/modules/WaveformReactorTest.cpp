/*
 * Tests for WaveformReactor, driven through a ModuleRig named "osc1": pitch tracking and its
 * limits, fold depth and its clamp, symmetry, each modulation destination, the modulator shapes,
 * the lamp, and phase across prepare. Each test builds a fresh Voice, which sets the timbre knob
 * and prepares at 48 kHz in 512-sample blocks. Parameters are then changed through the host, and
 * render returns one output port. Spectral levels come from goertzel and pitch from zero-crossing
 * counts.
 */
#include "ModuleFixture.h"

#include <modules/WaveformReactor.h>

#include <gtest/gtest.h>

namespace
{
using Rig = velunk::test::ModuleRig<velunk::WaveformReactor>;
using velunk::test::goertzel;
using velunk::test::peak;
using velunk::test::zeroCrossingFrequency;

constexpr double rate = 48000.0;
constexpr int pitchIn = 0, timbreIn = 1;
constexpr int finalOut = 0, sineOut = 1, modOut = 2;

struct Voice
{
    // The timbre knob is set before prepare, so every voice starts from the same prepared state.
    // Later set calls land on an already prepared module.
    explicit Voice (float timbreKnob = 0.0f) : rig ("osc1")
    {
        rig.host.set ("osc1.timbre", timbreKnob);
        rig.prepare (rate, 512);
    }

    void set (const char* suffix, float value) { rig.host.set (juce::String ("osc1") + suffix, value); }

    // Renders with constant input voltages and returns one output.
    std::vector<float> render (int port, int samples, float pitchVolts = 0.0f, float timbreVolts = 0.0f)
    {
        // The callback runs once per block and refills both inputs, so the same voltages hold for
        // the whole render. The block offset is ignored.
        return rig.render (port, samples,
                           [&] (int, int)
                           {
                               rig.fillInput (pitchIn, pitchVolts);
                               rig.fillInput (timbreIn, timbreVolts);
                           });
    }

    Rig rig;
};

// Summed level of the odd harmonics 3 to 9 over the fundamental's.
double foldedShare (const std::vector<float>& x, double f)
{
    // The amplitudes of harmonics 3, 5, 7 and 9 are added, not their powers. A clean sine gives
    // nearly 0, and deeper folding raises the ratio.
    double harmonics = 0.0;
    for (int h = 3; h <= 9; h += 2)
        harmonics += goertzel (x, f * h, rate, 2400);
    return harmonics / goertzel (x, f, rate, 2400);
}

TEST (WaveformReactor, DefaultVoiceIsAMildlyFoldedMiddleC)
{
    Voice v;
    const auto final = v.render (finalOut, 12000);
    Voice clean;
    const auto sine = clean.render (sineOut, 12000);

    EXPECT_NEAR (zeroCrossingFrequency (final, rate, 1000), 261.63, 0.3);
    // The folded peak is 5 × sin(0.35π) ≈ 4.46 V, below the clean sine's 5 V peak.
    EXPECT_NEAR (peak (final, 1000), 5.0 * std::sin (0.35 * juce::MathConstants<double>::pi), 0.1);

    EXPECT_NEAR (zeroCrossingFrequency (sine, rate, 1000), 261.63, 0.3);
    EXPECT_NEAR (peak (sine), 5.0, 0.01);
    EXPECT_LT (goertzel (sine, 3 * 261.63, rate, 2400), 0.01);  // a clean sine
    EXPECT_GT (goertzel (final, 3 * 261.63, rate, 2400), 0.05); // already a little folded
}

struct PitchCase
{
    float volts;
    float transpose;
    float fine;
    double hz;
};

class WaveformReactorPitch : public ::testing::TestWithParam<PitchCase>
{
};

// At 1.2 V per octave, 0.9 V gives 261.63 × 2^0.75 ≈ 440 Hz. Fine counts in semitones: -0.3 V (-3)
// + 5 - 0.5 = 1.5 semitones gives 261.63 × 2^(1.5/12) ≈ 285.3 Hz.
TEST_P (WaveformReactorPitch, FollowsOneOctaveForEach1Point2Volts)
{
    const auto c = GetParam();
    Voice v;
    v.set (".transpose", c.transpose);
    v.set (".fine", c.fine);
    const auto sine = v.render (sineOut, 12000, c.volts);
    EXPECT_NEAR (zeroCrossingFrequency (sine, rate, 500), c.hz, c.hz * 0.001);
}

INSTANTIATE_TEST_SUITE_P (Voltages, WaveformReactorPitch,
                          ::testing::Values (PitchCase { 1.2f, 0, 0, 523.26 }, PitchCase { -1.2f, 0, 0, 130.815 },
                                             PitchCase { 0.9f, 0, 0, 440.0 }, PitchCase { 0.0f, 12, 0, 523.26 },
                                             PitchCase { 0.0f, -24, 0, 65.4075 }, PitchCase { 0.0f, 0, 1.0f, 277.18 },
                                             PitchCase { -0.3f, 5, -0.5f, 285.31 }));

TEST (WaveformReactor, FrequencyIsHeldBetweenAHundredthOfAHertzAndNearNyquist)
{
    {
        Voice v;
        // The frequency 40 V asks for is many octaves too high, so it is held at 0.45 × 48000 =
        // 21600 Hz.
        const auto sine = v.render (sineOut, 4800, 40.0f); // far above 0.45 × the rate
        EXPECT_NEAR (goertzel (sine, 0.45 * rate, rate), 5.0, 0.05);
    }
    {
        // 0.01 Hz: one second moves the phase by a hundredth of a cycle.
        Voice v;
        // -200 V is held at the 0.01 Hz floor. In 48000 samples the sine climbs from 0 through
        // only a hundredth of a cycle, so every sample rises and the output is sorted.
        const auto sine = v.render (sineOut, 48000, -200.0f);
        EXPECT_NEAR (sine.back(), 5.0 * std::sin (juce::MathConstants<double>::twoPi * 0.01), 0.01);
        EXPECT_TRUE (std::is_sorted (sine.begin(), sine.end()));
    }
}

TEST (WaveformReactor, FoldDepthGrowsWithTimbreAndOrderAndIsClampedTo10Volts)
{
    const double f = 261.63;
    Voice low;
    const double mild = foldedShare (low.render (finalOut, 12000), f);

    Voice first;
    // The knob stays at 0 and the input supplies the full 10 V of timbre.
    const auto firstFull = first.render (finalOut, 12000, 0.0f, 10.0f);
    Voice higher;
    higher.set (".order", 1);
    const double higherShare = foldedShare (higher.render (finalOut, 12000, 0.0f, 10.0f), f);

    EXPECT_GT (foldedShare (firstFull, f), 2.0 * mild);
    EXPECT_GT (higherShare, 1.5 * foldedShare (firstFull, f));

    // Beyond 10 V (and below 0 V) the timbre sum is clamped.
    Voice over;
    // 25 V clamps to 10 V, so the first 2048 samples must equal the 10 V render exactly. Likewise
    // -4 V clamps to 0 V and must match a voice with no timbre input.
    EXPECT_EQ (over.render (finalOut, 2048, 0.0f, 25.0f),
               std::vector<float> (firstFull.begin(), firstFull.begin() + 2048));
    Voice under;
    Voice zero;
    EXPECT_EQ (under.render (finalOut, 2048, 0.0f, -4.0f), zero.render (finalOut, 2048));
}

TEST (WaveformReactor, SymmetryBringsInEvenHarmonics)
{
    // At 240 Hz one period is exactly 200 samples.
    const double f = 240.0; // whole periods in the measured stretch, so nothing leaks
    for (float sym : { 0.0f, 5.0f, 10.0f })
    {
        // Timbre knob 5 gives enough folding for the symmetry to show.
        Voice v (5.0f);
        v.set (".coarse", (float) f);
        v.set (".sym", sym);
        const auto out = v.render (finalOut, 12000);
        const double second = goertzel (out, 2.0 * f, rate, 2400);
        // Symmetry 5 keeps the fold symmetric, so the second harmonic vanishes. Both ends of the
        // range skew it.
        if (sym == 5.0f)
            EXPECT_LT (second, 0.001) << sym;
        else
            EXPECT_GT (second, 0.3) << sym;
    }
}

TEST (WaveformReactor, AmpModulationGatesTheFoldButNotTheSine)
{
    Voice v;
    v.set (".moddest", 3); // Amp
    v.set (".modwave", 3); // Square
    v.set (".modfreq", 10.0f);
    v.set (".modindex", 10.0f);
    // The 10 Hz square lasts 4800 samples: +1 for samples 0 to 2400, -1 after that. Both measuring
    // windows keep 600 samples clear of the edges.
    const auto final = v.render (finalOut, 4800);

    // First half of the 10 Hz square: m = +1, full level; second half: silence.
    EXPECT_GT (peak (final, 600, 1800), 4.3f);
    EXPECT_LT (peak (final, 3000, 4200), 0.01f);

    Voice s;
    s.set (".moddest", 3);
    s.set (".modwave", 3);
    s.set (".modfreq", 10.0f);
    s.set (".modindex", 10.0f);
    // The sine output is not touched by amp modulation, so it keeps its full 5 V in the silent
    // half.
    const auto sine = s.render (sineOut, 4800);
    EXPECT_NEAR (peak (sine, 3000, 4200), 5.0f, 0.01f);
}

TEST (WaveformReactor, PitchModulationBendsByOctavesPerFiveIndex)
{
    Voice v;
    v.set (".moddest", 1); // Pitch
    v.set (".modwave", 3); // Square
    v.set (".modfreq", 5.0f);
    v.set (".modindex", 5.0f); // 2^(0.2 × 5 × ±1)
    // Index 5 against a ±1 square gives 2^(±1). That is 523.26 Hz for the first 4800 samples of
    // the 5 Hz square and 130.815 Hz for the next 4800.
    const auto sine = v.render (sineOut, 9600);
    EXPECT_NEAR (zeroCrossingFrequency (sine, rate, 200, 4600), 523.26, 1.5);
    EXPECT_NEAR (zeroCrossingFrequency (sine, rate, 5000, 9400), 130.815, 1.0);
}

TEST (WaveformReactor, TimbreModulationMovesTheFoldDepth)
{
    Voice v;
    v.set (".moddest", 2); // Timbre
    v.set (".modwave", 3);
    v.set (".modfreq", 5.0f);
    v.set (".modindex", 10.0f);
    // The windows match the square's high and low halves, with 200 samples kept clear of each
    // switch.
    const auto out = v.render (finalOut, 9600);
    const std::vector<float> deep (out.begin() + 200, out.begin() + 4600);
    const std::vector<float> plain (out.begin() + 5000, out.begin() + 9400);
    EXPECT_GT (foldedShare (deep, 261.63), 2.0 * foldedShare (plain, 261.63));
}

struct ShapeCase
{
    int shape;
    const char* name;
};

class WaveformReactorModShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P (WaveformReactorModShape, ModOutputIsA5VoltWaveAtTheModFrequency)
{
    const auto c = GetParam();
    Voice v;
    // Shapes are indexed 0 sine, 1 triangle, 2 saw, 3 square.
    v.set (".modwave", (float) c.shape);
    v.set (".modfreq", 100.0f);
    const auto mod = v.render (modOut, 9600);

    EXPECT_NEAR (zeroCrossingFrequency (mod, rate), 100.0, 0.2) << c.name;
    EXPECT_NEAR (peak (mod), 5.0f, 0.06f) << c.name;
    double mean = 0.0;
    for (auto x : mod)
        mean += x;
    // A mean near 0 shows each shape is centred on 0 V.
    EXPECT_NEAR (mean / (double) mod.size(), 0.0, 0.02) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Shapes, WaveformReactorModShape,
                          ::testing::Values (ShapeCase { 0, "sine" }, ShapeCase { 1, "triangle" },
                                             ShapeCase { 2, "saw" }, ShapeCase { 3, "square" }));

TEST (WaveformReactor, BandLimitedSawHasNoFullStepAtItsWrap)
{
    Voice v;
    v.set (".modwave", 2);
    v.set (".modfreq", 1000.0f);
    // At 1000 Hz a cycle is 48 samples, and a naive wrap would drop 10 V in one sample.
    const auto mod = v.render (modOut, 4800);
    float largestStep = 0.0f;
    for (size_t i = 1; i < mod.size(); ++i)
        largestStep = std::max (largestStep, std::abs (mod[i] - mod[i - 1]));
    EXPECT_LT (largestStep, 7.5f); // a naive saw jumps the full 10 V
}

TEST (WaveformReactor, LampFollowsTheModOscillatorAndAnEmptyBlockSetsItToHalf)
{
    Voice v;
    v.set (".modwave", 3);
    // At 0.05 Hz, 512 samples cover under 0.1% of a cycle. The square sits at +1 (lamp 1) and the
    // triangle at its trough (lamp near 0), consistent with the lamp mapping -1..1 onto 0..1.
    v.set (".modfreq", 0.05f);
    v.render (finalOut, 512);
    EXPECT_FLOAT_EQ (v.rig.module->lamp.load(), 1.0f);

    v.set (".modwave", 1);
    v.render (finalOut, 512);
    EXPECT_NEAR (v.rig.module->lamp.load(), 0.0f, 0.01f); // triangle near its trough at the cycle's start

    // The outputs are pre-filled with 3 V so the check shows that an empty block writes no
    // samples, yet still resets the lamp to 0.5.
    std::fill (v.rig.out (finalOut).begin(), v.rig.out (finalOut).end(), 3.0f);
    v.rig.module->process (0);
    EXPECT_FLOAT_EQ (v.rig.module->lamp.load(), 0.5f);
    EXPECT_EQ (v.rig.out (finalOut).front(), 3.0f);
}

TEST (WaveformReactor, PhaseRunsOnAcrossPrepare)
{
    Voice straight;
    const auto expected = straight.render (sineOut, 1024);

    Voice v;
    auto first = v.render (sineOut, 512);
    // Preparing between two blocks must not reset the oscillator, so the two halves join into
    // exactly the uninterrupted 1024-sample render.
    v.rig.prepare (rate, 512);
    const auto second = v.render (sineOut, 512);
    first.insert (first.end(), second.begin(), second.end());
    EXPECT_EQ (first, expected);
}
} // namespace
