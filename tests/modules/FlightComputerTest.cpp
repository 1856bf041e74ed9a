/*
 * Tests how FlightComputer moves between slots and how it marks each change with a pulse on output
 * port 0. The cases cover advance pulses, its internal rate clock and program-change requests, in
 * forward, ping-pong and random orders. They also cover rounding and clamping of the slot count.
 * The fixture pairs one SequencerRig with a module on prefix "prgA" prepared at 48 kHz;
 * parameterised cases build their own on "prgB". After rendering, tests read the module's atomics
 * (slot, changeCount, currentSlot) and plain fields (step, pulseLength, pulseLeft, phase).
 */
#include "SequencerRig.h"

#include <modules/FlightComputer.h>

#include <gmock/gmock.h>

#include <set>

using namespace velunk;
using velunk::test::SequencerRig;

namespace
{
struct FlightComputerTest : ::testing::Test
{
    // Declared before `fc`, which is built from `rig.tree`.
    SequencerRig rig;
    FlightComputer fc { rig.tree, "prgA" };

    void SetUp() override { fc.prepare (48000.0, 512); }

    // Steps once per advance pulse (1000 samples apart) and records the slot after each.
    std::vector<int> slotsAfterAdvances (int count)
    {
        std::vector<int> slots;
        for (int k = 0; k < count; ++k)
        {
            // Each call renders 1000 samples in blocks of 500, with 10 V only on its first five
            // samples, so it holds exactly one rising edge.
            test::render (fc, 1000, 500, [] (int, int i) { return i < 5 ? 10.0f : 0.0f; });
            slots.push_back (fc.slot.load());
        }
        return slots;
    }
};

struct OrderCase
{
    int order;
    float slots;
    std::vector<int> expected;
};

class FlightComputerOrders : public ::testing::TestWithParam<OrderCase>
{
};
} // namespace

TEST_P (FlightComputerOrders, AdvanceStepsThroughTheSlotsInOrder)
{
    const auto& c = GetParam();
    SequencerRig rig;
    FlightComputer fc (rig.tree, "prgB");
    fc.prepare (48000.0, 256);
    rig.set ("prgB.order", (float) c.order);
    // Written raw so that fractional and out-of-range counts such as 2.5 and 9 reach the module's
    // own rounding and clamping.
    rig.setRaw ("prgB.slots", c.slots);

    std::vector<int> slots;
    for (size_t k = 0; k < c.expected.size(); ++k)
    {
        // Each 300-sample render opens with a 3-sample pulse, giving one advance per loop pass.
        test::render (fc, 300, 256, [] (int, int i) { return i < 3 ? 10.0f : 0.0f; });
        slots.push_back (fc.slot.load());
        EXPECT_EQ (fc.step, slots.back());
    }
    EXPECT_EQ (slots, c.expected);
    // Every advance counts as one change, so the count equals the number of steps taken.
    EXPECT_EQ (fc.changeCount.load(), (int) c.expected.size());
}

// Forward runs 0 to S−1 and wraps to 0; ping-pong turns at both ends without repeating them, so
// four slots give 1, 2, 3, 2, 1, 0.
INSTANTIATE_TEST_SUITE_P (
    Orders, FlightComputerOrders,
    ::testing::Values (OrderCase { FlightComputer::forward, 3.0f, { 1, 2, 0, 1, 2, 0 } },
                       OrderCase { FlightComputer::forward, 1.0f, { 1, 0, 1, 0 } },             // 1 acts as 2
                       OrderCase { FlightComputer::forward, 9.0f, { 1, 2, 3, 4, 5, 6, 7, 0 } }, // 9 as 8
                       OrderCase { FlightComputer::forward, 2.5f, { 1, 2, 0 } },                // halves round up
                       OrderCase { FlightComputer::pingPong, 4.0f, { 1, 2, 3, 2, 1, 0, 1, 2 } },
                       OrderCase { FlightComputer::pingPong, 2.0f, { 1, 0, 1, 0 } },
                       OrderCase { 7, 3.0f, { 2, 0, 1, 0, 1, 2, 1, 2 } })); // clamped to RANDOM; the fixed seed repeats

