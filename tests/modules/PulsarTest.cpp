/*
 * Tests Pulsar, a clock module with a tick output, two dividers, a ratchet burst output and a
 * random tock output, by feeding it clock and ratchet-trigger pulses and reading back every
 * output. Each render goes through SequencerRig's helpers: port 0 takes the clock and port 1 the
 * ratchet trigger, and pulses are read by risingEdges and highRuns with a 2.5 V threshold. Knobs
 * are set through the rig's parameter tree, which the module reads. Tests that need a fresh start
 * call prepare again, which also darkens the lamps. Some tests poke public state (ratchets,
 * countdown, period, sinceBurst, pulseTick) directly.
 */
#include "SequencerRig.h"

#include <modules/Pulsar.h>

#include <gmock/gmock.h>

#include <set>

using namespace velunk;
using velunk::test::SequencerRig;

namespace
{
// Output port indices; each one also indexes the vector of outputs that render returns.
enum Out
{
    tick = 0,
    divA,
    divB,
    ratchet,
    tock
};

// Shared fixture: one module keyed "penA" on its own rig, prepared at 48 kHz with 512-sample
// blocks.
struct PulsarTest : ::testing::Test
{
    SequencerRig rig;
    Pulsar pulsar { rig.tree, "penA" };

    void SetUp() override { pulsar.prepare (48000.0, 512); }

    // Renders with a clock pulse every `spacing` samples at clkIn (the first at `first`).
    std::vector<std::vector<float>> clocked (int total, int spacing, int first = 0)
    {
        // The clock stays high for 10 samples from each pulse start. With spacing 250 and first 0
        // it is high on samples 0–9, 250–259 and so on. Pulses can straddle 512-sample block
        // edges.
        return test::render (pulsar, total, 512,
                             [=] (int port, int i)
                             { return port == 0 && i >= first && (i - first) % spacing < 10 ? 10.0f : 0.0f; });
    }
};
} // namespace

// One division-set case: the set index, the divider knob (0–10) and the division that knob should
// pick.
struct DivisionCase
{
    int set;
    float knob;
    int division;
};

class PulsarDivisions : public ::testing::TestWithParam<DivisionCase>
{
};

// Each case builds its own rig and module under "penB", so the suite's cases never share knob
// state.
TEST_P (PulsarDivisions, DividersPulseEveryNthTick)
{
    const auto c = GetParam();
    SequencerRig rig;
    Pulsar pulsar (rig.tree, "penB");
    pulsar.prepare (48000.0, 512);
    rig.set ("penB.set", (float) c.set);
    rig.set ("penB.divA", c.knob);
    rig.set ("penB.divB", c.knob);

    // 260 ticks 250 samples apart, 65000 samples in all. A divider of N should fire on the Nth
    // tick and every N ticks after, so division 5 gives its first edge at 4 × 250 = 1000 and then
    // 1250 apart.
    constexpr int spacing = 250, ticks = 260;
    const auto out = test::render (pulsar, spacing * ticks, 512,
                                   [] (int port, int i) { return port == 0 && i % spacing < 5 ? 10.0f : 0.0f; });
    EXPECT_EQ (test::risingEdges (out[tick]).size(), (size_t) ticks);
    // Both dividers get the same knob, so both must give the same edges.
    for (int o : { (int) divA, (int) divB })
    {
        const auto edges = test::risingEdges (out[(size_t) o]);
        // Integer division counts whole periods only: 260 ticks at division 128 give 2 edges, at
        // 31750 and 63750.
        ASSERT_EQ (edges.size(), (size_t) (ticks / c.division)) << Pulsar::divSet (c.set).name << " " << c.knob;
        EXPECT_EQ (edges.front(), (c.division - 1) * spacing);
        if (edges.size() > 1)
        {
            EXPECT_EQ (edges[1] - edges[0], c.division * spacing);
        }
    }
}

// Set indices follow the name order checked in DivisionSetsHoldTheirCounts: 0 ALL, 1 ODD, 2 EVEN,
// 3 PRIME, 4 TRIPLET, 5 FIB, 6 POW2.
INSTANTIATE_TEST_SUITE_P (Sets, PulsarDivisions,
                          ::testing::Values (DivisionCase { 0, 0.0f, 1 },    // ALL, first entry
                                             DivisionCase { 0, 2.5f, 5 },    // ALL at the default knob
                                             DivisionCase { 6, 0.0f, 1 },    // POW2 bottom
                                             DivisionCase { 6, 10.0f, 128 }, // POW2 top: index clamped to 7
                                             DivisionCase { 5, 5.0f, 13 },   // FIB middle
                                             DivisionCase { 3, 9.99f, 43 },  // PRIME top
                                             DivisionCase { 1, 1.8f, 5 },    // ODD
                                             DivisionCase { 2, 6.0f, 24 },   // EVEN
                                             DivisionCase { 4, 3.3f, 6 }));  // TRIPLET

