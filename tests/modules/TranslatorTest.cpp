/*
 * Tests a single-voice translator that turns key presses and releases into pitch, pulse and
 * velocity output buffers plus a lamp value. Each test prepares a Translator, queues key events,
 * then calls render, which runs process for one block and copies the three output ports. The
 * expected values show pitch as (note − 60) / 10 volts, velocity as 2 + 8 × v volts, and the pulse
 * switching between 0 and 10 V. Key events only affect renders that come after them, and held keys
 * live in heldNotes with the newest last.
 */
#include "ModuleFixture.h"

#include <frame/Ports.h>
#include <modules/Translator.h>

#include <gtest/gtest.h>

namespace
{
using velunk::Translator;

namespace out = velunk::ports::midi::out;

// One block's samples from the three output ports, in the order render reads them.
struct Block
{
    std::vector<float> pitch, pulse, vel;
};

// Runs one block of n samples and copies at most n samples from each port. Before prepare the port
// buffers are empty, so the copies are empty too.
Block render (Translator& t, int n)
{
    t.process (n);
    auto take = [&] (int port)
    {
        const auto& b = t.outputs[(size_t) port].buffer;
        // Clamping to the buffer size keeps the copy inside the buffer when n is larger than what
        // prepare allocated.
        return std::vector<float> (b.begin(), b.begin() + (std::ptrdiff_t) std::min<size_t> ((size_t) n, b.size()));
    };
    return { take (out::pitch), take (out::pulse), take (out::vel) };
}

// Index of the first sample that differs from the first one (size when none).
size_t firstChange (const std::vector<float>& x)
{
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i] != x[0])
            return i;
    return x.size();
}

TEST (Translator, SilentUntilTheFirstNote)
{
    Translator t;
    t.prepare (48000.0, 512);
    for (int b = 0; b < 3; ++b)
    {
        const auto out = render (t, 512);
        EXPECT_EQ (velunk::test::peak (out.pitch), 0.0f);
        EXPECT_EQ (velunk::test::peak (out.pulse), 0.0f);
        EXPECT_EQ (velunk::test::peak (out.vel), 0.0f);
        EXPECT_EQ (t.lamp.load(), 0.0f);
    }
}

// gap is the expected count of low pulse samples at the start of the new key's block,
// min(blockSize / 4, 32): 100 gives 25, 200 gives 50 clamped to 32, and 3 gives 0.
struct GapCase
{
    int blockSize;
    int gap;
    bool otherKeyHeld;
};

class TranslatorGap : public ::testing::TestWithParam<GapCase>
{
};

// A struck key dips the pulse for min(n / 4, 32) samples so envelopes see a
// fresh edge, also while another key is down.
TEST_P (TranslatorGap, NewKeyDipsThePulse)
{
    const auto c = GetParam();
    Translator t;
    t.prepare (48000.0, c.blockSize);

    // Two blocks with key 60 down put the gate high before the second key arrives, so the dip has
    // to come from the retrigger itself.
    if (c.otherKeyHeld)
    {
        t.noteOn (60, 0.5f);
        render (t, c.blockSize);
        render (t, c.blockSize);
    }

    t.noteOn (67, 1.0f);
    const auto out = render (t, c.blockSize);

    for (int i = 0; i < c.blockSize; ++i)
        ASSERT_EQ (out.pulse[(size_t) i], i < c.gap ? 0.0f : 10.0f) << "sample " << i;
    // Key 67 is 7 above 60, giving 0.7 V. firstChange equalling the size means pitch jumps at the
    // block start and holds there, with no glide.
    EXPECT_FLOAT_EQ (out.pitch.front(), 0.7f);
    EXPECT_EQ (firstChange (out.pitch), out.pitch.size());
    EXPECT_EQ (t.lamp.load(), 1.0f);

    // The next block holds the gate high throughout.
    const auto next = render (t, c.blockSize);
    EXPECT_EQ (*std::min_element (next.pulse.begin(), next.pulse.end()), 10.0f);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, TranslatorGap,
                          ::testing::Values (GapCase { 512, 32, false }, GapCase { 512, 32, true },
                                             GapCase { 64, 16, false }, GapCase { 64, 16, true },
                                             GapCase { 3, 0, false }, GapCase { 200, 32, true },
                                             GapCase { 100, 25, false }));

// high is the expected count of high pulse samples, blockSize / 2 in integer division: 7 gives 3
// and 1 gives 0.
struct ShortPressCase
{
    int blockSize;
    int high;
};

class TranslatorShortPress : public ::testing::TestWithParam<ShortPressCase>
{
};

// Struck and released within one block's MIDI: a pulse for half the block, and
// the pitch stays on the released key.
TEST_P (TranslatorShortPress, GivesHalfABlockPulse)
{
    const auto c = GetParam();
    Translator t;
    t.prepare (48000.0, c.blockSize);
    t.noteOn (72, 0.25f);
    t.noteOff (72);

    const auto out = render (t, c.blockSize);
    for (int i = 0; i < c.blockSize; ++i)
        ASSERT_EQ (out.pulse[(size_t) i], i < c.high ? 10.0f : 0.0f) << "sample " << i;
    // Key 72 gives 1.2 V and velocity 0.25 gives 2 + 8 × 0.25 = 4 V, and both hold after the
    // release.
    EXPECT_FLOAT_EQ (out.pitch.back(), 1.2f);
    EXPECT_FLOAT_EQ (out.vel.back(), 4.0f);
    EXPECT_EQ (t.lamp.load(), 0.0f);

    const auto next = render (t, c.blockSize);
    EXPECT_EQ (velunk::test::peak (next.pulse), 0.0f);
    EXPECT_FLOAT_EQ (next.pitch.back(), 1.2f);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, TranslatorShortPress,
                          ::testing::Values (ShortPressCase { 512, 256 }, ShortPressCase { 1, 0 },
                                             ShortPressCase { 7, 3 }));