TEST_F (FlightComputerTest, RandomOrderNeverRepeatsAndVisitsEverySlot)
{
    rig.set ("prgA.order", (float) FlightComputer::random);
    rig.set ("prgA.slots", 8.0f);
    // Starting from the prepared step (0) makes the first advance also have to move away.
    int last = fc.step;
    std::set<int> seen;
    for (int slot : slotsAfterAdvances (200))
    {
        ASSERT_NE (slot, last);
        ASSERT_GE (slot, 0);
        ASSERT_LT (slot, 8);
        seen.insert (slot);
        last = slot;
    }
    // Two hundred random advances are expected to reach all eight slots.
    EXPECT_EQ (seen.size(), 8u);
}

TEST_F (FlightComputerTest, ShrinkingTheSlotCountWrapsOrTurnsBack)
{
    rig.set ("prgA.slots", 8.0f);
    // Six forward advances from step 0 reach step 6.
    slotsAfterAdvances (6);
    ASSERT_EQ (fc.step, 6);
    rig.set ("prgA.slots", 4.0f);
    EXPECT_EQ (slotsAfterAdvances (1), std::vector<int> { 3 }); // (6 + 1) mod 4

    rig.set ("prgA.slots", 8.0f);
    // The earlier check left the step at 3, and three more advances bring it to 6 again.
    slotsAfterAdvances (3);
    ASSERT_EQ (fc.step, 6);
    rig.set ("prgA.order", (float) FlightComputer::pingPong);
    rig.set ("prgA.slots", 3.0f);
    EXPECT_EQ (slotsAfterAdvances (3), (std::vector<int> { 2, 1, 0 })); // lands on the top, moving down
}

TEST_F (FlightComputerTest, ChangePulseLastsFourMillisecondsAndRestarts)
{
    // The pulse is 4 ms: 48000 × 0.004 = 192 samples, and 44100 × 0.004 = 176.4, cut to 176.
    for (auto [sr, length] : { std::pair { 48000.0, 192 }, std::pair { 44100.0, 176 } })
    {
        fc.prepare (sr, 512);
        EXPECT_EQ (fc.pulseLength, length);
        const auto out = test::render (fc, 2048, 512, [] (int, int i) { return i >= 10 && i < 20 ? 10.0f : 0.0f; });
        EXPECT_EQ (test::highRuns (out[0]), std::vector<int> { length }) << sr;
        EXPECT_EQ (test::risingEdges (out[0]), std::vector<int> { 10 });
    }

    // A step 100 samples into a pulse restarts its count.
    fc.prepare (48000.0, 512);
    const auto out = test::render (fc, 1024, 512,
                                   [] (int, int i)
                                   { return (i >= 10 && i < 20) || (i >= 110 && i < 120) ? 10.0f : 0.0f; });
    // The second advance at sample 110 restarts the count, so the pulse stays high from 10 to 110
    // + 192: one run of 292.
    EXPECT_EQ (test::highRuns (out[0]), std::vector<int> { 100 + 192 });
}

TEST_F (FlightComputerTest, HeldAdvanceStepsOnceAndCoincidentTickCountsOnce)
{
    // The advance input rises at sample 50 and stays high, yet only that single edge counts as a
    // step.
    const auto held = test::render (fc, 3000, 128, [] (int, int i) { return i >= 50 ? 10.0f : 0.0f; });
    EXPECT_EQ (fc.changeCount.load(), 1);
    EXPECT_EQ (test::risingEdges (held[0]), std::vector<int> { 50 });

    // At 8 Hz sample rate and 4 steps a second the rate clock ticks on every second sample.
    rig.set ("prgA.run", 1.0f);
    rig.set ("prgA.rate", 4.0f);
    auto countAfter = [&] (int edgeSample)
    {
        // Re-preparing keeps changeCount, which is why each call takes its own baseline.
        fc.prepare (8.0, 16);
        const int before = fc.changeCount.load();
        test::render (fc, 16, 16, [&] (int, int i) { return i == edgeSample ? 10.0f : 0.0f; });
        return fc.changeCount.load() - before;
    };
    // With no advance (sample −1 never matches), sixteen samples at two samples per tick give 8
    // changes.
    EXPECT_EQ (countAfter (-1), 8);
    EXPECT_EQ (countAfter (5), 8); // sample 5 holds a tick
    EXPECT_EQ (countAfter (6), 9);
}