TEST (PulsarTables, DivisionSetsHoldTheirCounts)
{
    const int counts[] = { 16, 14, 14, 14, 14, 10, 8 };
    const char* names[] = { "ALL", "ODD", "EVEN", "PRIME", "TRIPLET", "FIB", "POW2" };
    for (int s = 0; s < Pulsar::numDivSets; ++s)
    {
        EXPECT_EQ (Pulsar::divSet (s).count, counts[s]);
        EXPECT_STREQ (Pulsar::divSet (s).name, names[s]);
    }
    // Any set index past the end maps to the last set, POW2, whose 8 entries give this count.
    EXPECT_EQ (Pulsar::divSet (99).count, 8); // clamped to the last set
    EXPECT_EQ (Pulsar::divSet (1).divisions[13], 127);
}

// Density 0 gives no tocks and 10 gives a tock on every tick. At 5 the count over 400 ticks only
// has to fall between 150 and 250, because the choice is random.
TEST_F (PulsarTest, TockFollowsTheDensity)
{
    constexpr int spacing = 250, ticks = 400;
    rig.set ("penA.density", 0.0f);
    EXPECT_TRUE (test::risingEdges (clocked (spacing * ticks, spacing)[tock]).empty());

    rig.set ("penA.density", 10.0f);
    const auto all = clocked (spacing * ticks, spacing);
    EXPECT_EQ (test::risingEdges (all[tock]), test::risingEdges (all[tick]));

    rig.set ("penA.density", 5.0f);
    const auto some = test::risingEdges (clocked (spacing * ticks, spacing)[tock]);
    EXPECT_GT (some.size(), 150u);
    EXPECT_LT (some.size(), 250u);
}

// One rule case: the rule, the ratchet limit and the expected number of ratchet pulses in each
// successive burst.
struct RuleCase
{
    int rule;
    int limit;
    std::vector<int> counts;
};

class PulsarRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P (PulsarRules, BurstCountsFollowTheRule)
{
    const auto& c = GetParam();
    SequencerRig rig;
    Pulsar pulsar (rig.tree, "penA");
    pulsar.prepare (48000.0, 512);
    rig.set ("penA.rule", (float) c.rule);
    rig.set ("penA.limit", (float) c.limit);

    // Clock ticks 4800 samples apart from sample 2400, so even the first
    // burst measures an interval long enough to keep its pulses apart.
    constexpr int spacing = 4800, first = 2400;
    const int bursts = (int) c.counts.size();
    const auto out = test::render (pulsar, first + spacing * bursts, 512,
                                   [] (int port, int i)
                                   { return port == 0 && i >= first && (i - first) % spacing < 10 ? 10.0f : 0.0f; });
    std::vector<int> counts ((size_t) bursts, 0);
    // Each ratchet edge is binned into the tick interval it falls in. Example: an edge at 9700
    // gives (9700 − 2400) / 4800 = 1, the second burst.
    for (int e : test::risingEdges (out[ratchet]))
        ++counts[(size_t) ((e - first) / spacing)];
    EXPECT_EQ (counts, c.counts);
}

// Up starts at 2 and wraps from the limit back to 1. Down counts from the limit and wraps back to
// it. UpDown bounces between 1 and the limit. With limit 1, every rule gives single pulses.
INSTANTIATE_TEST_SUITE_P (Rules, PulsarRules,
                          ::testing::Values (RuleCase { Pulsar::up, 4, { 2, 3, 4, 1, 2, 3 } },
                                             RuleCase { Pulsar::down, 4, { 4, 3, 2, 1, 4, 3 } },
                                             RuleCase { Pulsar::upDown, 4, { 2, 3, 4, 3, 2, 1, 2, 3 } },
                                             RuleCase { Pulsar::up, 1, { 1, 1, 1 } },
                                             RuleCase { Pulsar::down, 1, { 1, 1, 1 } },
                                             RuleCase { Pulsar::upDown, 1, { 1, 1, 1 } },
                                             RuleCase { Pulsar::random, 1, { 1, 1, 1 } },
                                             RuleCase { Pulsar::drunk, 1, { 1, 1, 1 } }));

