/*
 * Tests a random-voltage module with three noise colours, two fluctuation outputs, one quantized
 * random voltage and two stored random voltages, driven by rate CVs and pulse inputs. The fixture
 * builds the module through a ModuleRig with the "souA" parameter prefix and prepares it at 48 kHz
 * with 512-sample blocks. Inputs are fed either by writing input buffers directly or through
 * renderBlocks callbacks that fill each block before it is processed. Random values come from a
 * seeded generator that restarts on prepare. Held output values survive prepare and are cleared
 * only by resetRequest, which process consumes.
 */
#include "BlockRender.h"
#include "ModuleFixture.h"

#include <modules/UncertaintyDrive.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace velunk;

namespace
{
// Output port indices in the module's order. In lists the input ports the same way.
enum Out
{
    white,
    pink,
    red,
    fluct1,
    fluct2,
    qrv,
    srv1,
    srv2
};
enum In
{
    rateCv1,
    rateCv2,
    qrvPulse,
    srvPulse1,
    srvPulse2
};

struct UncertaintyDriveTest : ::testing::Test
{
    test::ModuleRig<UncertaintyDrive> owner { "souA" };
    test::ParameterHost& rig = owner.host;
    UncertaintyDrive& drive = *owner.module;

    static constexpr double sr = 48000.0;
    static constexpr int block = 512;

    // Every test starts from a prepared module. Tests that prepare again restart the noise
    // sequence.
    void SetUp() override { drive.prepare (sr, block); }

    // Renders with a pulse train on one input: `count` pulses, `period` samples
    // apart, each `width` samples high; returns one output.
    std::vector<float> pulses (int input, int output, int count, int period, int width)
    {
        // Renders count × period samples, filling the input per block from the absolute sample
        // index. For example, period 300 and width 40 put 10 V on samples 0–39, 300–339 and so on.
        return test::renderBlocks (drive, count * period, block, output,
                                   [&] (int offset, int n)
                                   {
                                       for (int i = 0; i < n; ++i)
                                           drive.inputs[(size_t) input].buffer[(size_t) i] = ((offset + i) % period)
                                                                                                   < width
                                                                                               ? 10.0f
                                                                                               : 0.0f;
                                   });
    }

    // Keeps the first sample of each period, which is the pulse-onset sample where a stored value
    // is taken.
    static std::vector<float> heldValues (const std::vector<float>& x, int period)
    {
        std::vector<float> v;
        for (size_t i = 0; i < x.size(); i += (size_t) period)
            v.push_back (x[i]);
        return v;
    }
};
} // namespace

TEST_F (UncertaintyDriveTest, FirstNoiseSamplesAfterPrepareAreFixedBySeed)
{
    // The generator's first 24-bit draws from its seed.
    const uint32_t draws[] = { 885683, 5555276, 11027955, 8220171, 9492694, 10348239 };
    // prepare restarts from the seed, so each round gives the same six white samples. Each draw is
    // scaled from [0, 2^24) to [−5, 5) volts.
    for (int round = 0; round < 2; ++round) // a re-prepare starts the same sequence again
    {
        drive.prepare (sr, block);
        drive.process (6);
        for (size_t i = 0; i < std::size (draws); ++i)
            EXPECT_EQ (drive.outputs[white].buffer[i], 5.0f * (2.0f * ((float) draws[i] / 16777216.0f) - 1.0f)) << i;
    }

    // Two instances prepared together with the same inputs give the same outputs.
    UncertaintyDrive other { rig.params, "souA" };
    other.prepare (sr, block);
    drive.prepare (sr, block);
    for (int b = 0; b < 20; ++b)
    {
        for (auto* m : { &drive, (UncertaintyDrive*) &other })
            for (int i = 0; i < block; ++i)
                m->inputs[srvPulse1].buffer[(size_t) i] = (i % 100) < 5 ? 10.0f : 0.0f;
        drive.process (block);
        other.process (block);
        for (size_t o = 0; o < drive.outputs.size(); ++o)
            ASSERT_TRUE (std::equal (drive.outputs[o].buffer.begin(), drive.outputs[o].buffer.end(),
                                     other.outputs[o].buffer.begin(), other.outputs[o].buffer.end()))
                << o;
    }
}

