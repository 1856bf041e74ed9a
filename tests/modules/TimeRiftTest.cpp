/*
 * Checks the TimeRift delay module through a ModuleRig keyed "dlyA". The tests cover repeat
 * arrival times, synced and voltage-controlled delay times, the 80 ms time glide, feedback, the
 * low cut in the feedback path, ping-pong routing, the lamps, the dry mix, recovery from
 * non-finite input and the division table. The fixture zeroes modulation depth and feedback before
 * each test so that single clean repeats can be located. echo renders through test::renderBlocks,
 * writes the time CV into input 2, places one impulse on the chosen input at sample settle and
 * returns the chosen output from that sample on, and loudest finds where the repeat landed.
 */
#include "BlockRender.h"
#include "ModuleFixture.h"

#include <modules/TimeRift.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace velunk;

namespace
{
struct TimeRiftTest : ::testing::Test
{
    // Declared first, so rig and delay, bound below to its host and module, refer to an object
    // that is already built.
    test::ModuleRig<TimeRift> owner { "dlyA" };
    test::ParameterHost& rig = owner.host;
    TimeRift& delay = *owner.module;

    // Block size used for every render in these tests.
    static constexpr int block = 512;

    // Clean single repeats: no wobble, no feedback.
    void SetUp() override
    {
        // Runs before each test body, so the prepare calls in the tests see these settings.
        rig.set ("dlyA.moddepth", 0.0f);
        rig.set ("dlyA.fb", 0.0f);
    }

    // Runs `settle` samples (letting the glide arrive), then an impulse of
    // `volts` on one input; returns the chosen output from the impulse on.
    std::vector<float> echo (int inputPort, int outputPort, int settle, int length, float volts = 5.0f,
                             float tcvA = 0.0f)
    {
        std::vector<float> all =
            test::renderBlocks (delay, settle + length, block, outputPort,
                                [&] (int offset, int n)
                                {
                                    // The time CV for line A is held at tcvA on every sample of
                                    // every block.
                                    for (int i = 0; i < n; ++i)
                                        delay.inputs[2].buffer[(size_t) i] = tcvA;
                                    // Only the block that contains sample settle gets the impulse,
                                    // at its offset within that block.
                                    if (offset <= settle && settle < offset + n)
                                        delay.inputs[(size_t) inputPort].buffer[(size_t) (settle - offset)] = volts;
                                });
        // Index 0 of the result is the impulse sample, so a repeat's index is its delay in
        // samples.
        return { all.begin() + settle, all.end() };
    }