TEST_F (PulsarTest, RandomRulesStayInRangeAndDrunkMovesByOne)
{
    // advanceRule is driven directly, without rendering, from a known ratchets value.
    pulsar.ratchets = 1;
    std::set<int> seen;
    for (int k = 0; k < 200; ++k)
    {
        pulsar.advanceRule (Pulsar::random, 6);
        ASSERT_GE (pulsar.ratchets, 1);
        ASSERT_LE (pulsar.ratchets, 6);
        seen.insert (pulsar.ratchets);
    }
    // 200 random draws must land on all six values from 1 to 6.
    EXPECT_EQ (seen.size(), 6u);

    seen.clear();
    pulsar.ratchets = 4;
    for (int k = 0; k < 400; ++k)
    {
        const int before = pulsar.ratchets;
        pulsar.advanceRule (Pulsar::drunk, 8);
        ASSERT_LE (std::abs (pulsar.ratchets - before), 1);
        ASSERT_GE (pulsar.ratchets, 1);
        ASSERT_LE (pulsar.ratchets, 8);
        seen.insert (pulsar.ratchets);
    }
    EXPECT_GE (seen.size(), 6u);

    // Any rule index beyond the list walks like Drunk.
    pulsar.ratchets = 3;
    // Rule 17 lies past every named rule, yet still steps by exactly one.
    pulsar.advanceRule (17, 8);
    EXPECT_EQ (std::abs (pulsar.ratchets - 3), 1);
}

// Ticks fall at 0, 48000 and 96000, so the third burst sees a measured period of 48000. Four
// pulses divide it into 12000-sample parts, and the edges land 12001 apart. Afterwards countdown
// reads −1 and the stored period is 48000.
TEST_F (PulsarTest, BurstPulsesLieOneSampleMoreThanTheSubIntervalApart)
{
    // Ticks a second apart: the third burst counts 4 over 48000 samples.
    const auto out = clocked (140000, 48000);
    std::vector<int> third;
    for (int e : test::risingEdges (out[ratchet]))
        if (e >= 96000)
            third.push_back (e - 96000);
    EXPECT_EQ (third, (std::vector<int> { 0, 12001, 24002, 36003 }));
    EXPECT_EQ (pulsar.countdown, -1);
    EXPECT_EQ (pulsar.period, 48000);
}

TEST_F (PulsarTest, ShortIntervalsSpreadBurstsTightly)
{
    // At 1 kHz the pulses last 4 samples, so a burst of 4 over 480 samples is visible.
    pulsar.prepare (1000.0, 64);
    // 192 samples at 48 kHz and 176 at 44.1 kHz both match 4 ms rounded down, and at 1 kHz that
    // gives 4 samples.
    EXPECT_EQ (pulsar.pulseLength, 4);
    const auto out = test::render (pulsar, 1440, 64,
                                   [] (int port, int i) { return port == 0 && i % 480 < 2 ? 10.0f : 0.0f; });
    std::vector<int> third;
    for (int e : test::risingEdges (out[ratchet]))
        if (e >= 960)
            third.push_back (e - 960);
    // A 480-sample period split four ways is 120, so the burst edges land 121 apart.
    EXPECT_EQ (third, (std::vector<int> { 0, 121, 242, 363 }));
}

TEST_F (PulsarTest, FullSwingShortensOneTickOfEachPair)
{
    // Running on its own clock at this rate, the tick period is 24000 samples, checked by the
    // unswung render below.
    rig.set ("penA.run", 1.0f);
    rig.set ("penA.rate", 2.0f);

    rig.set ("penA.swing", 0.0f);
    auto edges = test::risingEdges (test::render (pulsar, 120000)[tick]);
    ASSERT_GE (edges.size(), 4u);
    for (size_t k = 1; k < edges.size(); ++k)
        EXPECT_NEAR (edges[k] - edges[k - 1], 24000, 2);

    // prepare restarts the internal clock, so the swung render measures from a fresh phase.
    pulsar.prepare (48000.0, 512);
    rig.set ("penA.swing", 10.0f);
    edges = test::risingEdges (test::render (pulsar, 200000)[tick]);
    ASSERT_GE (edges.size(), 7u);
    // With the modulator at half the tick rate the first tick comes at about
    // 0.698 of the set interval, the second 1.302 later, and every pair sums to two.
    EXPECT_NEAR (edges[0], 0.698 * 24000, 150);
    for (size_t k = 1; k + 1 < edges.size(); k += 2)
    {
        const int longGap = edges[k] - edges[k - 1];
        const int shortGap = edges[k + 1] - edges[k];
        EXPECT_NEAR (longGap, 1.302 * 24000, 150);
        EXPECT_NEAR (shortGap, 0.698 * 24000, 150);
        EXPECT_NEAR (longGap + shortGap, 48000, 40); // the float phase drifts a little
    }
}

