/*
 * Tests FlightPath, a two-lane stage sequencer. Lane A's clock input is port 0 and its stage
 * voltage and step pulse come out on ports 0 and 1; lane B's clock input is port 1 and its outputs
 * are ports 2 and 3. Each lane steps on clock edges or on its own rate clock and wraps at its step
 * count. It can quantise the stage voltage onto three octaves of a scale and glide between values.
 * Lane parameters are named prefix + lane letter + suffix, such as "seqA.steps"; the fixture's
 * module uses prefix "seq" and is prepared at 48 kHz.
 */
#include "SequencerRig.h"

#include <modules/FlightPath.h>

#include <gmock/gmock.h>

using namespace velunk;
using velunk::test::SequencerRig;

namespace
{
constexpr double rate48k = 48000.0;

struct FlightPathTest : ::testing::Test
{
    SequencerRig rig;
    FlightPath seq { rig.tree, "seq" };

    void SetUp() override { seq.prepare (rate48k, 512); }

    // Plain stage values 1, 2, 3, ... volts on lane A, quantiser off.
    void rampStages (const juce::String& lane, int count)
    {
        // Quantiser off so stage s outputs its raw value, s × 0.5 V: stage 1 gives 0.5 V, stage 4
        // gives 2.0 V.
        rig.set ("seq" + lane + ".quant", 0.0f);
        for (int s = 1; s <= count; ++s)
            rig.set ("seq" + lane + ".s" + juce::String (s), (float) s * 0.5f);
    }
};
} // namespace

TEST_F (FlightPathTest, ClockEdgesWalkTheStagesAndWrapAtTheStageCount)
{
    rampStages ("A", 16);
    // Sixteen stages hold values, but only the first five are in play.
    rig.set ("seqA.steps", 5.0f);

    // Eleven clock pulses, 1000 samples apart, starting at sample 500.
    std::vector<int> clocks;
    for (int k = 0; k < 11; ++k)
        clocks.push_back (500 + 1000 * k);

    // Only lane A's clock input gets pulses; every other input stays at 0 V.
    const auto out = test::render (seq, 12000, 256,
                                   [&] (int port, int i) { return port == 0 ? test::clockAt (clocks, i) : 0.0f; });

    // Before any clock the lane stands at stage 1; each edge advances by one.
    EXPECT_FLOAT_EQ (out[0][0], 0.5f);
    std::vector<float> stageVolts;
    for (int c : clocks)
        stageVolts.push_back (out[0][(size_t) c]);
    // The clocked stages run 2, 3, 4, 5, then wrap to 1, and each stage gives s × 0.5 V.
    EXPECT_THAT (stageVolts, ::testing::ElementsAre (1.0f, 1.5f, 2.0f, 2.5f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 0.5f, 1.0f));

    // One pulse per step, starting in the advancing sample, 5 ms long.
    EXPECT_EQ (test::risingEdges (out[1]), clocks);
    // 240 samples is 5 ms at 48 kHz.
    for (int run : test::highRuns (out[1]))
        EXPECT_EQ (run, 240);

    // Lane B saw no clock and stands still.
    EXPECT_TRUE (test::risingEdges (out[3]).empty());
    // Eleven advances with five steps land on step 11 mod 5 = 1.
    EXPECT_EQ (seq.activeStep[0].load(), 11 % 5);
    EXPECT_EQ (seq.activeStep[1].load(), 0);
}

TEST_F (FlightPathTest, InternalClockTicksAtTheRateAndLanesRunApart)
{
    // At 48 kHz, 10 Hz spaces the edges 4800 samples apart, ten in 49000 samples; 3 Hz spaces them
    // 16000 apart, three in all.
    rig.set ("seqA.run", 1.0f);
    rig.set ("seqA.rate", 10.0f);
    rig.set ("seqB.run", 1.0f);
    rig.set ("seqB.rate", 3.0f);

    const auto out = test::render (seq, 49000, 512);
    const auto a = test::risingEdges (out[1]);
    const auto b = test::risingEdges (out[3]);
    ASSERT_EQ (a.size(), 10u);
    ASSERT_EQ (b.size(), 3u);
    for (size_t k = 1; k < a.size(); ++k)
        EXPECT_NEAR (a[k] - a[k - 1], 4800, 5);
    EXPECT_NEAR (b[1] - b[0], 16000, 5);

    // Turning run off freezes the phase; turning it on resumes from there.
    rig.set ("seqA.run", 0.0f);
    const auto stopped = test::render (seq, 10000, 512);
    EXPECT_TRUE (test::risingEdges (stopped[1]).empty());
    rig.set ("seqA.run", 1.0f);
    const auto resumed = test::render (seq, 4800, 512);
    const auto r = test::risingEdges (resumed[1]);
    ASSERT_EQ (r.size(), 1u);
    // The lane stopped 49000 − a.back() samples past its last edge, so after resuming the next
    // edge comes that much short of a full 4800-sample period.
    EXPECT_NEAR (r[0], 4800 - (49000 - a.back()), 2);
}

