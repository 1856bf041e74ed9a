#include "PatchRig.h"

#include <modules/Bulkhead.h>

#include <gtest/gtest.h>

using namespace velunk;
using namespace velunk::patchrig;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

enum
{
    atten = 0,
    slew = 1,
    ar = 2,
    vca = 3,
    lfo = 4
};

struct BayRig
{
    // Sets bay `bay` (1..4) to a type and its two knobs.
    void setBay (int bay, int type, float k1, float k2)
    {
        const auto prefix = "mmA" + juce::String (bay);
        host.set (prefix + ".type", (float) type);
        host.set (prefix + ".k1", k1);
        host.set (prefix + ".k2", k2);
    }

    void prepare() { bays.prepare (rate, block); }

    static int inPort (int bay) { return 2 * (bay - 1); }
    static int modPort (int bay) { return 2 * (bay - 1) + 1; }

    Host host;
    Bulkhead bays { host.params, "mmA" };
};

// Samples until a rendered output first reaches `level`.
size_t firstReach (const std::vector<float>& x, double level, bool rising = true)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (rising ? x[i] >= level : x[i] <= level)
            return i;
    return x.size();
}

// A float coefficient near 1e-4 is exact to a few parts in ten thousand, so
// long time constants land a few samples either side.
double tolerance (double tauSeconds)
{
    return 2.0 + 5e-4 * tauSeconds * rate;
}
} // namespace

TEST (Bulkhead, AttenuverterScalesAndOffsets)
{
    struct Case
    {
        int bay;
        float k1, k2, x;
        double out;
    };
    const Case cases[] = {
        { 1, 5.0f, 5.0f, 4.0f, 2.0 },   // half the input, no offset
        { 2, 0.0f, 10.0f, 7.0f, 5.0 },  // constant +5 V
        { 3, 10.0f, 0.0f, 3.0f, -2.0 }, // full input, -5 V
        { 4, 2.5f, 7.5f, -8.0f, 0.5 },  // a quarter, +2.5 V
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.bay);
        BayRig rig;
        rig.setBay (k.bay, atten, k.k1, k.k2);
        rig.prepare();
        const auto out = render (rig.bays, block, block,
                                 { { BayRig::inPort (k.bay), constant (k.x) },
                                   { BayRig::modPort (k.bay), constant (10.0f) } });
        EXPECT_NEAR (out[(size_t) k.bay - 1].front(), k.out, 1e-5);
        EXPECT_NEAR (out[(size_t) k.bay - 1].back(), k.out, 1e-5);
        EXPECT_NEAR (rig.bays.lamps[(size_t) k.bay - 1].load(), std::min (1.0, 0.12 * std::abs (k.out)), 1e-6);
    }
}

TEST (Bulkhead, SlewRiseAndFallTimes)
{
    // Each knob sets a time constant of up to 0.25 s; below a tenth of the
    // knob the bay follows at once.
    struct Case
    {
        float k1, k2;
        double riseTau, fallTau; // seconds, 0 for no slewing
    };
    const Case cases[] = {
        { 4.0f, 8.0f, 0.1, 0.2 },
        { 10.0f, 2.0f, 0.25, 0.05 },
        { 0.05f, 6.0f, 0.0, 0.15 },
        { 6.0f, 0.05f, 0.15, 0.0 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.k1) + " / " + juce::String (k.k2));
        BayRig rig;
        rig.setBay (2, slew, k.k1, k.k2);
        rig.prepare();
        const auto up = render (rig.bays, 48000, block, { { BayRig::inPort (2), constant (10.0f) } });
        const auto down = render (rig.bays, 48000, block, { { BayRig::inPort (2), constant (0.0f) } });
        const double mark = 10.0 * (1.0 - std::exp (-1.0));
        if (k.riseTau == 0.0)
            EXPECT_EQ (up[1][0], 10.0f);
        else
            EXPECT_NEAR ((double) firstReach (up[1], mark), k.riseTau * rate, tolerance (k.riseTau));
        // The fall starts wherever the rise got to in its second.
        const double start = up[1].back();
        if (k.fallTau == 0.0)
            EXPECT_EQ (down[1][0], 0.0f);
        else
            EXPECT_NEAR ((double) firstReach (down[1], start * std::exp (-1.0), false), k.fallTau * rate,
                         tolerance (k.fallTau));
    }
}

