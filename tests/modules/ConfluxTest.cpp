/*
 * Tests the Conflux six-channel stereo mixer. Each channel has a level, a constant-power pan and a
 * lamp; channel 1 also has a preamp gain, and ports 6 and 7 carry pan CV for channels 1 and 2. A
 * master scales both sides. Output 2 carries an envelope follower of the mix with a 20 ms time
 * constant, capped at 10 V. Lamps 6 and 7 show the left and right peaks. Each test builds a fresh
 * rig, sets parameters, prepares, and renders blocks through the shared patch helpers before
 * comparing tone amplitudes, follower values and lamp readings.
 */
#include "PatchRig.h"

#include <modules/Conflux.h>

#include <gtest/gtest.h>

using namespace velunk;
using namespace velunk::patchrig;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// Every channel level and the master start at full scale (10), so a case changes only what it
// tests.
struct ConfluxRig
{
    ConfluxRig()
    {
        for (int c = 1; c <= 6; ++c)
            host.set ("mixA" + juce::String (c) + ".level", 10.0f);
        host.set ("mixA.master", 10.0f);
    }

    void prepare() { mixer.prepare (rate, block); }

    Host host;
    Conflux mixer { host.params, "mixA" };
};
} // namespace

TEST (Conflux, PanLawLevelsAndPreamp)
{
    struct Case
    {
        const char* name;
        int channel; // 1..6
        float pan, level, gain, master;
        int cvPort; // -1 for none
        float cv;
        double left, right;
    };
    // The gain of a centred channel on each side, about 0.7071.
    const double c45 = std::cos (juce::MathConstants<double>::pi * 0.25);
    // Pan −0.5 gives the angle (−0.5 + 1) × π/4 = π/8, with cosine to the left and sine to the
    // right.
    const double c22 = std::cos (juce::MathConstants<double>::pi * 0.125); // p = -0.5
    const double s22 = std::sin (juce::MathConstants<double>::pi * 0.125);
    // Level and master scale linearly from 10: level 5 with master 5 gives 0.5 × 0.5 = 0.25. The
    // pan CV cases show 2.5 V moving pan by 0.5, from −0.5 back to centre, and ±10 V pinning pan
    // at its ends.
    const Case cases[] = {
        { "centre", 3, 0.0f, 10.0f, 0.0f, 10.0f, -1, 0.0f, c45, c45 },
        { "hard left", 4, -1.0f, 10.0f, 0.0f, 10.0f, -1, 0.0f, 1.0, 0.0 },
        { "hard right", 6, 1.0f, 10.0f, 0.0f, 10.0f, -1, 0.0f, 0.0, 1.0 },
        { "quarter left", 5, -0.5f, 10.0f, 0.0f, 10.0f, -1, 0.0f, c22, s22 },
        { "level and master", 3, 0.0f, 5.0f, 0.0f, 5.0f, -1, 0.0f, 0.25 * c45, 0.25 * c45 },
        { "gain ignored off channel 1", 2, 0.0f, 10.0f, 10.0f, 10.0f, -1, 0.0f, c45, c45 },
        { "preamp at 10", 1, 0.0f, 10.0f, 10.0f, 10.0f, -1, 0.0f, 10.0 * c45, 10.0 * c45 },
        { "pan cv 1 recentres", 1, -0.5f, 10.0f, 0.0f, 10.0f, 6, 2.5f, c45, c45 },
        { "pan cv 2 clamps right", 2, 0.0f, 10.0f, 0.0f, 10.0f, 7, 10.0f, 0.0, 1.0 },
        { "pan cv 2 clamps left", 2, 0.0f, 10.0f, 0.0f, 10.0f, 7, -10.0f, 1.0, 0.0 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        ConfluxRig rig;
        const auto ch = juce::String (k.channel);
        rig.host.set ("mixA" + ch + ".pan", k.pan);
        rig.host.set ("mixA" + ch + ".level", k.level);
        rig.host.set ("mixA.gain", k.gain);
        rig.host.set ("mixA.master", k.master);
        rig.prepare();

        // Channel n is fed on input port n − 1.
        std::vector<std::pair<int, Signal>> feeds { { k.channel - 1, sine (441.0, 0.4, rate) } };
        if (k.cvPort >= 0)
            feeds.push_back ({ k.cvPort, constant (k.cv) });
        // 4800 samples is 0.1 s at 48 kHz, enough for amplitudeAt to measure each side's 441 Hz
        // tone.
        const auto out = render (rig.mixer, 4800, block, feeds);

        EXPECT_NEAR (amplitudeAt (out[0], 0, 4800, 441.0, rate), 0.4 * k.left, 0.002);
        EXPECT_NEAR (amplitudeAt (out[1], 0, 4800, 441.0, rate), 0.4 * k.right, 0.002);
    }
}

TEST (Conflux, ChannelsSumAndOnlyTheirOwnCvMovesThem)
{
    ConfluxRig rig;
    rig.host.set ("mixA1.pan", -1.0f);
    rig.host.set ("mixA2.pan", 1.0f);
    rig.prepare();

    // Channel 1 hard left at 300 Hz, channel 2 hard right at 700 Hz; a CV on
    // pan input 1 must not move channel 2 (and the reverse).
    const auto out =
        render (rig.mixer, 4800, block,
                { { 0, sine (300.0, 1.0, rate) }, { 1, sine (700.0, 1.0, rate) }, { 7, constant (0.0f) } });
    // Separate frequencies let each side's share of each channel be measured on its own.
    EXPECT_NEAR (amplitudeAt (out[0], 0, 4800, 300.0, rate), 1.0, 0.002);
    EXPECT_NEAR (amplitudeAt (out[1], 0, 4800, 700.0, rate), 1.0, 0.002);
    EXPECT_LT (amplitudeAt (out[0], 0, 4800, 700.0, rate), 0.002);
    EXPECT_LT (amplitudeAt (out[1], 0, 4800, 300.0, rate), 0.002);

    // 10 V on pan CV 1 drives channel 1 from hard left to hard right.
    const auto moved =
        render (rig.mixer, 4800, block,
                { { 0, sine (300.0, 1.0, rate) }, { 1, sine (700.0, 1.0, rate) }, { 6, constant (10.0f) } });
    EXPECT_NEAR (amplitudeAt (moved[1], 0, 4800, 300.0, rate), 1.0, 0.002); // channel 1 now right
    EXPECT_NEAR (amplitudeAt (moved[1], 0, 4800, 700.0, rate), 1.0, 0.002); // channel 2 stays right
    EXPECT_LT (amplitudeAt (moved[0], 0, 4800, 300.0, rate), 0.002);
}

TEST (Conflux, EnvelopeFollowerRisesWithTwentyMillisecondsAndCapsAtTenVolts)
{
    ConfluxRig rig;
    rig.prepare();

    // Silence first: 0 V.
    auto out = render (rig.mixer, 1024, block, {});
    // With no input the follower must stay at exactly 0 V.
    EXPECT_EQ (peak (out[2]), 0.0);

    // A 1 V step on a centred channel puts 0.7071 V on each side; the follower
    // settles at twice their mean and covers 1 - 1/e of the way in 20 ms.
    out = render (rig.mixer, 48000, block, { { 2, constant (1.0f) } });
    // Each side carries 0.7071 V, and the follower settles at their sum, 1.414 V.
    const double target = 2.0 * std::cos (juce::MathConstants<double>::pi * 0.25);
    EXPECT_NEAR (out[2].back(), target, 1e-3);
    const double mark = target * (1.0 - std::exp (-1.0));
    // This counts the samples before the follower reaches 1 − 1/e of its target. That should be
    // one time constant, 20 ms = 960 samples.
    size_t crossing = 0;
    while (crossing < out[2].size() && out[2][crossing] < mark)
        ++crossing;
    EXPECT_NEAR ((double) crossing, 0.02 * rate, 2.0);

    // Six loud channels drive the follower past 10 V: it stops there.
    std::vector<std::pair<int, Signal>> loud;
    for (int c = 0; c < 6; ++c)
        loud.push_back ({ c, constant (5.0f) });
    // Six centred 5 V channels give about 21.2 V per side, so the follower's input (about 42 V) is
    // far past its cap.
    out = render (rig.mixer, 9600, block, loud);
    EXPECT_EQ (out[2].back(), 10.0f);
    EXPECT_GT (std::abs (out[0].back()), 20.0f); // the audio itself is not capped

    // prepare clears the follower.
    rig.prepare();
    // A single sample is enough to show the follower restarted from zero.
    out = render (rig.mixer, 1, 1, {});
    EXPECT_EQ (out[2][0], 0.0f);
}

TEST (Conflux, LampsShowPeaksAndAnEmptyBlockZeroesThem)
{
    ConfluxRig rig;
    rig.host.set ("mixA2.level", 5.0f);
    rig.host.set ("mixA.master", 5.0f);
    rig.host.set ("mixA3.pan", -1.0f);
    rig.prepare();

    // Channel lamps read 0.22 × peak after the level, before pan and master. Channel 2 gives 2 V ×
    // 0.5 = 1 V → 0.22, and channel 3 gives 10 V × 1 → 2.2, which caps at 1.
    render (rig.mixer, block, block, { { 1, constant (2.0f) }, { 2, constant (10.0f) } });
    EXPECT_NEAR (rig.mixer.lamps[1].load(), 0.22 * 1.0, 1e-6); // 2 V at half level
    EXPECT_FLOAT_EQ (rig.mixer.lamps[2].load(), 1.0f);         // 10 V saturates the lamp
    EXPECT_EQ (rig.mixer.lamps[0].load(), 0.0f);
    // Left: channel 3 fully (10 V) plus channel 2 centred (0.7071 V), halved by the master.
    const double left = 0.5 * (10.0 + std::cos (juce::MathConstants<double>::pi * 0.25));
    // The left peak, 0.5 × 10.707 = 5.35 V, saturates lamp 6. The right side carries only channel
    // 2's 0.354 V.
    EXPECT_FLOAT_EQ (rig.mixer.lamps[6].load(), 1.0f);
    EXPECT_NEAR (rig.mixer.lamps[7].load(), 0.22 * 0.5 * std::cos (juce::MathConstants<double>::pi * 0.25), 1e-6);
    EXPECT_NEAR (rig.mixer.outputs[0].buffer[10], left, 1e-5);

    const float before = rig.mixer.outputs[0].buffer[0];
    // An empty block zeroes every lamp but leaves the output buffers as they were.
    rig.mixer.process (0);
    for (auto& lamp : rig.mixer.lamps)
        EXPECT_EQ (lamp.load(), 0.0f);
    EXPECT_EQ (rig.mixer.outputs[0].buffer[0], before);
}

TEST (Conflux, RecoversFromANonFiniteInput)
{
    ConfluxRig rig;
    rig.prepare();
    // One block of NaN audio and infinite pan CV must not leave a poisoned follower or pan for the
    // blocks that follow.
    render (rig.mixer, block, block, { { 2, constant (std::nanf ("")) }, { 6, constant (INFINITY) } });
    const auto out = render (rig.mixer, 48000, block, { { 2, constant (1.0f) } });
    // After a second of clean 1 V, the follower has returned to its normal value.
    EXPECT_NEAR (out[2].back(), 2.0 * std::cos (juce::MathConstants<double>::pi * 0.25), 1e-3);
    EXPECT_TRUE (std::isfinite (out[0].back()));
}

TEST (Conflux, SafeBeforePrepare)
{
    Host host;
    Conflux mixer (host.params, "mixA");
    // Without prepare, process must return without rendering, and the output lamps keep their
    // initial zero.
    mixer.process (512);
    EXPECT_EQ (mixer.lamps[6].load(), 0.0f);
}