TEST_F (FlightPathTest, HeldClockAdvancesOnceAcrossBlocks)
{
    rampStages ("A", 4);
    // High from sample 100 to the end, over many blocks of odd length.
    const auto out = test::render (seq, 5000, 97,
                                   [] (int port, int i) { return port == 0 && i >= 100 ? 10.0f : 0.0f; });
    EXPECT_EQ (test::risingEdges (out[1]), std::vector<int> { 100 });
    EXPECT_EQ (seq.activeStep[0].load(), 1);
}

TEST_F (FlightPathTest, SingleStageStaysOnStageOneButStillPulses)
{
    rampStages ("A", 4);
    // With one step every clock wraps straight back to stage 1, so the voltage never moves but
    // each clock still pulses.
    rig.set ("seqA.steps", 1.0f);
    const std::vector<int> clocks { 100, 600, 1100 };
    const auto out = test::render (seq, 2000, 512,
                                   [&] (int port, int i) { return port == 0 ? test::clockAt (clocks, i) : 0.0f; });
    for (float v : out[0])
        ASSERT_FLOAT_EQ (v, 0.5f);
    EXPECT_EQ (test::risingEdges (out[1]), clocks);
}

TEST_F (FlightPathTest, StoppedAndUnpatchedLaneHoldsStageOne)
{
    // Lane B gets no clock and its run is off, so it outputs stage 1's 7.3 V for the whole render.
    rig.set ("seqB.quant", 0.0f);
    rig.set ("seqB.s1", 7.3f);
    rig.set ("seqB.s2", 1.0f);
    const auto out = test::render (seq, 3000, 512);
    for (float v : out[2])
        ASSERT_FLOAT_EQ (v, 7.3f);
    EXPECT_TRUE (test::risingEdges (out[3]).empty());
}

TEST_F (FlightPathTest, StageBeyondAReducedCountHoldsUntilTheNextWrap)
{
    rampStages ("A", 16);
    rig.set ("seqA.steps", 16.0f);
    std::vector<int> clocks;
    for (int k = 0; k < 10; ++k)
        clocks.push_back (100 * k + 10);
    // Ten 5-sample clocks at 10, 110, ..., 910 advance the lane to step 10 (stage 11, 5.5 V).
    test::render (seq, 1024, 512, [&] (int port, int i) { return port == 0 ? test::clockAt (clocks, i, 5) : 0.0f; });
    ASSERT_EQ (seq.activeStep[0].load(), 10);

    // Cutting the count to 4 does not move step 10 at once; the next clock takes it to (10 + 1)
    // mod 4 = 3, stage 4 at 2.0 V.
    rig.set ("seqA.steps", 4.0f);
    auto out = test::render (seq, 512, 512);
    EXPECT_FLOAT_EQ (out[0].back(), 5.5f); // stage 11 still plays
    out = test::render (seq, 512, 512, [] (int port, int i) { return port == 0 && i >= 10 && i < 15 ? 10.0f : 0.0f; });
    EXPECT_EQ (seq.activeStep[0].load(), 3); // (10 + 1) mod 4
    EXPECT_FLOAT_EQ (out[0].back(), 2.0f);
}

// Quantised output for a stage voltage: scale, root, stage volts, expected volts.
struct QuantCase
{
    int scale;
    int root;
    float stage;
    float expected;
};

class FlightPathQuantiser : public ::testing::TestWithParam<QuantCase>
{
};

TEST_P (FlightPathQuantiser, MapsTheStageOntoThreeOctavesOfTheScale)
{
    const auto c = GetParam();
    SequencerRig rig;
    // A separate module on "seq2" uses lane B with quantiser on, and the test reads the last
    // sample of port 2.
    FlightPath seq (rig.tree, "seq2");
    seq.prepare (rate48k, 64);
    rig.set ("seq2B.quant", 1.0f);
    rig.set ("seq2B.scale", (float) c.scale);
    rig.set ("seq2B.root", (float) c.root);
    rig.set ("seq2B.s1", c.stage);
    const auto out = test::render (seq, 64, 64);
    EXPECT_NEAR (out[2].back(), c.expected, 1.0e-5f)
        << FlightPath::scales()[(size_t) c.scale].name << " at " << c.stage << " V";
}

