#include "PatchRig.h"

#include <modules/WarpCore.h>

#include <gtest/gtest.h>

#include <set>

using namespace velunk;
using namespace velunk::patchrig;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

struct CoreRig
{
    CoreRig()
    {
        host.set ("twsA.twist", 0.0f);
        host.set ("twsA.crush", 0.0f);
    }

    void set (const char* suffix, float v) { host.set (juce::String ("twsA") + suffix, v); }
    void prepare() { core.prepare (rate, block); }

    Host host;
    WarpCore core { host.params, "twsA" };
};

// Harmonic amplitudes (1..count) of the ideal wave: a cosine read through the
// phase bent at knee k, optionally quantised to `steps` levels, at 5 V.
std::vector<double> idealHarmonics (double k, double steps, int count)
{
    constexpr int points = 65536;
    std::vector<double> re ((size_t) count + 1), im ((size_t) count + 1);
    for (int i = 0; i < points; ++i)
    {
        const double p = (i + 0.5) / points;
        const double w = p < k ? p * 0.5 / k : 0.5 + (p - k) * 0.5 / (1.0 - k);
        double v = -std::cos (twoPi * w);
        if (steps > 0.0)
            v = std::round (v * steps) / steps;
        for (int h = 1; h <= count; ++h)
        {
            re[(size_t) h] += v * std::cos (twoPi * h * p);
            im[(size_t) h] += v * std::sin (twoPi * h * p);
        }
    }
    std::vector<double> amp ((size_t) count + 1);
    for (int h = 1; h <= count; ++h)
        amp[(size_t) h] = 5.0 * 2.0 * std::hypot (re[(size_t) h], im[(size_t) h]) / points;
    return amp;
}
// RMS of what is left beside the fundamental.
double residual (const std::vector<float>& x, size_t from, size_t to, double hz)
{
    const double a = amplitudeAt (x, from, to, hz, rate);
    const double r = rms (x, from, to);
    return std::sqrt (std::max (0.0, r * r - 0.5 * a * a));
}
} // namespace

TEST (WarpCore, PitchFollowsKnobsAndVoltage)
{
    struct Case
    {
        const char* name;
        float coarse, fine, transpose, pitchVolts;
        double hz;
    };
    const Case cases[] = {
        { "default frequency", 261.63f, 0.0f, 0.0f, 0.0f, 261.63 },
        { "1.2 V is an octave up", 261.63f, 0.0f, 0.0f, 1.2f, 523.26 },
        { "-2.4 V is two octaves down", 440.0f, 0.0f, 0.0f, -2.4f, 110.0 },
        { "transpose 12", 261.63f, 0.0f, 12.0f, 0.0f, 523.26 },
        { "transpose -7 and fine +1", 440.0f, 1.0f, -7.0f, 0.0f, 440.0 * std::pow (2.0, -6.0 / 12.0) },
        { "0.1 V is a semitone", 1000.0f, 0.0f, 0.0f, 0.1f, 1000.0 * std::pow (2.0, 1.0 / 12.0) },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        CoreRig rig;
        rig.set (".coarse", k.coarse);
        rig.set (".fine", k.fine);
        rig.set (".transpose", k.transpose);
        rig.prepare();
        const auto out = render (rig.core, 48000, block, { { 0, constant (k.pitchVolts) } });
        EXPECT_NEAR (zeroCrossingFrequency (out[0], rate, 4800) / k.hz, 1.0, 5e-4);

        // Twist and crush at 0: a plain sine of 5 V peak.
        EXPECT_NEAR (amplitudeAt (out[0], 4800, 48000, k.hz, rate), 5.0, 0.01);
        EXPECT_LT (amplitudeAt (out[0], 4800, 48000, 2.0 * k.hz, rate), 0.005);
        EXPECT_LT (amplitudeAt (out[0], 4800, 48000, 3.0 * k.hz, rate), 0.005);
    }
}