TEST_F (UncertaintyDriveTest, NoiseColoursHaveTheirRangesAndSlopes)
{
    // Four seconds at 48 kHz, which is 375 whole blocks.
    const int total = 4 * (int) sr;
    std::vector<float> out[3];
    for (int b = 0; b < total / block; ++b)
    {
        drive.process (block);
        for (int c = 0; c < 3; ++c)
            out[c].insert (out[c].end(), drive.outputs[(size_t) c].buffer.begin(),
                           drive.outputs[(size_t) c].buffer.end());
    }
    for (int c = 0; c < 3; ++c)
    {
        const auto [lo, hi] = std::minmax_element (out[c].begin(), out[c].end());
        EXPECT_GE (*lo, -5.0f) << c;
        EXPECT_LE (*hi, 5.0f) << c;
    }
    // White noise must come close to both rails, which shows its scaling spans the full ±5 V.
    EXPECT_LT (*std::min_element (out[white].begin(), out[white].end()), -4.99f);
    EXPECT_GT (*std::max_element (out[white].begin(), out[white].end()), 4.99f);

    // Power density two octaves apart (100 Hz and 400 Hz), averaged over
    // neighbouring bins: flat for white; the three-pole pink filter falls by
    // about 8 dB there; red, a one-pole above its ~30 Hz corner, by about 12.
    auto bandPower = [&] (const std::vector<float>& x, double centre)
    {
        // Sums squared Goertzel magnitudes over 61 bins 1 Hz apart around centre, which smooths
        // the random spectrum.
        double sum = 0.0;
        for (int k = -30; k <= 30; ++k)
        {
            const double g = test::goertzel (x, centre + k, sr);
            sum += g * g;
        }
        return sum;
    };
    const double expected[] = { 0.0, -8.1, -11.7 };
    for (int c = 0; c < 3; ++c)
    {
        // Ratio of the 400 Hz band to the 100 Hz band, in dB.
        const double db = 10.0 * std::log10 (bandPower (out[c], 400.0) / bandPower (out[c], 100.0));
        EXPECT_NEAR (db, expected[c], 1.5) << c;
    }
}

