#include "PatchRig.h"

#include <modules/Doppler.h>

#include <gtest/gtest.h>

using namespace velunk;
using namespace velunk::patchrig;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr size_t settle = 4800;
constexpr int total = 48000;

struct ShifterRig
{
    void set (const char* suffix, float v) { host.set (juce::String ("shfA") + suffix, v); }
    void prepare() { shifter.prepare (rate, block); }

    Host host;
    Doppler shifter { host.params, "shfA" };
};

double at (const std::vector<float>& x, double hz)
{
    return amplitudeAt (x, settle, x.size(), hz, rate);
}
} // namespace

TEST (Doppler, SidebandsOfASine)
{
    // "up" (port 0) carries the input shifted down by the shift frequency and
    // "down" (port 1) the input shifted up; a shift past the input's own
    // frequency folds over zero.
    struct Case
    {
        const char* name;
        double inputHz;
        float shift, cv;
        double upHz, downHz;
    };
    const Case cases[] = {
        { "1000 Hz by 100 Hz", 1000.0, 100.0f, 0.0f, 900.0, 1100.0 },
        { "300 Hz by 50 Hz", 300.0, 50.0f, 0.0f, 250.0, 350.0 },
        { "5000 Hz by 1000 Hz", 5000.0, 1000.0f, 0.0f, 4000.0, 6000.0 },
        { "cv 1.2 V doubles the shift", 1000.0, 100.0f, 1.2f, 800.0, 1200.0 },
        { "cv -1.2 V halves it", 1000.0, 100.0f, -1.2f, 950.0, 1050.0 },
        { "capped at 5000 Hz", 6000.0, 5000.0f, 1.2f, 1000.0, 11000.0 },
        { "shift past the input folds", 200.0, 450.0f, 0.0f, 250.0, 650.0 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        ShifterRig rig;
        rig.set (".shift", k.shift);
        rig.set (".mix", 10.0f);
        rig.prepare();
        const auto out = render (rig.shifter, total, block,
                                 { { 0, sine (k.inputHz, 5.0, rate) }, { 1, constant (k.cv) } });

        EXPECT_NEAR (at (out[0], k.upHz), 5.0, 0.1);
        EXPECT_NEAR (at (out[1], k.downHz), 5.0, 0.1);
        // The other side and the input itself are suppressed.
        EXPECT_LT (at (out[0], k.downHz), 0.05);
        EXPECT_LT (at (out[1], k.upHz), 0.05);
        EXPECT_LT (at (out[0], k.inputHz), 0.01);

        // The ring output carries both sides at half the input.
        EXPECT_NEAR (at (out[2], k.upHz), 2.5, 0.01);
        EXPECT_NEAR (at (out[2], k.downHz), 2.5, 0.01);
    }

    // The classic figure: with 1000 Hz by 100 Hz the wrong side stays under 30 mV.
    ShifterRig rig;
    rig.set (".shift", 100.0f);
    rig.prepare();
    const auto out = render (rig.shifter, total, block, { { 0, sine (1000.0, 5.0, rate) } });
    EXPECT_LT (at (out[0], 1100.0), 0.03);
    EXPECT_LT (at (out[1], 900.0), 0.03);
}

TEST (Doppler, MixBlendsDryAndShifted)
{
    for (float mix : { 0.0f, 2.5f, 5.0f, 10.0f })
    {
        SCOPED_TRACE (mix);
        ShifterRig rig;
        rig.set (".shift", 100.0f);
        rig.set (".mix", mix);
        rig.prepare();
        const auto in = sine (1000.0, 5.0, rate);
        const auto out = render (rig.shifter, total, block, { { 0, in } });
        const double w = mix * 0.1;
        EXPECT_NEAR (at (out[0], 1000.0), 5.0 * (1.0 - w), 0.02);
        EXPECT_NEAR (at (out[0], 900.0), 5.0 * w, 0.1 * w + 0.001);
        EXPECT_NEAR (at (out[1], 1100.0), 5.0 * w, 0.1 * w + 0.001);

        if (mix == 0.0f)
        {
            // Dry only: the input passes untouched, while the lamp still shows the shifted level.
            for (size_t i = 0; i < out[0].size(); i += 97)
            {
                ASSERT_EQ (out[0][i], in ((int64_t) i));
                ASSERT_EQ (out[1][i], in ((int64_t) i));
            }
            EXPECT_NEAR (rig.shifter.lamp.load(), 1.0f, 1e-6);
        }
    }
}

TEST (Doppler, StandingOscillatorGivesAFixedRotation)
{
    // A cv that drives the shift to (nearly) 0 Hz holds the phase at 0: "ring"
    // is then silent and "up" and "down" carry the input at full level.
    ShifterRig rig;
    rig.set (".shift", 0.1f);
    rig.prepare();
    const auto out = render (rig.shifter, total, block, { { 0, sine (1000.0, 5.0, rate) }, { 1, constant (-40.0f) } });
    EXPECT_LT (peak (out[2]), 1e-3);
    EXPECT_NEAR (at (out[0], 1000.0), 5.0, 0.1);
    EXPECT_NEAR (at (out[1], 1000.0), 5.0, 0.1);
}

TEST (Doppler, LampShowsTheShiftedLevel)
{
    ShifterRig rig;
    rig.prepare();
    render (rig.shifter, total, block, { { 0, sine (1000.0, 0.5, rate) } });
    EXPECT_NEAR (rig.shifter.lamp.load(), 1.4 * 0.1, 0.01); // 0.5 V in, scaled by 0.2 inside
    rig.shifter.process (0);
    EXPECT_EQ (rig.shifter.lamp.load(), 0.0f);

    ShifterRig unprepared;
    unprepared.shifter.process (512);
    EXPECT_EQ (unprepared.shifter.lamp.load(), 0.0f);
}

TEST (Doppler, RecoversFromANonFiniteInput)
{
    ShifterRig rig;
    rig.prepare();
    render (rig.shifter, block, block, { { 0, constant (std::nanf ("")) }, { 1, constant (std::nanf ("")) } });
    render (rig.shifter, block, block, { { 0, constant (INFINITY) } });
    const auto out = render (rig.shifter, total, block, { { 0, sine (1000.0, 5.0, rate) } });
    EXPECT_TRUE (allFinite (out[0]));
    EXPECT_TRUE (allFinite (out[1]));
    EXPECT_NEAR (at (out[0], 950.0), 5.0, 0.1); // default shift 50 Hz
}
