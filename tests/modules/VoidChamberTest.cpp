#include "BlockRender.h"
#include "ClickDetector.h"
#include "ModuleFixture.h"

#include <modules/VoidChamber.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace velunk;

namespace
{
struct VoidChamberTest : ::testing::Test
{
    test::ModuleRig<VoidChamber> owner { "revA" };
    test::ParameterHost& rig = owner.host;
    VoidChamber& reverb = *owner.module;

    static constexpr double sr = 48000.0;
    static constexpr int block = 256;

    void SetUp() override { reverb.prepare (sr, block); }

    // An impulse of `volts` at sample 0 on one input; returns one output.
    std::vector<float> impulse (int inputPort, int outputPort, int total, float volts = 5.0f)
    {
        return test::renderBlocks (reverb, total, block, outputPort,
                                   [&] (int offset, int)
                                   {
                                       if (offset == 0)
                                           reverb.inputs[(size_t) inputPort].buffer[0] = volts;
                                   });
    }
};
} // namespace

TEST_F (VoidChamberTest, SilenceAfterPrepareIsExactlyZero)
{
    const auto out = impulse (0, 0, 4 * block, 0.0f);
    for (float v : out)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (reverb.lamp.load(), 0.0f);
}

TEST_F (VoidChamberTest, MixZeroPassesTheDryInputsUnchanged)
{
    rig.set ("revA.mix", 0.0f);
    for (int b = 0; b < 16; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            reverb.inputs[0].buffer[(size_t) i] = 4.0f * std::sin (0.01f * (float) (b * block + i));
            reverb.inputs[1].buffer[(size_t) i] = -3.0f * std::cos (0.03f * (float) (b * block + i));
        }
        reverb.process (block);
        for (int i = 0; i < block; ++i)
        {
            ASSERT_EQ (reverb.outputs[0].buffer[(size_t) i], reverb.inputs[0].buffer[(size_t) i]);
            ASSERT_EQ (reverb.outputs[1].buffer[(size_t) i], reverb.inputs[1].buffer[(size_t) i]);
        }
    }
    // The network still runs behind a dry mix, so the lamp shows the tail.
    EXPECT_GT (reverb.lamp.load(), 0.0f);
}

TEST_F (VoidChamberTest, TailArrivesAfterPreDelayPlusShortestLineAndIsTheSameFromEitherInput)
{
    rig.set ("revA.mod", 0.0f);
    rig.set ("revA.pre", 0.02f);
    const int total = 6000;
    const auto fromLeft = impulse (0, 0, total);
    reverb.prepare (sr, block);
    const auto fromRight = impulse (1, 0, total);
    EXPECT_EQ (fromLeft, fromRight);

    // Pre-delay 960 samples, shortest line 0.0297 s = 1425.6 samples, one
    // sample more for the line's own write-before-read.
    const double arrival = 0.02 * sr + 0.0297 * sr + 1.0;
    int first = -1;
    for (int i = 0; i < total && first < 0; ++i)
        if (std::abs (fromLeft[(size_t) i]) > 1.0e-4f)
            first = i;
    // The cubic read reaches up to two samples ahead of a fractional delay.
    EXPECT_GE (first, (int) arrival - 2);
    EXPECT_LE (first, (int) arrival + 1);
    for (int i = 0; i < (int) arrival - 4; ++i)
        ASSERT_EQ (fromLeft[(size_t) i], 0.0f) << i;
    EXPECT_GT (std::abs (fromLeft[(size_t) std::lround (arrival)]), 0.01f);

    // The right output starts from line 1 (0.0371 s), later than the left.
    reverb.prepare (sr, block);
    const auto right = impulse (0, 1, total);
    int firstRight = -1;
    for (int i = 0; i < total && firstRight < 0; ++i)
        if (std::abs (right[(size_t) i]) > 1.0e-4f)
            firstRight = i;
    EXPECT_GE (firstRight, (int) (0.02 * sr + 0.0371 * sr + 1.0) - 2);
    EXPECT_LE (firstRight, (int) (0.02 * sr + 0.0371 * sr + 1.0) + 1);
}

TEST_F (VoidChamberTest, TailFallsBySixtyDecibelsPerDecayTime)
{
    rig.set ("revA.mod", 0.0f);
    rig.set ("revA.damp", 16000.0f);
    struct Case
    {
        float decay, size;
    };
    for (const auto c : { Case { 1.0f, 1.0f }, Case { 2.5f, 1.0f }, Case { 1.0f, 1.5f } })
    {
        rig.set ("revA.decay", c.decay);
        rig.set ("revA.size", c.size);
        reverb.prepare (sr, block);
        const int total = (int) (sr * (0.3 + 0.6 * c.decay));
        const auto l = impulse (0, 0, total);

        // Energy below ~300 Hz (where the damping takes nothing) in two windows
        // well into the tail; their level difference over their distance is
        // the decay rate.
        std::vector<float> low (l.size());
        const float follow = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * 300.0f / (float) sr);
        float state = 0.0f;
        for (size_t i = 0; i < l.size(); ++i)
            low[i] = (state += (l[i] - state) * follow);
        const size_t w = (size_t) (0.1 * sr);
        const size_t a = (size_t) (0.2 * sr), b = (size_t) (total - (int) w);
        const double dropDb = 20.0 * std::log10 (test::rms (low, a, a + w) / test::rms (low, b, b + w));
        const double seconds = (double) (b - a) / sr;
        EXPECT_NEAR (dropDb / seconds, 60.0 / c.decay, 0.05 * 60.0 / c.decay) << c.decay << " s, size " << c.size;
    }
}