TEST_F (UncertaintyDriveTest, FluctuationsHoldFiveVoltsUntilTheirFirstWrapThenWander)
{
    struct Case
    {
        float knob;
        float cv;
        double hz;
    };
    // hz is the rate expected from the knob and CV, capped at 50 Hz.
    const Case cases[] = {
        { 10.0f, 0.0f, 10.0 },
        { 25.0f, 10.0f, 50.0 }, // fastest knob and +10 V: exactly 50 Hz
        { 20.0f, 5.0f, 30.0 },
        { 25.0f, 40.0f, 50.0 }, // never above 50 Hz
    };
    for (const auto& c : cases)
    {
        rig.set ("souA.rate1", c.knob);
        drive.prepare (sr, block);
        // 3.5 periods. At 10 Hz that is 4800 × 3.5 = 16800 samples.
        const int total = (int) (sr / c.hz * 3.5);
        const auto out = test::renderBlocks (drive, total, block, fluct1,
                                             [&] (int, int n)
                                             {
                                                 for (int i = 0; i < n; ++i)
                                                     drive.inputs[rateCv1].buffer[(size_t) i] = c.cv;
                                             });
        int firstMove = -1;
        for (int i = 0; i < total && firstMove < 0; ++i)
            if (out[(size_t) i] != 5.0f)
                firstMove = i;
        // The output stays at 5 V until the phase first wraps, one period in: 4800 samples at 10
        // Hz.
        EXPECT_NEAR (firstMove, sr / c.hz, 2.0) << c.knob << " Hz knob, " << c.cv << " V";

        // Straight lines between random levels: the second difference vanishes
        // except at the corners, one each period.
        int corners = 0;
        // About 2.5 periods remain after the first move, so at most three corners occur. Each
        // bends two second differences, which gives the limit of 6.
        for (int i = firstMove + 1; i + 1 < total; ++i)
            if (std::abs (out[(size_t) i + 1] - 2.0f * out[(size_t) i] + out[(size_t) i - 1]) > 1.0e-3f)
                ++corners;
        EXPECT_LE (corners, 6); // a corner between samples bends two second differences
        for (float v : out)
        {
            ASSERT_GE (v, 0.0f);
            ASSERT_LE (v, 10.0f);
        }
    }

    // -10 V on the rate input stops the knob but leaves the 0.01 Hz creep.
    drive.prepare (sr, block);
    const auto slow = test::renderBlocks (drive, 4 * block, block, fluct1,
                                          [&] (int, int n)
                                          {
                                              for (int i = 0; i < n; ++i)
                                                  drive.inputs[rateCv1].buffer[(size_t) i] = -10.0f;
                                          });
    // Only the 0.01 Hz floor moves the phase: 2048 × 0.01 / 48000 ≈ 4.3e-4, far from a wrap. So
    // the output stays at 5 V and the lamp reads 0.5.
    EXPECT_NEAR (drive.fluct[0].phase, 4.0 * block * 0.01 / sr, 1.0e-6);
    EXPECT_EQ (slow.back(), 5.0f);
    EXPECT_EQ (drive.lamps[0].load(), 0.5f);
}

TEST_F (UncertaintyDriveTest, QuantizedVoltageTakesOneOfItsLevelsOnRisingEdgesOnly)
{
    struct Case
    {
        float n;
        int levels;
    };
    // levels is 2^n, spaced evenly from 0 to 10 V. For example, n = 3 gives 8 levels 10/7 V apart.
    for (const auto c : { Case { 1.0f, 2 }, Case { 3.0f, 8 }, Case { 6.0f, 64 } })
    {
        rig.set ("souA.n", c.n);
        drive.prepare (sr, block);
        // 800 pulses, 300 samples apart, each 40 samples high.
        const int period = 300, count = 800;
        const auto out = pulses (qrvPulse, qrv, count, period, 40);
        std::set<int> seen;
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Changes only at the pulse onsets.
            if (i % period != 0 && i > 0)
            {
                ASSERT_EQ (out[i], out[i - 1]) << i;
            }
            // Maps the voltage to a level index. An index that is not an integer means the value
            // is off the grid.
            const float step = out[i] * (float) (c.levels - 1) / 10.0f;
            ASSERT_NEAR (step, std::round (step), 1.0e-4f);
            seen.insert ((int) std::lround (step));
        }
        // Every level must appear, including the top one at 10 V.
        EXPECT_EQ ((int) seen.size(), c.levels) << c.n;
        EXPECT_EQ (*seen.rbegin(), c.levels - 1);
    }

    // A gate held high gives one new value at its rising edge and no more.
    drive.prepare (sr, block);
    const float before = drive.qrvValue; // held values survive a prepare
    // The gate rises at sample 100 and stays high for the rest of the 5120 samples.
    const auto held = test::renderBlocks (drive, 10 * block, block, qrv,
                                          [&] (int offset, int n)
                                          {
                                              for (int i = 0; i < n; ++i)
                                                  drive.inputs[qrvPulse].buffer[(size_t) i] = offset + i >= 100 ? 10.0f
                                                                                                                : 0.0f;
                                          });
    for (size_t i = 101; i < held.size(); ++i)
        ASSERT_EQ (held[i], held[100]);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ (held[i], before);
}