    // Index of the largest magnitude; ties keep the earliest.
    static int loudest (const std::vector<float>& x)
    {
        int best = 0;
        for (int i = 1; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
                best = i;
        return best;
    }
};
} // namespace

TEST_F (TimeRiftTest, RepeatArrivesOneSampleAfterTheDelayTime)
{
    struct Case
    {
        double sr;
        float seconds;
        int arrival;
    };
    // Arrival is delay × rate + 1: 0.25 s at 48000 Hz is 12000 samples, so the repeat peaks on
    // 12001.
    for (const auto c :
         { Case { 44100.0, 0.5f, 22051 }, Case { 48000.0, 0.25f, 12001 }, Case { 96000.0, 2.5f, 240001 } })
    {
        rig.set ("dlyA.timeA", c.seconds);
        // Prepared after the time is set, at each case's own rate.
        delay.prepare (c.sr, block);
        const auto out = echo (0, 0, 0, c.arrival + 100);
        EXPECT_EQ (loudest (out), c.arrival) << c.sr;
        // The input enters at a fifth of its voltage through the saturation and
        // leaves five times louder: a 5 V impulse repeats as 5 tanh(1) V.
        EXPECT_NEAR (out[(size_t) c.arrival], 5.0f * std::tanh (1.0f), 0.01f);
        // Stops two samples short of the arrival, so the samples just before it are left
        // unchecked.
        for (int i = 0; i < c.arrival - 2; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << i; // fully wet: no dry signal
    }
}

TEST_F (TimeRiftTest, SyncedAndModulatedTimesGlideToTheirTarget)
{
    struct Case
    {
        const char* what;
        bool sync;
        double host;
        float tempo;
        int div;
        float knob;
        float tcv;
        double seconds;
    };
    // Synced: 1/4 at 120 bpm is one 0.5 s beat; 1/2. at 150 bpm is 3 × 0.4 s = 1.2 s; a 20 bpm
    // whole note would be 12 s and is held at 2.6 s. With no usable host tempo the knob sets the
    // beat (60/90 s). Free times scale the knob by 1 + CV/10: 0.3 s at +10 V gives 0.6 s, 0.4 s at
    // +5 V gives 0.6 s, and −10 V gives 0, held at 5 ms.
    const Case cases[] = {
        { "host 120, 1/4", true, 120.0, 90.0f, 5, 0.36f, 0.0f, 0.5 },
        { "host 120, 1/8T", true, 120.0, 90.0f, 9, 0.36f, 0.0f, 1.0 / 6.0 },
        { "host 150, 1/2.", true, 150.0, 90.0f, 1, 0.36f, 0.0f, 1.2 },
        { "no host: tempo knob", true, 0.0, 90.0f, 5, 0.36f, 0.0f, 60.0 / 90.0 },
        { "host tempo 1 falls back to the knob", true, 1.0, 150.0f, 8, 0.36f, 0.0f, 0.2 },
        { "20 bpm whole note is held at 2.6 s", true, 20.0, 90.0f, 0, 0.36f, 0.0f, 2.6 },
        { "+10 V doubles the time", false, 0.0, 120.0f, 5, 0.3f, 10.0f, 0.6 },
        { "-10 V holds at 5 ms", false, 0.0, 120.0f, 5, 0.3f, -10.0f, 0.005 },
        { "+5 V adds half", false, 0.0, 120.0f, 5, 0.4f, 5.0f, 0.6 },
    };
    const double sr = 48000.0;
    for (const auto& c : cases)
    {
        rig.set ("dlyA.sync", c.sync ? 1.0f : 0.0f);
        rig.set ("dlyA.tempo", c.tempo);
        rig.set ("dlyA.divA", (float) c.div);
        rig.set ("dlyA.timeA", c.knob);
        // Host tempo is set before prepare; 0 and 1 both leave the tempo knob in charge.
        delay.hostBpm = c.host;
        delay.prepare (sr, block);
        const int settle = (int) (1.5 * sr); // ~19 time constants of the 80 ms glide
        // The CV is applied during the settle too, so the glide has already reached the CV-scaled
        // time when the impulse arrives.
        const auto out = echo (0, 0, settle, (int) (c.seconds * sr) + 200, 5.0f, c.tcv);
        // Expected index is seconds × rate + 1, within one sample.
        EXPECT_NEAR (loudest (out), c.seconds * sr + 1.0, 1.0) << c.what;
    }
}

TEST_F (TimeRiftTest, TimeChangeGlidesWithAnEightyMillisecondConstant)
{
    // A steady ramp reads back as a level that tracks the read position, so the
    // glide shows up directly in the output.
    const double sr = 48000.0;
    // The change comes at sample 15360, the start of a block 0.32 s in.
    const int change = 30 * block;
    rig.set ("dlyA.timeA", 0.1f);
    delay.prepare (sr, block);
    // t counts samples across blocks, so the ramp is continuous.
    int t = 0;
    const auto out = test::renderBlocks (delay, change + (int) (0.4 * sr), block, 0,
                                         [&] (int offset, int n)
                                         {
                                             // Set before the block at that offset is filled, so
                                             // the new time applies from sample 15360.
                                             if (offset == change)
                                                 rig.set ("dlyA.timeA", 0.2f);
                                             for (int i = 0; i < n; ++i, ++t)
                                                 delay.inputs[0].buffer[(size_t) i] =
                                                     1.0e-5f * (float) t; // small: tanh stays near linear
                                         });
    // Output = 5 tanh(0.2 × 1e-5 × (t - 1 - d)): recover the delay in seconds.
    auto delayAt = [&] (int i)
    { return ((double) i - 1.0 - std::atanh ((double) out[(size_t) i] / 5.0) / (0.2 * 1.0e-5)) / sr; };
    // Just before the change the delay reads 0.1 s.
    EXPECT_NEAR (delayAt (change - 1), 0.1, 0.0005);
    // One time constant (3840 samples) later the delay has covered 1 − e^−1 of the step: 0.2 − 0.1
    // × 0.368 ≈ 0.163 s; after two it is about 0.186 s.
    EXPECT_NEAR (delayAt (change + (int) (0.08 * sr)), 0.2 - 0.1 * std::exp (-1.0), 0.001);
    EXPECT_NEAR (delayAt (change + (int) (0.16 * sr)), 0.2 - 0.1 * std::exp (-2.0), 0.001);
}

TEST_F (TimeRiftTest, FeedbackAboveOneStaysBoundedAndKeepsRepeating)
{
    // Feedback 1.1 with the time wobble on, over six seconds of repeats.
    rig.set ("dlyA.fb", 1.1f);
    rig.set ("dlyA.timeA", 0.05f);
    rig.set ("dlyA.xfeed", 0.0f);
    rig.set ("dlyA.moddepth", 1.5f);
    delay.prepare (48000.0, block);
    const auto out = echo (0, 0, 0, 48000 * 6, 5.0f);
    float biggest = 0.0f;
    for (float v : out)
    {
        ASSERT_TRUE (std::isfinite (v));
        biggest = std::max (biggest, std::abs (v));
    }
    // The saturation bounds every write to ±1, so reads stay near ±5 V (the
    // cubic read may overshoot a little between samples).
    EXPECT_LT (biggest, 6.5f);
    // The RMS of the last second must stay above 0.3, so the repeats have not died out.
    EXPECT_GT (test::rms (out, out.size() - 48000, out.size()), 0.3);
    // Lamp A is still lit at the end.
    EXPECT_GT (delay.lamps[0].load(), 0.2f);
}

TEST_F (TimeRiftTest, RepeatsDecayWithFeedbackBelowOne)
{
    rig.set ("dlyA.fb", 0.5f);
    rig.set ("dlyA.xfeed", 0.0f);
    rig.set ("dlyA.timeA", 0.1f);
    rig.set ("dlyA.damp", 16000.0f);
    delay.prepare (48000.0, block);
    // A burst in the passband, so damping and the low cut barely touch it.
    std::vector<float> burst (480);
    // 0.2 rad per sample is about 1528 Hz at 48000 Hz; the 480 samples last 10 ms.
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = 0.5f * std::sin (0.2f * (float) i);
    int t = 0;
    const auto out = test::renderBlocks (delay, 48000, block, 0,
                                         [&] (int, int n)
                                         {
                                             for (int i = 0; i < n; ++i, ++t)
                                                 delay.inputs[0].buffer[(size_t) i] = t < (int) burst.size()
                                                                                        ? burst[(size_t) t]
                                                                                        : 0.0f;
                                         });
    // Repeat k arrives one sample after k × 4800; the window covers the 480-sample burst.
    auto repeat = [&] (int k) { return test::rms (out, (size_t) (k * 4800), (size_t) (k * 4800 + 480)); };
    // Each pass through a feedback of 0.5 should halve the level.
    EXPECT_NEAR (repeat (2) / repeat (1), 0.5, 0.05);
    EXPECT_NEAR (repeat (3) / repeat (2), 0.5, 0.05);
}

TEST_F (TimeRiftTest, LowCutInTheFeedbackDrainsBassFromLaterRepeatsOnly)
{
    rig.set ("dlyA.fb", 0.9f);
    rig.set ("dlyA.xfeed", 0.0f);
    rig.set ("dlyA.timeA", 0.2f);
    rig.set ("dlyA.damp", 16000.0f);
    const double sr = 48000.0;
    // 9600 samples per repeat; the burst fills the first half.
    const int period = (int) (0.2 * sr);
    // Level of repeat k of a 0.1 s burst at `hz`, relative to the burst.
    auto repeats = [&] (double hz)
    {
        // Prepared again for each frequency, so the two runs start on the same footing.
        delay.prepare (sr, block);
        int t = 0;
        const auto out = test::renderBlocks (delay, 6 * period, block, 0,
                                             [&] (int, int n)
                                             {
                                                 for (int i = 0; i < n; ++i, ++t)
                                                     delay.inputs[0].buffer[(size_t) i] =
                                                         t < period / 2
                                                             ? 0.5f
                                                                   * (float) std::sin (
                                                                       juce::MathConstants<double>::twoPi * hz * t / sr)
                                                             : 0.0f;
                                             });
        std::vector<double> level;
        for (int k = 1; k <= 5; ++k)
            level.push_back (test::rms (out, (size_t) (k * period + period / 8), (size_t) (k * period + period / 2)));
        return level;
    };
    const auto bass = repeats (25.0);
    const auto mid = repeats (1000.0);
    // The input joins the line after the low cut, so the first repeat is whole.
    EXPECT_NEAR (bass[0] / mid[0], 1.0, 0.05);
    // Four feedback passes at 0.9 leave the mid-band repeat at 0.9^4 ≈ 0.656 of the first.
    EXPECT_NEAR (mid[4] / mid[0], std::pow (0.9, 4), 0.05);
    // Bass must lose at least twice as much over the same passes.
    EXPECT_LT (bass[4] / bass[0], 0.5 * mid[4] / mid[0]);
}

TEST_F (TimeRiftTest, PingPongAlternatesAndTakesBothInputsIntoLineA)
{
    const double sr = 48000.0;
    rig.set ("dlyA.pingpong", 1.0f);
    rig.set ("dlyA.fb", 0.8f);
    rig.set ("dlyA.timeA", 0.1f);
    rig.set ("dlyA.timeB", 0.15f);
    rig.set ("dlyA.damp", 16000.0f);
    for (int input : { 0, 1 })
    {
        delay.prepare (sr, block);
        // dA = 0.1 × 48000 and dB = 0.15 × 48000; output A peaks one sample after dA.
        const auto a = echo (input, 0, 0, 24000);
        const int dA = 4800, dB = 7200;
        EXPECT_EQ (loudest (a), dA + 1) << input;

        // A fresh prepare before reading output B.
        delay.prepare (sr, block);
        const auto b = echo (input, 1, 0, 24000);
        // B hears A's repeat after its own time, fed through the feedback path.
        EXPECT_NEAR (loudest (b), dA + dB + 2, 1) << input;
        // B must be fully silent until A's repeat has passed through it.
        for (int i = 0; i < dA + dB; ++i)
            ASSERT_EQ (b[(size_t) i], 0.0f) << i;
    }
}

TEST_F (TimeRiftTest, LampsSeeARepeatAtEveryPlaceInTheBlock)
{
    // A lone repeat of a 1 V impulse (tanh 0.2 in the line) lands on each of
    // eight neighbouring samples of the last block in turn.
    rig.set ("dlyA.timeA", 0.05f);
    rig.set ("dlyA.timeB", 0.05f);
    // 0.05 s is 2400 samples, so a repeat lands one sample later.
    const int arrival = 2401;
    for (int place = 448; place < 456; ++place)
    {
        delay.prepare (48000.0, block);
        // Places the impulse so its repeat falls on sample place of the fifth block: for place
        // 448, 2048 + 448 − 2401 = 95, inside the first block.
        const int impulse = 4 * block + place - arrival;
        test::renderBlocks (delay, 5 * block, block, 0,
                            [&] (int offset, int n)
                            {
                                // The same impulse goes to both inputs, so both lines carry a
                                // repeat.
                                for (int port : { 0, 1 })
                                    if (offset <= impulse && impulse < offset + n)
                                        delay.inputs[(size_t) port].buffer[(size_t) (impulse - offset)] = 1.0f;
                            });
        // The output buffer still holds the last block; 1 V enters the line as tanh(0.2) and
        // leaves five times louder.
        ASSERT_NEAR (delay.outputs[0].buffer[(size_t) place], 5.0f * std::tanh (0.2f), 1.0e-4f) << place;
        // Wherever the repeat falls in the block, the lamps read its line level scaled by 1.5.
        EXPECT_NEAR (delay.lamps[0].load(), 1.5f * std::tanh (0.2f), 1.0e-4f) << place;
        EXPECT_NEAR (delay.lamps[1].load(), 1.5f * std::tanh (0.2f), 1.0e-4f) << place;
    }
}

TEST_F (TimeRiftTest, MixZeroPassesTheInputsUnchanged)
{
    // Mix 0 with feedback on: over 40 blocks, every output sample must equal its input exactly.
    rig.set ("dlyA.mix", 0.0f);
    rig.set ("dlyA.fb", 0.7f);
    delay.prepare (48000.0, block);
    for (int b = 0; b < 40; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            delay.inputs[0].buffer[(size_t) i] = 3.0f * std::sin (0.01f * (float) (b * block + i));
            delay.inputs[1].buffer[(size_t) i] = -2.0f;
        }
        delay.process (block);
        for (int i = 0; i < block; ++i)
        {
            ASSERT_EQ (delay.outputs[0].buffer[(size_t) i], delay.inputs[0].buffer[(size_t) i]);
            ASSERT_EQ (delay.outputs[1].buffer[(size_t) i], delay.inputs[1].buffer[(size_t) i]);
        }
    }
}

TEST_F (TimeRiftTest, NonFiniteInputsDoNotFreezeTheDelay)
{
    rig.set ("dlyA.fb", 0.6f);
    rig.set ("dlyA.timeA", 0.05f);
    delay.prepare (48000.0, block);
    test::renderBlocks (delay, 4 * block, block, 0,
                        [&] (int, int n)
                        {
                            // Every input, the time CV included, alternates between −inf and NaN
                            // for four blocks.
                            for (int i = 0; i < n; ++i)
                                for (auto& in : delay.inputs)
                                    in.buffer[(size_t) i] = (i & 1) ? std::numeric_limits<float>::quiet_NaN()
                                                                    : -std::numeric_limits<float>::infinity();
                        });
    // Saturated garbage (tanh of -inf is -1) is a legal loud repeat: let it
    // die away, then the delay must work as before.
    const auto settle = (int) (3 * 48000);
    // After three seconds, a 5 V impulse must repeat after 2401 samples at the normal 5 tanh(1) V
    // level.
    const auto out = echo (0, 0, settle, 48000);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_NEAR (loudest (out), 0.05 * 48000 + 1, 1.0);
    EXPECT_NEAR (std::abs (out[(size_t) loudest (out)]), 5.0f * std::tanh (1.0f), 0.05f);
}

TEST_F (TimeRiftTest, EmptyBlockClearsTheLampsAndUnpreparedModuleIsHarmless)
{
    // A second module on the same parameters is processed with 0 and 64 samples before any
    // prepare; these calls only have to return.
    TimeRift fresh { rig.params, "dlyA" };
    fresh.process (0);
    fresh.process (64);
    delay.prepare (48000.0, block);
    echo (0, 0, 0, 6000);
    // After a run that lit the lamps, an empty block must set both to zero.
    delay.process (0);
    EXPECT_EQ (delay.lamps[0].load(), 0.0f);
    EXPECT_EQ (delay.lamps[1].load(), 0.0f);
}

TEST (TimeRiftDivisions, TableMatchesTheSelectorTexts)
{
    const auto& d = TimeRift::divisions();
    // Thirteen divisions; index 5 is the 1/4 entry that divA 5 selects above.
    ASSERT_EQ (d.size(), 13u);
    EXPECT_STREQ (d[0].label, "1/1");
    EXPECT_EQ (d[0].beats, 4.0);
    EXPECT_STREQ (d[5].label, "1/4");
    EXPECT_STREQ (d[11].label, "1/16T");
    // Sixteenth-note triplet: a quarter beat times 2/3, so 1/6 of a beat.
    EXPECT_DOUBLE_EQ (d[11].beats, 1.0 / 6.0);
    EXPECT_EQ (d[12].beats, 0.125);
}