TEST (WarpCore, TwistAndCrushShapeTheSpectrumOfTheBentCosine)
{
    struct Case
    {
        const char* name;
        float twistKnob, twistVolts, crush;
        double knee, steps; // steps 0: not quantised
    };
    const double steps10 = std::exp2 (10.0 - 0.78 * 10.0);
    const double steps5 = std::exp2 (10.0 - 0.78 * 5.0);
    const Case cases[] = {
        { "no twist", 0.0f, 0.0f, 0.0f, 0.5, 0.0 },
        { "twist 5", 5.0f, 0.0f, 0.0f, 0.275, 0.0 },
        { "twist 10: sharpest knee", 10.0f, 0.0f, 0.0f, 0.05, 0.0 },
        { "twist past 10 stays at the sharpest knee", 8.0f, 6.0f, 0.0f, 0.05, 0.0 },
        { "negative twist acts as none", 2.0f, -5.0f, 0.0f, 0.5, 0.0 },
        { "twist voltage adds to the knob", 2.0f, 3.0f, 0.0f, 0.275, 0.0 },
        { "crush 0.05 leaves the wave whole", 5.0f, 0.0f, 0.05f, 0.275, 0.0 },
        { "crush 5", 0.0f, 0.0f, 5.0f, 0.5, steps5 },
        { "crush 10 with twist 5", 5.0f, 0.0f, 10.0f, 0.275, steps10 },
    };

    // 187.5 Hz puts 256 output samples in a cycle, so what the double-rate
    // rendering folds back lands on the harmonics and not between them.
    const double f = 187.5;
    constexpr int harmonics = 8;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        CoreRig rig;
        rig.set (".coarse", (float) f);
        rig.set (".twist", k.twistKnob);
        rig.set (".crush", k.crush);
        rig.prepare();
        const auto out = render (rig.core, 48000, block, { { 1, constant (k.twistVolts) } });
        const auto ideal = idealHarmonics (k.knee, k.steps, harmonics);
        for (int h = 1; h <= harmonics; ++h)
            EXPECT_NEAR (amplitudeAt (out[0], 4096, 48000, h * f, rate), ideal[(size_t) h], 0.02) << "harmonic " << h;
    }

    // The sharpest knee has a strong second harmonic; the plain sine none.
    const auto bent = idealHarmonics (0.05, 0.0, 2);
    EXPECT_GT (bent[2], 1.0);
}

TEST (WarpCore, FullCrushLeavesOnlyFewLevels)
{
    // At a low pitch the filter settles between steps: the output rests on the
    // levels 5 V × j / 4.59 for j from -5 to 5.
    CoreRig rig;
    rig.set (".coarse", 27.5f);
    rig.set (".crush", 10.0f);
    rig.prepare();
    const auto out = render (rig.core, 48000, block, {});
    const double steps = std::exp2 (10.0 - 0.78 * 10.0);
    int onLevel = 0;
    std::set<int> levels;
    for (size_t i = 1000; i < out[0].size(); ++i)
    {
        const double j = out[0][i] / 5.0 * steps;
        if (std::abs (j - std::round (j)) < 0.01)
        {
            ++onLevel;
            levels.insert ((int) std::round (j));
        }
    }
    // The decimator rings for a few samples after each step.
    EXPECT_GT (onLevel, 0.8 * (double) (out[0].size() - 1000));
    EXPECT_EQ (levels.size(), 11u);
    EXPECT_EQ (*levels.begin(), -5);
    EXPECT_EQ (*levels.rbegin(), 5);
}