TEST (Bulkhead, AttackReleaseEnvelope)
{
    BayRig rig;
    rig.setBay (1, ar, 2.0f, 3.0f); // attack 0.1 s, release 0.3 s
    rig.prepare();
    const auto high = render (rig.bays, 48000, block, { { 0, constant (10.0f) } });
    EXPECT_NEAR ((double) firstReach (high[0], 10.0 * (1.0 - std::exp (-1.0))), 0.1 * rate, 2.0);
    EXPECT_NEAR (high[0].back(), 10.0, 0.01);
    EXPECT_NEAR (rig.bays.lamps[0].load(), 1.0, 1e-6);

    // A gate at exactly 2.5 V counts as low.
    const auto low = render (rig.bays, 48000, block, { { 0, constant (2.5f) } });
    EXPECT_NEAR ((double) firstReach (low[0], 10.0 * std::exp (-1.0), false), 0.3 * rate, 2.0);

    // Shortest settings are bounded: 1 ms attack, 2 ms release.
    rig.setBay (1, ar, 0.0f, 0.0f);
    rig.prepare();
    const auto quick = render (rig.bays, 4800, block, { { 0, constant (5.0f) } });
    EXPECT_NEAR ((double) firstReach (quick[0], 10.0 * (1.0 - std::exp (-1.0))), 0.001 * rate, 1.0);

    // The lamp reads 0.12 × the block's peak in volts.
    rig.setBay (4, ar, 10.0f, 10.0f); // 0.5 s attack
    render (rig.bays, block, block, { { 6, constant (10.0f) } });
    const double peakVolts = 10.0 * (1.0 - std::exp (-(double) block / (0.5 * rate)));
    EXPECT_NEAR (rig.bays.lamps[3].load(), 0.12 * peakVolts, 1e-3);
}

TEST (Bulkhead, VcaGainAndSmoothing)
{
    struct Case
    {
        float k1, mod;
        double gain;
    };
    const Case cases[] = {
        { 10.0f, 10.0f, 1.5 },      { 0.0f, 10.0f, 0.2 },
        { 5.0f, 5.0f, 0.5 * 0.85 }, { 10.0f, 25.0f, 1.5 }, // control clamped at 1
        { 10.0f, -5.0f, 0.0 },                             // and at 0
        { 10.0f, 0.0f, 0.0 },                              // nothing at mod: silence
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.k1) + " @ " + juce::String (k.mod));
        BayRig rig;
        rig.setBay (3, vca, k.k1, 0.0f); // fastest smoothing, 0.5 ms
        rig.prepare();
        const auto out = render (rig.bays, 24000, block, { { 4, sine (1000.0, 2.0, rate) }, { 5, constant (k.mod) } });
        EXPECT_NEAR (amplitudeAt (out[2], 2400, 24000, 1000.0, rate), 2.0 * k.gain, 2e-3);
    }

    // ".k2" sets the smoothing of the control, up to 0.1 s.
    BayRig rig;
    rig.setBay (4, vca, 10.0f, 5.0f); // 50 ms
    rig.prepare();
    const auto out = render (rig.bays, 24000, block, { { 6, constant (1.0f) }, { 7, constant (10.0f) } });
    EXPECT_NEAR ((double) firstReach (out[3], 1.5 * (1.0 - std::exp (-1.0))), 0.05 * rate, 2.0);
}

