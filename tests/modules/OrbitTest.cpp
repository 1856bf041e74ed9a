/*
 * Tests the Orbit stage sequencer through the sequencer rig. External clock edges and its internal
 * rate clock each advance one step through the active stages. Output 0 carries the stage value,
 * raw or quantised to a scale and root. Output 1 carries a gate pulse of fixed length for each
 * step. Further cases cover stopping and resuming, a stage count lowered mid-run, glide time,
 * prepare resetting the sequencer, and recovery from non-finite internal state.
 */
#include "SequencerRig.h"

#include <modules/Orbit.h>

#include <gmock/gmock.h>

using namespace velunk;
using velunk::test::SequencerRig;

namespace
{
struct OrbitTest : ::testing::Test
{
    SequencerRig rig;
    Orbit orbit { rig.tree, "rotB" };

    // With quantising off the stage values come out raw, so an output of n × 0.5 identifies stage
    // n.
    void SetUp() override
    {
        orbit.prepare (48000.0, 512);
        rig.set ("rotB.quant", 0.0f);
        for (int s = 1; s <= 12; ++s)
            rig.set ("rotB.s" + juce::String (s), (float) s * 0.5f);
    }
};
} // namespace

TEST_F (OrbitTest, ClockStepsThroughTheActiveStagesWithAPulseEach)
{
    rig.set ("rotB.steps", 3.0f);
    std::vector<int> clocks;
    for (int k = 0; k < 7; ++k)
        clocks.push_back (300 + 700 * k);
    // Seven edges 700 samples apart from sample 300, rendered in 128-sample blocks so that most
    // edges fall mid-block.
    const auto out = test::render (orbit, 5300, 128, [&] (int, int i) { return test::clockAt (clocks, i); });

    // Before any clock the output already sits on stage 1.
    EXPECT_FLOAT_EQ (out[0][0], 0.5f);
    std::vector<float> volts;
    for (int c : clocks)
        volts.push_back (out[0][(size_t) c]);
    // With three stages, each edge advances 1→2→3→1. The seventh edge lands on stage 2 again,
    // which is zero-based index 1.
    EXPECT_THAT (volts, ::testing::ElementsAre (1.0f, 1.5f, 0.5f, 1.0f, 1.5f, 0.5f, 1.0f));
    EXPECT_EQ (test::risingEdges (out[1]), clocks);
    // Each pulse is 240 samples at 48 kHz, in step with the 220 that prepare gives at 44.1 kHz
    // further down.
    EXPECT_THAT (test::highRuns (out[1]), ::testing::Each (240));
    EXPECT_EQ (orbit.activeStep.load(), 1);
}

TEST_F (OrbitTest, RateClockTicksEvenlyAndKeepsPhaseWhileStopped)
{
    rig.set ("rotB.run", 1.0f);
    rig.set ("rotB.rate", 8.0f);
    // Rate 8 ticks every 6000 samples, so 49000 samples hold eight rising edges.
    const auto out = test::render (orbit, 49000, 512);
    const auto edges = test::risingEdges (out[1]);
    ASSERT_EQ (edges.size(), 8u);
    for (size_t k = 1; k < edges.size(); ++k)
        EXPECT_NEAR (edges[k] - edges[k - 1], 6000, 5);
    EXPECT_EQ (orbit.activeStep.load(), 0); // eight ticks over eight stages

    rig.set ("rotB.run", 0.0f);
    EXPECT_TRUE (test::risingEdges (test::render (orbit, 20000)[1]).empty());
    rig.set ("rotB.run", 1.0f);
    const auto resumed = test::risingEdges (test::render (orbit, 6000)[1]);
    ASSERT_EQ (resumed.size(), 1u);
    // The resumed edge comes once the samples left over from before the stop are used up: 6000
    // minus the 49000 − lastEdge already run. Stopping froze the phase rather than resetting it.
    EXPECT_NEAR (resumed[0], 6000 - (49000 - edges.back()), 2);
}

TEST_F (OrbitTest, EdgeAndTickInOneSampleStepOnce)
{
    // At 60 Hz and 30 steps a second the rate clock ticks on every second sample.
    rig.set ("rotB.run", 1.0f);
    rig.set ("rotB.rate", 30.0f);
    rig.set ("rotB.steps", 12.0f);
    auto stepsAfter = [&] (int edgeSample)
    {
        // Preparing on each call restarts at stage 1. Twelve samples hold six rate ticks.
        orbit.prepare (60.0, 16);
        test::render (orbit, 12, 16, [&] (int, int i) { return i == edgeSample ? 10.0f : 0.0f; });
        return orbit.step;
    };
    // -1 never matches, so there is no clock edge and the six ticks alone reach step 6.
    EXPECT_EQ (stepsAfter (-1), 6);
    EXPECT_EQ (stepsAfter (3), 6); // sample 3 holds a tick: one step
    EXPECT_EQ (stepsAfter (4), 7); // sample 4 does not
}

TEST_F (OrbitTest, SingleStageRepeatsStageOneWithPulses)
{
    rig.set ("rotB.steps", 1.0f);
    const std::vector<int> clocks { 50, 400 };
    const auto out = test::render (orbit, 1000, 256, [&] (int, int i) { return test::clockAt (clocks, i); });
    // With one stage, every edge re-selects stage 1, so the pitch never moves while each edge
    // still fires a gate.
    EXPECT_THAT (out[0], ::testing::Each (0.5f));
    EXPECT_EQ (test::risingEdges (out[1]), clocks);
}