TEST_F (PulsarTest, RatchetTriggersTakeOverUntilTwoIntervalsPass)
{
    // With limit 1, each burst is a single ratchet pulse, so each edge marks one burst.
    rig.set ("penA.limit", 1.0f);
    // One trigger at ratIn at 1000, clock ticks every 500 from 1500.
    const auto out = test::render (pulsar, 4200, 512,
                                   [] (int port, int i)
                                   {
                                       if (port == 1)
                                           return i >= 1000 && i < 1005 ? 10.0f : 0.0f;
                                       return i >= 1500 && (i - 1500) % 500 < 5 ? 10.0f : 0.0f;
                                   });
    // The trigger measured 1001 samples; ticks start bursts again after 2002 more.
    EXPECT_EQ (test::risingEdges (out[ratchet]), (std::vector<int> { 1000, 3500, 4000 }));
    EXPECT_EQ (test::risingEdges (out[tick]).size(), 6u);
}

TEST_F (PulsarTest, HeldRatchetInputSuppressesTickBursts)
{
    rig.set ("penA.limit", 1.0f);
    const auto out = test::render (pulsar, 6000, 512,
                                   [] (int port, int i)
                                   {
                                       if (port == 1)
                                           return i >= 100 && i < 5000 ? 10.0f : 0.0f;
                                       return i % 500 == 250 ? 10.0f : 0.0f;
                                   });
    // The trigger held from 100 to 5000 gives one edge at its rise. Ticks from 250 to 4750 give no
    // burst, and only 5250 and 5750 burst again.
    EXPECT_EQ (test::risingEdges (out[ratchet]), (std::vector<int> { 100, 5250, 5750 }));
}

TEST_F (PulsarTest, StoppedAndUnpatchedIsSilent)
{
    // With no clock input and run left at its default, every output and lamp stays at zero.
    const auto out = test::render (pulsar, 48000 * 2);
    for (const auto& o : out)
        EXPECT_THAT (o, ::testing::Each (0.0f));
    for (auto& lamp : pulsar.lamps)
        EXPECT_EQ (lamp.load(), 0.0f);
}

TEST_F (PulsarTest, PulseLengthsAndLamps)
{
    for (auto [sr, length] : { std::pair { 48000.0, 192 }, std::pair { 44100.0, 176 } })
    {
        pulsar.prepare (sr, 512);
        // POW2 with the divA knob at 0 selects division 1, and limit 1 makes one ratchet pulse. A
        // single clock at sample 7 must then give exactly one pulse of the full length on each
        // checked output.
        rig.set ("penA.set", 6.0f);
        rig.set ("penA.divA", 0.0f);
        rig.set ("penA.limit", 1.0f);
        const auto out = test::render (pulsar, 1024, 512,
                                       [] (int port, int i) { return port == 0 && i == 7 ? 10.0f : 0.0f; });
        for (auto o : { tick, divA, ratchet, tock })
            EXPECT_EQ (test::highRuns (out[(size_t) o]), std::vector<int> { length }) << sr << " output " << (int) o;
    }

    // A tick near the end of the block leaves those lamps lit; divider B (2 in POW2 at the default knob) stays dark.
    pulsar.prepare (48000.0, 512);
    // A clock at sample 500 leaves pulses still high at the end of the 512-sample block, so their
    // lamps read 1.
    test::render (pulsar, 512, 512, [] (int port, int i) { return port == 0 && i == 500 ? 10.0f : 0.0f; });
    EXPECT_EQ (pulsar.lamps[0].load(), 1.0f);
    EXPECT_EQ (pulsar.lamps[1].load(), 1.0f);
    EXPECT_EQ (pulsar.lamps[2].load(), 0.0f);
    EXPECT_EQ (pulsar.lamps[3].load(), 1.0f);

    // An empty block only refreshes the lamps from the pulse counts.
    pulsar.pulseTick = 0;
    pulsar.process (0);
    EXPECT_EQ (pulsar.lamps[0].load(), 0.0f);
    EXPECT_EQ (pulsar.lamps[1].load(), 1.0f);

    pulsar.prepare (48000.0, 512);
    for (auto& lamp : pulsar.lamps)
        EXPECT_EQ (lamp.load(), 0.0f);
}

TEST_F (PulsarTest, SinceBurstSaturatesAndThePeriodStaysClamped)
{
    // Starting 10 below the int32 maximum, 512 more samples must clamp sinceBurst at the maximum
    // rather than wrap negative.
    pulsar.sinceBurst = std::numeric_limits<int32_t>::max() - 10;
    test::render (pulsar, 512);
    EXPECT_EQ (pulsar.sinceBurst, std::numeric_limits<int32_t>::max());

    test::render (pulsar, 64, 64, [] (int port, int i) { return port == 0 && i == 3 ? 10.0f : 0.0f; });
    // The measured interval after saturation is capped at 480000 samples, ten seconds at 48 kHz.
    EXPECT_EQ (pulsar.period, 480000); // ten seconds at most
    // The clock on sample 3 restarts the count. The block's last sample, 63, then reads 63 − 3 =
    // 60.
    EXPECT_EQ (pulsar.sinceBurst, 60);
}