// Outputs are 0.1 V per semitone, from −12 to +23 semitones about the root for chromatic. The
// cases fit j = floor(stage × degrees in three octaves ÷ 10): MAJOR at 5 V gives 5 × 21 ÷ 10 → 10,
// which is degree 3 of octave 1, a fourth, so 0.5 V.
INSTANTIATE_TEST_SUITE_P (Scales, FlightPathQuantiser,
                          ::testing::Values (QuantCase { 1, 0, 0.0f, -1.2f }, // MAJOR: one octave below the root
                                             QuantCase { 1, 0, 5.0f, 0.5f },  // degree 10: octave 1, fourth
                                             QuantCase { 1, 0, 10.0f, 2.3f }, // clamped to the top degree
                                             QuantCase { 0, 0, 0.0f, -1.2f }, // CHROMATIC spans 36 semitones
                                             QuantCase { 0, 0, 2.5f, -0.3f }, // j = 9
                                             QuantCase { 0, 0, 10.0f, 2.3f },
                                             QuantCase { 2, 0, 10.0f, 2.2f },  // MINOR tops out at its seventh
                                             QuantCase { 2, 9, 5.0f, 1.4f },   // root A: 9 + 5 semitones
                                             QuantCase { 11, 0, 3.4f, 0.0f },  // MIN PENT: j = 5, octave 1 on the root
                                             QuantCase { 12, 2, 6.0f, 0.9f },  // BLUES root D: j = 10, octave 1, fifth
                                             QuantCase { 14, 0, 9.99f, 2.0f }, // HIRAJOSHI: j = 14, top degree
                                             QuantCase { 15, 11, 1.0f, 0.3f }  // PHRYG DOM root B: j = 2, major third
                                             ));

TEST (FlightPathScales, TableHoldsTheSixteenScales)
{
    const auto& t = FlightPath::scales();
    // Each scale holds `count` ascending semitone steps from 0, and the unused slots up to 12 stay
    // 0.
    ASSERT_EQ (t.size(), 16u);
    EXPECT_STREQ (t[0].name, "CHROMATIC");
    EXPECT_STREQ (t[2].name, "MINOR");
    EXPECT_STREQ (t[15].name, "PHRYG DOM");
    const int counts[] = { 12, 7, 7, 7, 7, 7, 7, 7, 7, 7, 5, 5, 6, 6, 5, 7 };
    for (size_t i = 0; i < t.size(); ++i)
    {
        EXPECT_EQ (t[i].count, counts[i]) << t[i].name;
        EXPECT_EQ (t[i].steps[0], 0) << t[i].name;
        for (int k = 1; k < t[i].count; ++k)
            EXPECT_GT (t[i].steps[k], t[i].steps[k - 1]) << t[i].name;
        for (int k = t[i].count; k < 12; ++k)
            EXPECT_EQ (t[i].steps[k], 0) << t[i].name;
    }
    EXPECT_THAT (std::vector<int> (t[14].steps, t[14].steps + 5), ::testing::ElementsAre (0, 2, 3, 7, 8));
}

TEST_F (FlightPathTest, ChromaticKnobSweepRisesInSemitones)
{
    // Sweeps the stage from 0 to 10 V in 0.1 V steps; every output must be a whole number of
    // semitones and never fall.
    rig.set ("seqA.scale", 0.0f);
    float last = -10.0f;
    int distinct = 0;
    for (int k = 0; k <= 100; ++k)
    {
        rig.set ("seqA.s1", (float) k * 0.1f);
        const auto out = test::render (seq, 1, 1);
        const float v = out[0][0];
        const float semis = v * 10.0f;
        EXPECT_NEAR (semis, std::round (semis), 1.0e-4f);
        EXPECT_GE (v, last - 1.0e-6f);
        if (v > last + 0.05f)
            ++distinct;
        last = v;
    }
    // The first output also counts as a rise from the −10 V start, so 36 distinct levels match the
    // 36 chromatic semitones from −1.2 to 2.3 V.
    EXPECT_EQ (distinct, 36);
    EXPECT_NEAR (last, 2.3f, 1.0e-5f);
}

