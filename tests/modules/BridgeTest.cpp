/*
 * Tests the Bridge output stage, which mixes four inputs through a per-channel level and
 * constant-power pan, scales by the master, and soft-clips each side with tanh at drive 1.4 into
 * the left and right buses. Each test sets parameters through the rig's host, prepares, fills
 * inputs and calls process, then reads the buses and meters. The meters read three times the block
 * RMS, capped at 1. The tests also pin the edge cases: an empty block, a block longer than
 * prepared, processing before prepare, and non-finite input.
 */
#include "ModuleFixture.h"

#include <modules/Bridge.h>

#include <gtest/gtest.h>

namespace
{
using Rig = velunk::test::ModuleRig<velunk::Bridge>;

// Channels have nonzero default levels, so tests that want one source zero all four first.
void silenceAllChannels (Rig& rig)
{
    for (int c = 1; c <= 4; ++c)
        rig.host.set ("out.lev" + juce::String (c), 0.0f);
}

struct PanCase
{
    float pan;
    float left; // expected bus values for 5 V on in1, level and master at 10
    float right;
};

class BridgePan : public ::testing::TestWithParam<PanCase>
{
};

// Pan 0.5 sets the angle to (0.5 + 1) × π/4 = 3π/8, so left is tanh (1.4 × cos 3π/8) = tanh
// (0.536) = 0.48977. The same angle gives 0.86002 on the right.
TEST_P (BridgePan, ConstantPowerPanThroughTheSoftClip)
{
    const auto c = GetParam();
    Rig rig;
    silenceAllChannels (rig);
    rig.host.set ("out.lev1", 10.0f);
    rig.host.set ("out.pan1", c.pan);
    rig.host.set ("out.master", 10.0f);
    rig.prepare (48000.0, 128);

    rig.fillInput (0, 5.0f);
    rig.module->process (128);

    for (size_t i = 0; i < 128; ++i)
    {
        ASSERT_NEAR (rig.module->left[i], c.left, 1e-4f);
        ASSERT_NEAR (rig.module->right[i], c.right, 1e-4f);
    }
    // A constant signal's RMS is its own value, so the meter is 3 × value. At centre 3 × 0.7573
    // exceeds 1 and reads exactly 1.
    EXPECT_NEAR (rig.module->meterL.load(), std::min (1.0f, 3.0f * c.left), 1e-4f);
    EXPECT_NEAR (rig.module->meterR.load(), std::min (1.0f, 3.0f * c.right), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P (Pans, BridgePan,
                          ::testing::Values (PanCase { 0.0f, 0.7573f, 0.7573f }, // tanh (1.4 × 0.7071)
                                             PanCase { -1.0f, 0.8854f, 0.0f },   // tanh (1.4)
                                             PanCase { 1.0f, 0.0f, 0.8854f },
                                             PanCase { 0.5f, 0.48977f, 0.86002f })); // 1.4 cos/sin (3π/8)

TEST (Bridge, DefaultLevelsAndPansSpreadTheFourInputs)
{
    Rig rig;
    rig.prepare (48000.0, 64);
    // in3 and in4 sit at pan -0.7 and +0.7 with level 5: mostly left and mostly right.
    rig.fillInput (2, 1.0f);
    rig.module->process (64);
    // Pan −0.7 gives the sides cos and sin of 0.075π, about 4.2 to 1 before the soft clip, so a
    // factor of 4 leaves some margin.
    EXPECT_GT (rig.module->left[10], 4.0f * rig.module->right[10]);
    EXPECT_GT (rig.module->right[10], 0.0f);

    rig.fillInput (2, 0.0f);
    rig.fillInput (3, 1.0f);
    rig.module->process (64);
    EXPECT_GT (rig.module->right[10], 4.0f * rig.module->left[10]);
}

TEST (Bridge, SilentChannelsAndZeroMasterGiveExactZero)
{
    struct Case
    {
        const char* what;
        float level; // for every channel
        float master;
    };

    // A level whose tenth is not above 0.0001 adds nothing at all, not even a trace.
    for (const auto& c : { Case { "levels at 0", 0.0f, 10.0f }, Case { "levels at the threshold", 0.0009f, 10.0f },
                           Case { "master at 0", 10.0f, 0.0f } })
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        for (int ch = 1; ch <= 4; ++ch)
            rig.host.set ("out.lev" + juce::String (ch), c.level);
        rig.host.set ("out.master", c.master);
        rig.prepare (48000.0, 256);
        for (int port = 0; port < 4; ++port)
            rig.fillInput (port, 5.0f);

        rig.module->process (256);
        // Exact equality: a silent channel or zero master must leave no rounding residue at all.
        EXPECT_EQ (velunk::test::peak (rig.module->left), 0.0f);
        EXPECT_EQ (velunk::test::peak (rig.module->right), 0.0f);
        EXPECT_EQ (rig.module->meterL.load(), 0.0f);
        EXPECT_EQ (rig.module->meterR.load(), 0.0f);
    }
}

TEST (Bridge, MetersReadThreeTimesTheRms)
{
    Rig rig;
    silenceAllChannels (rig);
    rig.host.set ("out.lev1", 1.0f);
    rig.host.set ("out.pan1", -1.0f);
    rig.host.set ("out.master", 10.0f);
    rig.prepare (48000.0, 480);

    // A 5 V sine at level 1: a 0.1 sine into the soft clip at drive 1.4.
    auto& in = rig.in (0);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 5.0f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / 48000.0);
    rig.module->process (480);

    // The soft clip barely bends a 0.14 peak, so the output is treated as a sine of peak tanh
    // (0.14). 480 samples hold exactly ten 1 kHz cycles, so the block RMS is the sine's.
    const double expectedRms = std::tanh (0.14) / std::sqrt (2.0); // nearly linear at this level
    EXPECT_NEAR (rig.module->meterL.load(), 3.0 * expectedRms, 0.003);
    // Pan −1 puts nothing on the right, so its meter stays exactly zero.
    EXPECT_EQ (rig.module->meterR.load(), 0.0f);
}

TEST (Bridge, EmptyBlockKeepsBusesAndMetersAndLongBlocksAreCut)
{
    Rig rig;
    rig.prepare (48000.0, 64);
    rig.fillInput (0, 5.0f);
    rig.module->process (64);
    const auto busBefore = rig.module->left;
    const float meterBefore = rig.module->meterL.load();
    ASSERT_GT (meterBefore, 0.0f);

    rig.fillInput (0, 0.0f);
    // A zero-length block must touch neither the buses nor the meters.
    rig.module->process (0);
    EXPECT_EQ (rig.module->left, busBefore);
    EXPECT_EQ (rig.module->meterL.load(), meterBefore);

    // The input is now silent, so zero peak and meter also show the meter was recomputed from this
    // cut block.
    rig.module->process (100000); // cut to the 64-sample buses
    EXPECT_EQ (rig.module->left.size(), 64u);
    EXPECT_EQ (velunk::test::peak (rig.module->left), 0.0f);
    EXPECT_EQ (rig.module->meterL.load(), 0.0f);
}

TEST (Bridge, BeforePrepareNothingIsRendered)
{
    Rig rig;
    // Unprepared, the buses have no storage and the meter keeps its initial zero.
    rig.module->process (512);
    EXPECT_TRUE (rig.module->left.empty());
    EXPECT_EQ (rig.module->meterL.load(), 0.0f);
}

// Whatever a feedback patch sends, only finite samples leave for the device.
TEST (Bridge, NonFiniteInputNeverReachesTheBuses)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        Rig rig;
        rig.prepare (48000.0, 32);
        rig.fillInput (1, 1.0f);
        // Only one sample of in1 is bad, while in2 carries 1 V on every sample.
        rig.in (0)[5] = bad;
        rig.module->process (32);

        EXPECT_TRUE (velunk::test::allFinite (rig.module->left)) << bad;
        EXPECT_TRUE (velunk::test::allFinite (rig.module->right)) << bad;
        EXPECT_TRUE (std::isfinite (rig.module->meterL.load())) << bad;
        EXPECT_TRUE (std::isfinite (rig.module->meterR.load())) << bad;
        // The neighbouring samples still carry in2.
        EXPECT_GT (rig.module->left[4], 0.0f);
        EXPECT_GT (rig.module->left[6], 0.0f);
    }
}
} // namespace