TEST (WarpCore, ModulatorBendsPitchTwistOrCrush)
{
    // A 1 Hz modulator starting at phase 0 is at its top a quarter second in
    // and at its bottom three quarters in; windows of ±10 ms around those.
    const size_t top = 12000, bottom = 36000, half = 480;

    struct Case
    {
        const char* name;
        int dest;
    };
    for (const auto& k : { Case { "off", 0 }, Case { "pitch", 1 }, Case { "twist", 2 }, Case { "crush", 3 } })
    {
        SCOPED_TRACE (k.name);
        CoreRig rig;
        rig.set (".coarse", 1000.0f);
        rig.set (".modfreq", 1.0f);
        rig.set (".moddest", (float) k.dest);
        rig.set (".modindex", k.dest == 1 ? 5.0f : 10.0f);
        rig.prepare();
        const auto out = render (rig.core, 48000, block, {});

        // The modulator output is a 5 V sine at its own rate, whatever the destination.
        EXPECT_NEAR (peak (out[1]), 5.0, 1e-3);
        EXPECT_NEAR (out[1][top - 1], 5.0, 1e-3);
        EXPECT_NEAR (out[1][bottom - 1], -5.0, 1e-3);

        const double fTop = zeroCrossingFrequency (out[0], rate, top - half, top + half);
        const double fBottom = zeroCrossingFrequency (out[0], rate, bottom - half, bottom + half);
        const double h2Top = amplitudeAt (out[0], top - half, top + half, 2.0 * fTop, rate);
        const double h2Bottom = amplitudeAt (out[0], bottom - half, bottom + half, 2.0 * fBottom, rate);

        if (k.dest == 1)
        {
            // Index 5 swings the pitch an octave each way.
            EXPECT_NEAR (fTop, 2000.0, 25.0);
            EXPECT_NEAR (fBottom, 500.0, 6.0);
        }
        else
        {
            EXPECT_NEAR (fTop, 1000.0, 2.0);
            EXPECT_NEAR (fBottom, 1000.0, 2.0);
        }

        if (k.dest == 2)
        {
            // Twist 0 + 10 at the top is the sharpest knee; 0 - 10 is no bend.
            EXPECT_GT (h2Top, 1.0);
            EXPECT_LT (h2Bottom, 0.02);
        }
        else if (k.dest == 3)
        {
            // Crushed at the top (the steps leave about a step / sqrt 12 of
            // error beside the fundamental), whole at the bottom.
            EXPECT_GT (residual (out[0], top - half, top + half, 1000.0), 0.06);
            EXPECT_LT (residual (out[0], bottom - half, bottom + half, 1000.0), 0.006)
                << residual (out[0], bottom - half, bottom + half, 1000.0);
        }
        else
        {
            EXPECT_LT (amplitudeAt (out[0], top - half, top + half, 3.0 * fTop, rate), 0.02);
        }

        // The lamp shows the modulator at the block's last sample.
        EXPECT_NEAR (rig.core.lamp.load(), (out[1].back() / 5.0 + 1.0) * 0.5, 1e-6);
    }
}

TEST (WarpCore, EmptyBlockLampPrepareAndNonFiniteVoltages)
{
    CoreRig rig;
    rig.prepare();
    rig.core.process (0);
    EXPECT_EQ (rig.core.lamp.load(), 0.5f);

    // prepare restarts the filter but lets the oscillators run on.
    render (rig.core, 1000, block, {});
    const float phase = rig.core.phase, modPhase = rig.core.modPhase;
    rig.prepare();
    EXPECT_EQ (rig.core.phase, phase);
    EXPECT_EQ (rig.core.modPhase, modPhase);
    EXPECT_EQ (rig.core.decimator.previousB, 0.0f);

    // NaN or infinite voltages must not stop the oscillator.
    render (rig.core, block, block, { { 0, constant (std::nanf ("")) }, { 1, constant (std::nanf ("")) } });
    render (rig.core, block, block, { { 0, constant (INFINITY) }, { 1, constant (-INFINITY) } });
    const auto out = render (rig.core, 24000, block, {});
    EXPECT_TRUE (allFinite (out[0]));
    EXPECT_NEAR (zeroCrossingFrequency (out[0], rate, 4800), 261.63, 0.2);

    CoreRig unprepared;
    unprepared.core.process (256);
    EXPECT_EQ (unprepared.core.lamp.load(), 0.5f);
}