TEST (Translator, LegatoFollowsTheNewestKeyAndReturnsWithoutAGap)
{
    Translator t;
    t.prepare (48000.0, 256);

    t.noteOn (60, 0.5f);
    render (t, 256);
    t.noteOn (64, 1.0f);
    auto out = render (t, 256);
    // Key 64 gives 0.4 V and velocity 1.0 gives 10 V.
    EXPECT_FLOAT_EQ (out.pitch[0], 0.4f);
    EXPECT_EQ (out.pulse[0], 0.0f); // retrigger gap
    EXPECT_FLOAT_EQ (out.vel[0], 10.0f);

    // Releasing the newest key returns to the one still held: no gap, same velocity.
    t.noteOff (64);
    out = render (t, 256);
    // Pitch returns to key 60, but velocity stays at 10 V rather than the 6 V that key 60's 0.5
    // would give.
    EXPECT_FLOAT_EQ (out.pitch[0], 0.0f);
    EXPECT_EQ (*std::min_element (out.pulse.begin(), out.pulse.end()), 10.0f);
    EXPECT_FLOAT_EQ (out.vel[0], 10.0f);

    // Releasing the last key drops the gate; pitch and velocity hold.
    t.noteOff (60);
    out = render (t, 256);
    EXPECT_EQ (velunk::test::peak (out.pulse), 0.0f);
    EXPECT_FLOAT_EQ (out.pitch.back(), 0.0f);
    EXPECT_FLOAT_EQ (out.vel.back(), 10.0f);
    // note keeps the last sounding key after every key is up.
    EXPECT_EQ (t.note, 60);
    EXPECT_EQ (t.lamp.load(), 0.0f);
}

TEST (Translator, RepressedKeyMovesToTheNewestPlace)
{
    Translator t;
    t.prepare (48000.0, 128);
    t.noteOn (60, 0.5f);
    t.noteOn (62, 0.5f);
    t.noteOn (60, 0.5f);
    // Striking 60 again removes its earlier entry and appends it, so the list holds no duplicates.
    EXPECT_EQ (t.heldNotes, (std::vector<int32_t> { 62, 60 }));

    t.noteOff (60);
    const auto out = render (t, 128);
    // Releasing 60 leaves 62, at 0.2 V, with the gate still up.
    EXPECT_FLOAT_EQ (out.pitch[0], 0.2f);
    EXPECT_TRUE (t.gate);
}

TEST (Translator, ReleaseOfAnUnheldKeyOnlyResettlesTheNote)
{
    Translator t;
    t.prepare (48000.0, 128);
    t.noteOn (50, 0.5f);
    t.noteOn (55, 0.5f);
    render (t, 128);

    // Key 70 was never held, so the list is unchanged and note and gate stay on the newest held
    // key, 55.
    t.noteOff (70);
    EXPECT_EQ (t.heldNotes, (std::vector<int32_t> { 50, 55 }));
    EXPECT_EQ (t.note, 55);
    EXPECT_TRUE (t.gate);
}

TEST (Translator, VelocityMapsToTwoToTenVolts)
{
    Translator t;
    t.prepare (48000.0, 64);

    t.noteOn (60, 1.0f);
    EXPECT_FLOAT_EQ (render (t, 64).vel.back(), 10.0f);

    t.noteOn (61, 1.0f / 127.0f);
    // 2 + 8 / 127 ≈ 2.063 V.
    EXPECT_NEAR (render (t, 64).vel.back(), 2.063f, 0.001f);
}

TEST (Translator, LampIsSetEvenForAnEmptyBlockAndHeldNotesSurvivePrepare)
{
    Translator t;
    t.prepare (48000.0, 64);
    t.noteOn (48, 0.5f);
    t.process (0);
    EXPECT_EQ (t.lamp.load(), 1.0f);

    t.prepare (44100.0, 32);
    EXPECT_EQ (t.heldNotes, (std::vector<int32_t> { 48 }));
    const auto out = render (t, 32);
    // Key 48 is 12 below 60, giving −1.2 V. The gate is high again because the key is still held
    // across the re-prepare.
    EXPECT_FLOAT_EQ (out.pitch[0], -1.2f);
    EXPECT_EQ (out.pulse.back(), 10.0f);
}

TEST (Translator, NoteOnKeepsWithinTheReservedList)
{
    Translator t;
    // Read before any prepare. All 128 keys fit without moving the storage, so noteOn does not
    // reallocate.
    const auto* before = t.heldNotes.data();
    for (int note = 0; note < 128; ++note)
        t.noteOn (note, 0.5f);
    EXPECT_EQ (t.heldNotes.size(), 128u);
    EXPECT_EQ (t.heldNotes.data(), before);
}

TEST (Translator, RendersNothingBeforePrepare)
{
    Translator t;
    t.noteOn (60, 0.5f);
    // Without prepare the port buffers stay empty, yet process still publishes the lamp.
    t.process (512);
    EXPECT_EQ (t.lamp.load(), 1.0f);
    EXPECT_TRUE (t.outputs[0].buffer.empty());
}
} // namespace