TEST (Bulkhead, LfoRateShapeAndPolarity)
{
    struct Case
    {
        int bay;
        float k1, k2, mod;
        double hz;
    };
    const Case cases[] = {
        { 1, 0.0f, 10.0f, 0.0f, 0.02 },
        { 2, 10.0f, 10.0f, 0.0f, 25.0 },
        { 3, 5.0f, 10.0f, 0.0f, 0.02 * std::pow (1250.0, 0.5) },
        { 4, 5.0f, 4.0f, 10.0f, 0.02 * std::pow (1250.0, 0.7) }, // 10 V adds 0.2 to the exponent
        { 1, 9.0f, 6.0f, 10.0f, 25.0 },                          // exponent capped at 1
        { 3, 1.0f, 10.0f, -10.0f, 0.02 },                        // negative exponent: slowest
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.bay) + ": " + juce::String (k.hz));
        BayRig rig;
        rig.setBay (k.bay, lfo, k.k1, k.k2);
        rig.prepare();
        const auto out = render (rig.bays, 48000, block,
                                 { { BayRig::modPort (k.bay), constant (k.mod) },
                                   { BayRig::inPort (k.bay), constant (7.0f) } });
        const auto& y = out[(size_t) k.bay - 1];
        const double a = k.k2 * 0.1;
        const bool unipolar = k.bay <= 2;
        for (size_t i = 0; i < y.size(); i += 101)
        {
            const double s = std::sin (twoPi * k.hz * (double) (i + 1) / rate);
            ASSERT_NEAR (y[i], unipolar ? a * 5.0 * (1.0 + s) : a * 5.0 * s, 0.01 + 1e-4 * k.hz) << i;
        }
        if (k.hz > 1.0)
        {
            EXPECT_NEAR (peak (y), unipolar ? 10.0 * a : 5.0 * a, 1e-3);
            EXPECT_NEAR (mean (y, 0, (size_t) (rate / k.hz) * (size_t) k.hz), unipolar ? 5.0 * a : 0.0, 0.05);
        }
    }
}

TEST (Bulkhead, ChangingTheTypeClearsTheBay)
{
    BayRig rig;
    rig.setBay (1, slew, 0.0f, 10.0f);
    rig.prepare();
    render (rig.bays, block, block, { { 0, constant (10.0f) } });
    EXPECT_EQ (rig.bays.outputs[0].buffer[(size_t) block - 1], 10.0f);

    // Slew to AR: the envelope starts from 0, not from the slew's 10 V.
    rig.setBay (1, ar, 0.0f, 10.0f);
    auto out = render (rig.bays, block, block, { { 0, constant (0.0f) } });
    EXPECT_EQ (peak (out[0]), 0.0f);

    // Back to slew with a slow fall: it starts from 0 as well.
    rig.setBay (1, slew, 0.0f, 10.0f);
    out = render (rig.bays, block, block, { { 0, constant (-1.0f) } });
    EXPECT_LT (out[0][0], 0.0f);
    EXPECT_GT (out[0][0], -0.01f);
}

TEST (Bulkhead, EmptyBlocksFeedbackAndNonFiniteValues)
{
    BayRig rig;
    for (int b = 1; b <= 4; ++b)
        rig.setBay (b, vca, 10.0f, 0.0f);
    rig.prepare();

    // No clamp on finite values: a VCA in a feedback patch can grow freely.
    auto out = render (rig.bays, block, block, { { 4, constant (1.0e6f) }, { 5, constant (10.0f) } });
    EXPECT_NEAR (out[2].back(), 1.5e6, 10.0);
    EXPECT_EQ (rig.bays.lamps[2].load(), 1.0f);

    // NaN on the control must not hold the smoothed gain for ever.
    render (rig.bays, block, block, { { 4, constant (1.0f) }, { 5, constant (std::nanf ("")) } });
    render (rig.bays, block, block, { { 4, constant (1.0f) }, { 5, constant (INFINITY) } });
    rig.setBay (1, slew, 0.0f, 5.0f);
    render (rig.bays, block, block, { { 0, constant (std::nanf ("")) } });
    rig.setBay (2, lfo, 5.0f, 5.0f);
    render (rig.bays, block, block, { { 3, constant (std::nanf ("")) } });
    out = render (rig.bays, 24000, block, { { 0, constant (1.0f) }, { 4, constant (1.0f) }, { 5, constant (10.0f) } });
    EXPECT_NEAR (out[2].back(), 1.5, 1e-4);
    EXPECT_NEAR (out[0].back(), 1.0, 1e-3);
    EXPECT_TRUE (allFinite (out[1]));

    rig.bays.process (0);
    for (auto& lamp : rig.bays.lamps)
        EXPECT_EQ (lamp.load(), 0.0f);

    BayRig unprepared;
    unprepared.bays.process (512);
    EXPECT_EQ (unprepared.bays.lamps[0].load(), 0.0f);
}
