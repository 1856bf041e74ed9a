/*
 * Checks the ThrusterArray envelope module through a ModuleRig, where each channel has its own
 * attack, decay and mode parameters under "envA<channel>". Envelope wraps one channel: it sets
 * those parameters, prepares the rig and renders with that channel's trigger input held high over
 * a sample window. The tests pin attack and decay times to exact sample counts, the mode rules,
 * the 2.5 V gate threshold, the pulse button, channel independence and the lamps. StepModel
 * restates the rules as a plain one-sample state machine, and the module must match it bit for bit
 * for any gate pattern and block size.
 */
#include "ModuleFixture.h"

#include <modules/ThrusterArray.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using Rig = velunk::test::ModuleRig<velunk::ThrusterArray>;
using velunk::test::peak;

// Values of the mode parameter, passed as floats.
enum Mode
{
    transient = 0,
    sustained = 1,
    cyclic = 2
};

struct Envelope
{
    // Parameters are set before prepare; the rig is prepared with 256-sample blocks, which later
    // calls may replace.
    Envelope (double rate, float attack, float decay, int mode, int channel = 1) : rig ("envA"), ch (channel)
    {
        set (".attack", attack);
        set (".decay", decay);
        set (".mode", (float) mode);
        rig.prepare (rate, 256);
    }

    // Ids join the key, channel and suffix: channel 3 with ".mode" sets "envA3.mode".
    void set (const char* suffix, float value) { rig.host.set ("envA" + juce::String (ch) + suffix, value); }

    // Renders env output of the channel with its trigger high over [gateOn, gateOff).
    std::vector<float> render (int samples, int gateOn = -1, int gateOff = -1, float high = 10.0f)
    {
        // Only this channel's input is written and its output returned; with the default window of
        // −1 to −1 the trigger stays at 0 V throughout.
        return rig.render (ch - 1, samples,
                           [&] (int start, int n)
                           {
                               auto& in = rig.in (ch - 1);
                               for (int i = 0; i < n; ++i)
                                   in[(size_t) i] = (start + i >= gateOn && start + i < gateOff) ? high : 0.0f;
                           });
    }

    Rig rig;
    int ch;
};

// Exact float match; returns x.size() when the value never appears.
size_t firstIndexOf (const std::vector<float>& x, float value, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (x[i] == value)
            return i;
    return x.size();
}

struct TimeCase
{
    double rate;
    float seconds;
    // Expected length of the stage in samples.
    int samples;
};

class ThrusterArrayAttack : public ::testing::TestWithParam<TimeCase>
{
};

// Counted from the rising edge, inclusive, to the first sample at the top.
TEST_P (ThrusterArrayAttack, RisesToTenVoltsInTheAttackTime)
{
    const auto c = GetParam();
    Envelope e (c.rate, c.seconds, 1.0f, sustained);
    // Gate from sample 100 to 1 << 30, so it stays high for the whole render.
    const auto out = e.render (c.samples + 400, 100, 1 << 30);
    EXPECT_EQ (out[99], 0.0f);
    // The rising-edge sample already takes its first attack step.
    EXPECT_GT (out[100], 0.0f);
    // The top index minus the edge plus one counts the edge sample: at 48000 Hz and 10 ms each
    // step adds 1/480, so 480 steps reach 10 V.
    EXPECT_NEAR ((double) firstIndexOf (out, 10.0f) - 100 + 1, c.samples, 1.0);
    EXPECT_EQ (out.back(), 10.0f); // held while the gate is high
}

// 0.1 ms expects the same 23 samples as 0.5 ms (0.0005 × 44100 = 22.05 rounds up to 23 steps), so
// the shorter setting has no shorter effect.
INSTANTIATE_TEST_SUITE_P (Times, ThrusterArrayAttack,
                          ::testing::Values (TimeCase { 44100.0, 0.0005f, 23 }, TimeCase { 44100.0, 0.0001f, 23 },
                                             TimeCase { 48000.0, 0.01f, 480 }, TimeCase { 48000.0, 0.25f, 12000 }));

class ThrusterArrayDecay : public ::testing::TestWithParam<TimeCase>
{
};