TEST_F (OrbitTest, StageBeyondAReducedCountHoldsUntilTheNextStep)
{
    rig.set ("rotB.steps", 12.0f);
    std::vector<int> clocks;
    for (int k = 0; k < 9; ++k)
        clocks.push_back (20 * k + 5);
    // Nine edges 20 samples apart take the sequencer from index 0 to index 9 within one block.
    test::render (orbit, 512, 512, [&] (int, int i) { return test::clockAt (clocks, i, 5); });
    ASSERT_EQ (orbit.activeStep.load(), 9);

    // Lowering the count to 5 leaves index 9 in place until the next edge wraps it.
    rig.set ("rotB.steps", 5.0f);
    EXPECT_FLOAT_EQ (test::render (orbit, 64, 64)[0].back(), 5.0f); // stage 10
    const auto out = test::render (orbit, 64, 64, [] (int, int i) { return i == 2 ? 10.0f : 0.0f; });
    EXPECT_EQ (orbit.activeStep.load(), 0); // (9 + 1) mod 5
    EXPECT_FLOAT_EQ (out[0].back(), 0.5f);
}

// One quantiser case: the scale and root parameter values, whether quantising is on, stage 1's raw
// value, and the expected output.
struct OrbitQuantCase
{
    int scale;
    int root;
    bool quant;
    float stage;
    float expected;
};

class OrbitQuantiser : public ::testing::TestWithParam<OrbitQuantCase>
{
};

TEST_P (OrbitQuantiser, OutputsTheScaleNote)
{
    const auto c = GetParam();
    SequencerRig rig;
    Orbit orbit (rig.tree, "rotA");
    // A fresh rig and module per case under key rotA, sharing nothing with the fixture's rotB.
    orbit.prepare (44100.0, 32);
    rig.set ("rotA.scale", (float) c.scale);
    rig.set ("rotA.root", (float) c.root);
    rig.set ("rotA.quant", c.quant ? 1.0f : 0.0f);
    rig.set ("rotA.s1", c.stage);
    // Only the last sample of one 32-sample block is compared, to within 1e-5.
    EXPECT_NEAR (test::render (orbit, 32, 32)[0].back(), c.expected, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (
    Scales, OrbitQuantiser,
    ::testing::Values (OrbitQuantCase { 2, 0, true, 0.0f, -1.2f }, // MINOR, an octave below C
                       OrbitQuantCase { 2, 0, true, 5.0f, 0.5f },  // degree 10: the fourth
                       OrbitQuantCase { 2, 0, true, 10.0f, 2.2f }, // degree 20: 10 + 12
                       OrbitQuantCase { 2, 0, false, 7.3f, 7.3f }, // quantiser off
                       OrbitQuantCase { 1, 7, true, 2.0f, 0.2f },  // MAJOR root G: j = 4, the fifth below
                       OrbitQuantCase { 13, 0, true, 7.5f, 1.4f }, // WHOLE TONE: j = 13, octave 2, degree 1
                       OrbitQuantCase { 0, 5, true, 4.0f, 0.7f }   // CHROMATIC root F: j = 14
                       ));

TEST_F (OrbitTest, GlideTimeConstantIsAQuarterOfTheGlide)
{
    // Stage 1 at 0 and stage 2 at 10, so the single clock pulse at the start asks for a 10 V jump.
    rig.set ("rotB.glide", 0.4f);
    rig.set ("rotB.s2", 10.0f);
    rig.set ("rotB.s1", 0.0f);
    const auto out = test::render (orbit, 20000, 512, [] (int, int i) { return i < 5 ? 10.0f : 0.0f; });
    // 0.1 s at 48 kHz: 63 % of the jump after 4800 samples.
    int crossing = -1;
    for (size_t i = 0; i < out[0].size() && crossing < 0; ++i)
        if (out[0][i] >= 10.0f * (1.0f - std::exp (-1.0f)))
            crossing = (int) i;
    EXPECT_NEAR (crossing, 4800, 3);
    // 20000 samples is about four time constants of 4800, leaving roughly 0.15 short of 10.
    EXPECT_NEAR (out[0].back(), 10.0f, 0.2f);

    rig.set ("rotB.glide", 0.0009f);
    const auto jump = test::render (orbit, 8, 8, [] (int, int i) { return i == 0 ? 10.0f : 0.0f; });
    // With this short glide, the edge's own sample already shows stage 3, the one after stage 2:
    // the output jumps rather than slides.
    EXPECT_FLOAT_EQ (jump[0][0], 1.5f); // stage 3 at once
}

TEST_F (OrbitTest, PrepareRestartsAtStageOneAndNonFiniteStateHeals)
{
    test::render (orbit, 64, 64, [] (int, int i) { return i == 1 ? 10.0f : 0.0f; });
    EXPECT_EQ (orbit.step, 1);
    // prepare at 44.1 kHz restarts at stage 1, clears the remembered clock level and sets the gate
    // pulse to 220 samples.
    orbit.prepare (44100.0, 256);
    EXPECT_EQ (orbit.step, 0);
    EXPECT_EQ (orbit.pulseLength, 220);
    EXPECT_FALSE (orbit.prevClock);

    // Poisons the output and phase directly. One block must bring both back to finite values with
    // phase at 0, and the next sample reads stage 1.
    orbit.output = std::numeric_limits<float>::infinity();
    orbit.phase = std::numeric_limits<float>::quiet_NaN();
    test::render (orbit, 16, 16);
    EXPECT_TRUE (std::isfinite (orbit.output));
    EXPECT_EQ (orbit.phase, 0.0f);
    EXPECT_FLOAT_EQ (test::render (orbit, 1, 1)[0][0], 0.5f);

    // A zero-length block must be accepted and leave the published step at 0.
    orbit.process (0);
    EXPECT_EQ (orbit.activeStep.load(), 0);
}