TEST_F (FlightComputerTest, RateClockStepsEvenlyAndAdvanceWorksWhileStopped)
{
    rig.set ("prgA.run", 1.0f);
    rig.set ("prgA.rate", 4.0f);
    // At 4 steps a second and 48 kHz the period is 12000 samples, so 49000 samples hold four
    // edges, the first near sample 11999.
    const auto out = test::render (fc, 49000, 512);
    const auto edges = test::risingEdges (out[0]);
    ASSERT_EQ (edges.size(), 4u);
    for (size_t k = 0; k < edges.size(); ++k)
        EXPECT_NEAR (edges[k], 11999 + 12000 * (int) k, 1);
    EXPECT_EQ (fc.slot.load(), 4);

    rig.set ("prgA.run", 0.0f);
    // With run off the rate clock is silent for 30000 samples, while the single advance pulse
    // below still steps from slot 4 to 5.
    EXPECT_TRUE (test::risingEdges (test::render (fc, 30000)[0]).empty());
    test::render (fc, 100, 100, [] (int, int i) { return i == 1 ? 10.0f : 0.0f; });
    EXPECT_EQ (fc.slot.load(), 5);
}

TEST_F (FlightComputerTest, ProgramChangePulsesAtTheNextBlockAndSteppingGoesOnFromIt)
{
    // A program change p asks for slot min(S − 1, p).
    rig.set ("prgA.slots", 4.0f);
    // With four slots, p = 5 gives min(3, 5) = 3; the slot and count change at once, and the pulse
    // waits for the next block.
    fc.requestSlot (5);
    EXPECT_EQ (fc.slot.load(), 3);
    EXPECT_EQ (fc.changeCount.load(), 1);

    const auto out = test::render (fc, 512, 512);
    EXPECT_EQ (test::risingEdges (out[0]), std::vector<int> { 0 });
    EXPECT_EQ (test::highRuns (out[0]), std::vector<int> { 192 });

    // Stepping goes on from slot 3, wrapping forward to 0 and then 1, and adds two more changes.
    EXPECT_EQ (slotsAfterAdvances (2), (std::vector<int> { 0, 1 })); // forward from slot 3 wraps
    EXPECT_EQ (fc.changeCount.load(), 3);

    rig.set ("prgA.slots", 8.0f);
    fc.requestSlot (5);
    EXPECT_EQ (fc.slot.load(), 5);
    EXPECT_EQ (fc.changeCount.load(), 4);

    // Preparing again rewinds the stepping but keeps what the morpher watches.
    fc.currentSlot.store (5);
    // Re-preparing clears step and pulseLeft but leaves slot, changeCount and currentSlot as they
    // were.
    fc.prepare (44100.0, 256);
    EXPECT_EQ (fc.step, 0);
    EXPECT_EQ (fc.pulseLeft, 0);
    EXPECT_EQ (fc.slot.load(), 5);
    EXPECT_EQ (fc.changeCount.load(), 4);
    EXPECT_EQ (fc.currentSlot.load(), 5);
}

TEST_F (FlightComputerTest, SlotCountRoundsHalvesUpAndClamps)
{
    // Counts below 2 become 2, halves round up (2.5 to 3, 7.5 to 8), counts above 8 become 8, and
    // NaN falls back to 2.
    const std::pair<float, int> cases[] = { { 1.0f, 2 }, { 2.49f, 2 }, { 2.5f, 3 },
                                            { 7.5f, 8 }, { 9.0f, 8 },  { std::numeric_limits<float>::quiet_NaN(), 2 } };
    for (auto [raw, expected] : cases)
    {
        rig.setRaw ("prgA.slots", raw);
        EXPECT_EQ (fc.slotCount(), expected) << raw;
    }
}

TEST_F (FlightComputerTest, EmptyBlocksAndBadRatesAreHarmless)
{
    // A zero-length block counts no change.
    fc.process (0);
    EXPECT_EQ (fc.changeCount.load(), 0);

    rig.set ("prgA.run", 1.0f);
    // A NaN rate must leave the clock phase finite, so that once the rate is valid again 24000
    // samples at 4 Hz give the normal two edges.
    rig.setRaw ("prgA.rate", std::numeric_limits<float>::quiet_NaN());
    test::render (fc, 4096);
    EXPECT_TRUE (std::isfinite (fc.phase));
    rig.set ("prgA.rate", 4.0f);
    const auto edges = test::risingEdges (test::render (fc, 24000)[0]);
    EXPECT_EQ (edges.size(), 2u);

    SequencerRig other;
    // A module that was never prepared must process a block without counting a change.
    FlightComputer unprepared (other.tree, "prgB");
    unprepared.process (512);
    EXPECT_EQ (unprepared.changeCount.load(), 0);
}