// A one-sample trigger in Transient mode still runs the whole attack and the
// whole decay, which ends on exactly 0 V when the level falls below 0.001.
TEST_P (ThrusterArrayDecay, FallsToExactlyZeroInAboutOnePoint38DecayTimes)
{
    const auto c = GetParam();
    Envelope e (c.rate, 0.0005f, c.seconds, transient);
    // A one-sample trigger at sample 10.
    const auto out = e.render (c.samples + 2000, 10, 11);

    const auto top = firstIndexOf (out, 10.0f);
    // With the shortest attack the top must come within 40 samples.
    ASSERT_LT (top, 40u);
    const auto end = firstIndexOf (out, 0.0f, top);
    // Each decay step multiplies by exp(−5 dt / decay), so falling from 1 below 0.001 takes
    // ln(1000) × decay × rate / 5 steps: 0.1 s at 48000 Hz gives 6631.5, so 6632.
    EXPECT_NEAR ((double) (end - top), c.samples, 2.0);
    // Just before the drop the level is still near the threshold, 0.001 × 10 V = 0.01 V.
    EXPECT_GT (out[end - 1], 0.009f);
    // Nothing from the end onward rises above 0 V.
    EXPECT_EQ (peak (out, end), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Times, ThrusterArrayDecay,
                          ::testing::Values (TimeCase { 44100.0, 0.002f, 122 }, TimeCase { 44100.0, 0.0005f, 122 },
                                             TimeCase { 48000.0, 0.1f, 6632 }));

TEST (ThrusterArray, SustainedReleaseDuringAttackDecaysFromTheLevelReached)
{
    Envelope e (48000.0, 0.1f, 0.05f, sustained); // 4800-sample attack
    // The gate covers 1200 of the 4800 attack samples, so the level reaches a quarter, 2.5 V.
    const auto out = e.render (6000, 0, 1200);
    EXPECT_NEAR (peak (out), 2.5f, 0.05f);
    EXPECT_NEAR (out[1199], 2.5f, 0.05f);
    EXPECT_LT (out[1201], out[1200]); // the falling sample still finishes its attack step
    // From 2.5 V the 0.05 s decay falls below the threshold in about 2650 samples, well before
    // sample 6000.
    EXPECT_EQ (out.back(), 0.0f);
}

TEST (ThrusterArray, TransientRunsToTheTopHoweverShortTheGate)
{
    Envelope e (48000.0, 0.1f, 0.05f, transient);
    const auto out = e.render (6000, 0, 1200);
    EXPECT_EQ (peak (out), 10.0f);
    // 4800 steps starting on the edge at sample 0 reach the top on sample 4799.
    EXPECT_NEAR ((double) firstIndexOf (out, 10.0f), 4799.0, 1.0);
}

TEST (ThrusterArray, RisingEdgeDuringDecayTurnsBackUpFromWhereItIs)
{
    Envelope e (48000.0, 0.01f, 0.1f, transient);
    // Reference run with a one-sample strike at sample 0.
    const auto out = e.render (4000, 0, 1);
    // Find where the decay passes 5 V, then strike again there.
    const auto half = (size_t) std::distance (out.begin(), std::find_if (out.begin() + 500, out.end(),
                                                                         [] (float x) { return x < 5.0f; }));
    ASSERT_LT (half, out.size());

    // A second identical envelope, struck at 0 and again on the sample where the first one fell
    // below 5 V.
    Envelope again (48000.0, 0.01f, 0.1f, transient);
    const auto retrig = again.rig.render (0, 4000,
                                          [&] (int start, int n)
                                          {
                                              auto& in = again.rig.in (0);
                                              for (int i = 0; i < n; ++i)
                                                  in[(size_t) i] = (start + i == 0 || start + i == (int) half) ? 10.0f
                                                                                                               : 0.0f;
                                          });
    EXPECT_GT (retrig[half], retrig[half - 1]);
    // The new edge adds one attack step, 10/480 V, to the current level instead of restarting from
    // zero.
    EXPECT_NEAR (retrig[half] - retrig[half - 1], 10.0f / 480.0f, 1e-3f);
    EXPECT_EQ (peak (retrig, half), 10.0f);
}

TEST (ThrusterArray, CyclicModeRunsByItselfWithAZeroSampleBetweenCycles)
{
    Envelope e (48000.0, 0.01f, 0.02f, cyclic);
    // No trigger at all over 12000 samples.
    const auto out = e.render (48000 / 4);

    std::vector<size_t> zeros;
    // Index 0 is skipped; every later exact zero marks the end of a cycle.
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] == 0.0f)
            zeros.push_back (i);
    ASSERT_GE (zeros.size(), 4u);

    // 480 samples up, about 1.38 × 960 down, and the zero sample itself.
    const double expected = 480.0 + std::ceil (std::log (1000.0) * 0.02 * 48000.0 / 5.0);
    for (size_t z = 1; z < zeros.size(); ++z)
        EXPECT_NEAR ((double) (zeros[z] - zeros[z - 1]), expected, 2.0);
    EXPECT_EQ (peak (out), 10.0f);
}