TEST_F (VoidChamberTest, WetLevelAndLampFollowTheInput)
{
    // A sustained 5 V tone gives a wet signal of volts, not millivolts, and the
    // lamp reads it; a quiet input gives a proportionally quieter tail.
    auto tone = [&] (float volts)
    {
        reverb.prepare (sr, block);
        return test::renderBlocks (reverb, (int) sr, block, 0,
                                   [&] (int offset, int n)
                                   {
                                       for (int i = 0; i < n; ++i)
                                           reverb.inputs[0].buffer[(size_t) i] = volts
                                                                               * std::sin (0.05f
                                                                                           * (float) (offset + i));
                                   });
    };
    const auto loud = tone (5.0f);
    const float loudLamp = reverb.lamp.load();
    const auto quiet = tone (0.5f);
    const double loudRms = test::rms (loud, loud.size() / 2, loud.size());
    const double quietRms = test::rms (quiet, quiet.size() / 2, quiet.size());
    EXPECT_GT (loudRms, 0.5);
    EXPECT_LT (loudRms, 10.0);
    EXPECT_NEAR (quietRms / loudRms, 0.1, 1.0e-3);
    EXPECT_GT (loudLamp, 0.1f);
    EXPECT_LE (loudLamp, 1.0f);
}

// A room that changes size glides: the tail bends in pitch while the lines
// lengthen, but no block boundary steps it.
TEST_F (VoidChamberTest, SizeChangeGlidesWithoutClicks)
{
    rig.set ("revA.mod", 0.0f);
    rig.set ("revA.decay", 3.0f);
    for (const auto& [from, to] : { std::pair { 0.5f, 1.5f }, std::pair { 1.5f, 0.5f } })
    {
        rig.set ("revA.size", from);
        reverb.prepare (sr, block);
        auto tone = [&] (int offset, int n)
        {
            for (int i = 0; i < n; ++i)
                reverb.inputs[0].buffer[(size_t) i] = 2.0f * std::sin (0.05f * (float) (offset + i));
        };
        const int settled = (int) sr / 2;
        auto out = test::renderBlocks (reverb, settled, block, 0, tone);

        rig.set ("revA.size", to);
        const auto gliding = test::renderBlocks (reverb, (int) sr, block, 0,
                                                 [&] (int offset, int n) { tone (settled + offset, n); });
        out.insert (out.end(), gliding.begin(), gliding.end());

        const auto click = test::loudestClick (out, (size_t) settled - block, out.size());
        EXPECT_LT (click.ratio, 12.0) << from << " to " << to << ": a jump of " << click.jump << " V at sample "
                                      << click.at;
        EXPECT_NEAR (reverb.smoothedSize, to, 0.01f);
    }
}

TEST_F (VoidChamberTest, NonFiniteInputDoesNotSilenceTheReverbForEver)
{
    auto feed = [&] (float v)
    {
        return test::renderBlocks (reverb, 8 * block, block, 0,
                                   [&] (int, int n)
                                   {
                                       for (int i = 0; i < n; ++i)
                                           reverb.inputs[0].buffer[(size_t) i] = v;
                                   });
    };
    feed (std::numeric_limits<float>::quiet_NaN());
    feed (std::numeric_limits<float>::infinity());
    feed (3.0e38f);
    const auto after = test::renderBlocks (reverb, (int) sr / 2, block, 0,
                                           [&] (int offset, int n)
                                           {
                                               for (int i = 0; i < n; ++i)
                                                   reverb.inputs[0].buffer[(size_t) i] =
                                                       2.0f * std::sin (0.05f * (float) (offset + i));
                                           });
    for (float v : after)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (test::rms (after, after.size() / 2, after.size()), 0.05);
    EXPECT_TRUE (std::isfinite (reverb.lamp.load()));
}

TEST_F (VoidChamberTest, EmptyBlocksAndUnpreparedModuleAreHarmless)
{
    VoidChamber fresh { rig.params, "revA" };
    fresh.process (0);
    fresh.process (64); // no buffers yet: writes nothing
    EXPECT_EQ (fresh.lamp.load(), 0.0f);
    reverb.process (0);
    EXPECT_EQ (reverb.lamp.load(), 0.0f);
}

// With the knobs steady every step goes sample by sample (the modulated
// lines' taps included), so where the host cuts the stream into blocks
// changes no sample of either output: blocks of a length that is no whole
// number of the network's groups of eight leave it a few samples to work
// one at a time.
TEST_F (VoidChamberTest, AnyBlockLengthRendersTheSameSamplesWhileTheKnobsHold)
{
    const auto burst = [] (int i) { return i < 2000 ? 4.0f * std::sin (0.05f * (float) i) : 0.0f; };
    std::vector<std::vector<float>> whole;
    for (const int length : { block, 1, 7, 13, 100, 251 })
    {
        reverb.prepare (sr, block);
        auto outputs = test::renderOutputs (reverb, 12000, length,
                                            [&] (int64_t start, int n)
                                            {
                                                for (int i = 0; i < n; ++i)
                                                {
                                                    reverb.inputs[0].buffer[(size_t) i] = burst ((int) start + i);
                                                    reverb.inputs[1].buffer[(size_t) i] = -0.5f
                                                                                        * burst ((int) start + i);
                                                }
                                            });
        if (whole.empty())
            whole = outputs;
        else
            for (size_t port = 0; port < 2; ++port)
                EXPECT_EQ (outputs[port], whole[port]) << "output " << port << ", blocks of " << length;
    }
    EXPECT_GT (test::peak (std::vector<float> (whole[0].begin() + 6000, whole[0].end())), 0.01f);
}