TEST_F (FlightPathTest, GlideCoversMostOfAJumpInItsTime)
{
    rig.set ("seqA.quant", 0.0f);
    rig.set ("seqA.s2", 8.0f);
    // Here the 0.5 s glide time corresponds to a 0.125 s time constant, 6000 samples at 48 kHz.
    rig.set ("seqA.glide", 0.5f);
    const auto out = test::render (seq, 30000, 512,
                                   [] (int port, int i) { return port == 0 && i < 10 ? 10.0f : 0.0f; });

    // A 0.125 s time constant: 63 % after 6000 samples, 98 % by the glide time.
    auto firstAbove = [&] (float level)
    {
        for (size_t i = 0; i < out[0].size(); ++i)
            if (out[0][i] >= level)
                return (int) i;
        return -1;
    };
    EXPECT_NEAR (firstAbove (8.0f * (1.0f - std::exp (-1.0f))), 6000, 3);
    // ln 50 ≈ 3.912 time constants × 6000 ≈ 23472 samples, just inside the 24000-sample glide
    // time, so by sample 23999 the output is past 98 % but not at 8 V.
    EXPECT_NEAR (firstAbove (8.0f * 0.98f), 23472, 10); // ln 50 time constants
    EXPECT_LT (out[0][23999], 8.0f);
    EXPECT_GT (out[0][23999], 8.0f * 0.98f);

    rig.set ("seqA.glide", 0.0f);
    // With glide 0, sample 0 still shows stage 2's 8 V, and the clock at sample 1 jumps straight
    // to stage 3's 0 V.
    const auto jump = test::render (seq, 4, 4, [] (int port, int i) { return port == 0 && i == 1 ? 10.0f : 0.0f; });
    EXPECT_FLOAT_EQ (jump[0][0], 8.0f);
    EXPECT_FLOAT_EQ (jump[0][1], 0.0f); // stage 3 at 0 V, reached at once
}

TEST_F (FlightPathTest, PulseLengthFollowsTheSampleRate)
{
    // Pulses are 5 ms: 240 samples at 48 kHz, 220.5 cut to 220 at 44.1 kHz, 480 at 96 kHz; the
    // clock goes into port 1, so lane B's pulse output (port 3) is measured.
    for (auto [sr, length] : { std::pair { 48000.0, 240 }, std::pair { 44100.0, 220 }, std::pair { 96000.0, 480 } })
    {
        seq.prepare (sr, 512);
        const auto out = test::render (seq, 1024, 512,
                                       [] (int port, int i) { return port == 1 && i == 3 ? 10.0f : 0.0f; });
        EXPECT_EQ (test::highRuns (out[3]), std::vector<int> { length }) << sr;
    }
}

TEST_F (FlightPathTest, PrepareRewindsToStageOneAndBadValuesDoNotStick)
{
    rampStages ("A", 4);
    test::render (seq, 512, 512, [] (int port, int i) { return port == 0 && i == 3 ? 10.0f : 0.0f; });
    EXPECT_EQ (seq.activeStep[0].load(), 1);

    // A non-finite stage value poisons the glide for a block, never for good.
    rig.set ("seqA.glide", 0.2f);
    // A NaN stage value for one 64-sample block must not leave the glide stuck; after restoring 3
    // V, one second of 0.2 s glide settles within 1 mV.
    rig.setRaw ("seqA.s2", std::numeric_limits<float>::quiet_NaN());
    test::render (seq, 64, 64);
    rig.setRaw ("seqA.s2", 3.0f);
    const auto healed = test::render (seq, 48000, 512);
    EXPECT_NEAR (healed[0].back(), 3.0f, 1.0e-3f);

    rig.set ("seqA.glide", 0.0f);
    // Re-preparing resets the lane to step 0 with output 0 and sets the pulse length again, so the
    // first sample is stage 1's 0.5 V.
    seq.prepare (rate48k, 512);
    EXPECT_EQ (seq.lanes[0].step, 0);
    EXPECT_EQ (seq.lanes[0].output, 0.0f);
    EXPECT_EQ (seq.pulseLength, 240);
    const auto out = test::render (seq, 1, 1);
    EXPECT_FLOAT_EQ (out[0][0], 0.5f);

    // No samples: nothing written, nothing read, the display still set.
    seq.process (0);
    EXPECT_EQ (seq.activeStep[0].load(), 0);
}

TEST (FlightPathUnprepared, ProcessBeforePrepareIsHarmless)
{
    SequencerRig rig;
    FlightPath seq (rig.tree, "seq");
    // A module that was never prepared must run a block without moving its step.
    seq.process (512);
    EXPECT_EQ (seq.activeStep[0].load(), 0);
}