class ThrusterArrayThreshold : public ::testing::TestWithParam<std::pair<float, bool>>
{
};

TEST_P (ThrusterArrayThreshold, GateIsHighOnlyAbove2Point5Volts)
{
    // The gate is high only when the trigger strictly exceeds 2.5 V, so exactly 2.5 V stays low.
    const auto [volts, high] = GetParam();
    Envelope e (48000.0, 0.001f, 0.1f, sustained);
    // Held for all 512 samples; with a 1 ms attack a high gate ends at the 10 V sustain.
    const auto out = e.render (512, 0, 1 << 30, volts);
    EXPECT_EQ (out.back(), high ? 10.0f : 0.0f) << volts;
}

INSTANTIATE_TEST_SUITE_P (Levels, ThrusterArrayThreshold,
                          ::testing::Values (std::make_pair (2.5f, false), std::make_pair (2.5001f, true),
                                             std::make_pair (-10.0f, false), std::make_pair (5.0f, true)));

TEST (ThrusterArray, PulseButtonHoldsTheGateOverTheInput)
{
    Envelope e (48000.0, 0.001f, 0.01f, sustained, 3);
    // A first render with no gate leaves the lamp dark.
    e.render (256);
    EXPECT_EQ (e.rig.module->lamps[2].load(), 0.0f);

    // Pressing the button on channel 3 acts as a high gate while its input sits at 0 V.
    e.rig.module->manualGate[2].store (true);
    auto out = e.render (1024);
    EXPECT_GT (out[0], 0.0f); // edge seen on the block's first sample
    EXPECT_EQ (out.back(), 10.0f);
    // The lamp reads the level as a fraction, 1 at 10 V.
    EXPECT_EQ (e.rig.module->lamps[2].load(), 1.0f);

    e.rig.module->manualGate[2].store (false);
    out = e.render (2048);
    EXPECT_EQ (out[0], 10.0f); // sustain hands over to the decay on the release sample
    EXPECT_LT (out[1], 10.0f);
    // A 10 ms decay ends after about 663 samples, inside the 2048 rendered.
    EXPECT_EQ (out.back(), 0.0f);
    EXPECT_EQ (e.rig.module->lamps[2].load(), 0.0f);

    // Other channels never saw it.
    EXPECT_EQ (peak (e.rig.out (0)), 0.0f);
}

TEST (ThrusterArray, ChannelsAreIndependent)
{
    // Modes set directly; channels 1 and 3 keep their default mode.
    Rig rig ("envA");
    rig.host.set ("envA2.mode", cyclic);
    rig.host.set ("envA4.mode", transient);
    rig.prepare (48000.0, 512);
    // A 10 V one-sample strike on channel 4's input only.
    rig.in (3)[0] = 10.0f;
    // One process call runs every channel over the same block.
    rig.module->process (512);

    EXPECT_EQ (peak (rig.out (0)), 0.0f); // Sustained, no gate
    EXPECT_GT (peak (rig.out (1)), 0.0f); // Cyclic starts by itself
    EXPECT_EQ (peak (rig.out (2)), 0.0f);
    EXPECT_GT (peak (rig.out (3)), 0.0f); // struck
}

// The envelope's rules one sample at a time, as a plain state machine.
struct StepModel
{
    int mode;
    // Per-sample attack increment dt / attack and per-sample decay multiplier exp(−5 dt / decay).
    float inc, k;
    int stage = 0; // idle, attack, sustain, decay
    float level = 0.0f;
    bool prevGate = false;