TEST_F (UncertaintyDriveTest, StoredVoltagesAreSkewed)
{
    struct Case
    {
        float skew;
        double mean;
    };
    // Mean of 10 u^s over a uniform u is 10 / (s + 1).
    for (const auto c : { Case { 5.0f, 5.0 }, Case { 10.0f, 2.0 }, Case { 0.0f, 8.0 } })
    {
        rig.set ("souA.skew", c.skew);
        drive.prepare (sr, block);
        for (int input : { srvPulse1, srvPulse2 })
        {
            const int period = 16;
            // 4000 pulses of width 2, one every 16 samples, read at each onset. The mean of those
            // 4000 values must fall within 0.25 V of the expected mean.
            const auto values = heldValues (pulses (input, input == srvPulse1 ? srv1 : srv2, 4000, period, 2), period);
            double sum = 0.0;
            for (float v : values)
            {
                ASSERT_GE (v, 0.0f);
                ASSERT_LE (v, 10.0f);
                sum += v;
            }
            EXPECT_NEAR (sum / (double) values.size(), c.mean, 0.25) << "skew " << c.skew;
        }
    }
}

TEST_F (UncertaintyDriveTest, ResetRequestDropsHeldVoltagesWhichOtherwiseSurvivePrepare)
{
    // Three pulses on each input store values to carry across prepare.
    pulses (srvPulse2, srv2, 3, 50, 5);
    pulses (qrvPulse, qrv, 3, 50, 5);
    const float storedQ = drive.qrvValue, storedS = drive.srvValue[1];
    ASSERT_GT (storedQ + storedS, 0.0f);
    // Low inputs keep the next blocks from taking new values.
    for (auto& in : drive.inputs)
        std::fill (in.buffer.begin(), in.buffer.end(), 0.0f);

    drive.prepare (sr, block);
    drive.process (block);
    EXPECT_EQ (drive.outputs[qrv].buffer[0], storedQ);
    EXPECT_EQ (drive.outputs[srv2].buffer[(size_t) block - 1], storedS);

    // A pulse input that is already high when the reset lands counts as a new edge.
    for (auto& v : drive.inputs[srvPulse1].buffer)
        v = 10.0f;
    // The first high block takes a new value on its rising edge. The second block, still high,
    // must not take another.
    drive.process (block);
    const float before = drive.srvValue[0];
    drive.process (block);
    EXPECT_EQ (drive.srvValue[0], before); // still high: no new edge

    drive.resetRequest = true;
    for (auto& v : drive.inputs[srvPulse1].buffer)
        v = 0.0f;
    // The reset zeroes all three held outputs and clears the flag within this one block.
    drive.process (block);
    EXPECT_FALSE (drive.resetRequest.load());
    for (int o : { qrv, srv1, srv2 })
        for (float v : drive.outputs[(size_t) o].buffer)
            ASSERT_EQ (v, 0.0f) << o;

    for (auto& v : drive.inputs[srvPulse1].buffer)
        v = 10.0f;
    drive.process (block);
    // The input is still high when this reset lands, yet srv1 takes a fresh value as if from a new
    // edge. qrv has no pulse, so it stays at 0.
    drive.resetRequest = true;
    drive.process (block);
    EXPECT_NE (drive.outputs[srv1].buffer[0], 0.0f);
    EXPECT_EQ (drive.outputs[qrv].buffer[0], 0.0f);
}

TEST_F (UncertaintyDriveTest, EmptyBlockStillPublishesLampsAndUnpreparedModuleIsHarmless)
{
    // Never prepared: process must be callable with 0 and 64 samples, and the lamp still reads
    // 0.5.
    UncertaintyDrive fresh { rig.params, "souA" };
    fresh.process (0);
    fresh.process (64);
    EXPECT_EQ (fresh.lamps[0].load(), 0.5f);

    drive.process (0);
    EXPECT_EQ (drive.lamps[0].load(), 0.5f);
    EXPECT_EQ (drive.lamps[1].load(), 0.5f);
}