    // Returns the next output in volts for one trigger sample; stage and prevGate carry state
    // between calls. NaN is never above 2.5, so it reads as a low gate.
    float step (float trig)
    {
        const bool gate = trig > 2.5f;
        const bool rising = gate && ! prevGate;
        if (mode == cyclic)
        {
            // Cyclic mode never rests: an idle envelope starts attacking by itself, and a rising
            // edge during the decay climbs back up from the current level.
            if (rising || stage == 0 || stage == 1)
            {
                level += inc;
                stage = 1;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = 3;
                }
            }
            else if (stage == 3)
            {
                level *= k;
                if (level < 0.001f)
                {
                    level = 0.0f;
                    // After the zero sample, the next call starts the next attack.
                    stage = 1;
                }
            }
        }
        else
        {
            bool peakTest = false;
            // In the other modes a rising edge starts an attack step from wherever the level is,
            // even mid-decay or at the sustain top.
            if (rising)
            {
                stage = 1;
                level += inc;
                peakTest = true;
            }
            else if (stage == 3)
            {
                level *= k;
                if (level < 0.001f)
                {
                    level = 0.0f;
                    stage = 0;
                }
            }
            else if (stage == 2)
            {
                // Releasing in sustain only switches stage; the level starts dropping on the next
                // sample.
                if (! gate)
                    stage = 3;
            }
            else if (stage == 1)
            {
                level += inc;
                // A sustained envelope whose gate has fallen still takes this step, then decays; a
                // transient one keeps climbing whatever the gate does.
                if (mode == sustained && ! gate)
                    stage = 3;
                peakTest = true;
            }
            // At the top the level is clamped to 1; only a sustained envelope with its gate still
            // high holds there, and every other case moves on to the decay.
            if (peakTest && level >= 1.0f)
            {
                level = 1.0f;
                stage = (mode == sustained && gate) ? 2 : 3;
            }
        }
        // Updated last, so the next call compares against this sample's gate to detect an edge.
        prevGate = gate;
        return level * 10.0f;
    }
};

// Whatever the gate does (held through a decay, struck again in a decay or
// a sustain, a one-sample pulse, NaN at the input) and wherever the blocks
// end, the envelope gives the plain state machine's samples bit for bit.
TEST (ThrusterArray, EverySampleFollowsTheStepByStepRules)
{
    constexpr double rate = 48000.0;
    constexpr float attack = 0.003f, decay = 0.05f;
    // Gate high over these spans; a NaN sample in a low stretch.
    const std::vector<std::pair<int, int>> spans { { 100, 2000 },  { 2001, 2600 },   { 4000, 4001 },  { 4400, 4500 },
                                                   { 9000, 9001 }, { 13000, 16000 }, { 16100, 16101 } };
    auto trigAt = [&spans] (int t)
    {
        // NaN at sample 11000, inside a low stretch.
        if (t == 11000)
            return std::nanf ("");
        for (const auto& s : spans)
            if (t >= s.first && t < s.second)
                return 10.0f;
        return 0.0f;
    };

    for (const int mode : { (int) transient, (int) sustained, (int) cyclic })
    {
        // Blocks of 512, 37 and 1 put block edges at different points in every stage.
        for (const int block : { 512, 37, 1 })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", blocks of " << block);
            Envelope e (rate, attack, decay, mode);
            // Re-prepared with the block size under test, replacing the 256 from the constructor.
            e.rig.prepare (rate, block);
            const auto out = e.rig.render (0, 24000,
                                           [&] (int start, int n)
                                           {
                                               for (int i = 0; i < n; ++i)
                                                   e.rig.in (0)[(size_t) i] = trigAt (start + i);
                                           });

            // The times as the knobs hold them.
            const double dt = 1.0 / rate;
            // Times read back from the parameters, so the model uses the held values rather than
            // the requested ones.
            const double a = e.rig.host.params.getRawParameterValue ("envA1.attack")->load();
            const double d = e.rig.host.params.getRawParameterValue ("envA1.decay")->load();
            StepModel model { mode, (float) (dt / a), (float) std::exp (-5.0 * dt / d) };
            int mismatches = 0;
            for (int t = 0; t < (int) out.size(); ++t)
                mismatches += out[(size_t) t] == model.step (trigAt (t)) ? 0 : 1;
            EXPECT_EQ (mismatches, 0);
        }
    }
}

TEST (ThrusterArray, PrepareKeepsTheEnvelopeAndEmptyBlocksReportTheLevel)
{
    // Attack of 10 ms, 480 samples; after 240 samples with the gate high the level is halfway.
    Envelope e (48000.0, 0.01f, 1.0f, sustained);
    e.render (240, 0, 1 << 30);
    const float lamp = e.rig.module->lamps[0].load();
    EXPECT_NEAR (lamp, 0.5f, 0.01f);

    // Preparing again must keep the level, and an empty block must still report it on the lamp.
    e.rig.prepare (48000.0, 256);
    e.rig.module->process (0);
    EXPECT_EQ (e.rig.module->lamps[0].load(), lamp);

    const auto out = e.render (1, 0, 1 << 30);
    // With the gate still high, the next sample continues the attack and adds 10/480 V to the
    // level kept across prepare.
    EXPECT_NEAR (out[0], lamp * 10.0f + 10.0f / 480.0f, 1e-3f);
}
} // namespace
