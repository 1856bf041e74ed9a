/*
 * Tests the IrisGate module through a ModuleRig on the "lpgA" key, with the Lpg helper standing
 * for one channel. Lpg writes that channel's mode and level to the host and then prepares the rig
 * in blocks of 480. Each render call fills the channel's audio input and cv input sample by sample
 * from callables indexed by absolute sample, so tests describe signals as functions of time.
 * Outputs are checked against closed forms: the 6·tanh(x/6) soft clip, the cutoff law 18·2^(9.3
 * b), the combo gain b^1.6, and identical samples whatever the block length.
 */
#include "ModuleFixture.h"

#include <modules/IrisGate.h>

#include <gtest/gtest.h>

namespace
{
using Rig = velunk::test::ModuleRig<velunk::IrisGate>;
using velunk::test::goertzel;
using velunk::test::peak;

// The values written to the ".mode" parameter.
enum Mode
{
    gate = 0,
    combo = 1,
    filter = 2
};

struct Lpg
{
    // Channel is 1-based: channel 1 reads audio from input 0 and cv from input 4.
    Lpg (int mode, float level = 0.0f, double rate = 48000.0, int channel = 1)
        : rig ("lpgA"),
          ch (channel),
          sampleRate (rate)
    {
        rig.host.set ("lpgA" + juce::String (ch) + ".mode", (float) mode);
        rig.host.set ("lpgA" + juce::String (ch) + ".level", level);
        rig.prepare (rate, 480);
    }

    // Renders with the audio input given per sample and the cv per sample.
    template <typename Audio, typename Cv>
    std::vector<float> render (int samples, Audio&& audio, Cv&& cv)
    {
        // The rig calls this with each block's absolute start and length, so audio(start + i)
        // stays continuous across block boundaries.
        return rig.render (ch - 1, samples,
                           [&] (int start, int n)
                           {
                               auto& in = rig.in (ch - 1);
                               // The cv inputs sit four ports after the audio inputs; channel 3's
                               // cv, for example, is port 6.
                               auto& c = rig.in (ch + 3);
                               for (int i = 0; i < n; ++i)
                               {
                                   in[(size_t) i] = audio (start + i);
                                   c[(size_t) i] = cv (start + i);
                               }
                           });
    }

    template <typename Audio>
    std::vector<float> render (int samples, Audio&& audio, float cvVolts = 0.0f)
    {
        // A steady cv for the whole render, e.g. 10 V to hold the gate open.
        return render (samples, audio, [cvVolts] (int) { return cvVolts; });
    }

    auto sine (double hz, float volts) const
    {
        // The rate is captured by value, so the callable outlives no reference; 1000 Hz at 48000
        // gives 48 samples per cycle.
        return [hz, volts, sr = sampleRate] (int i)
        { return volts * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sr); };
    }

    Rig rig;
    int ch;
    double sampleRate;
};

TEST (IrisGate, ClosedGateSilencesGateAndComboWhileFilterKeepsAnEighteenHertzLowPass)
{
    for (int mode : { gate, combo })
    {
        Lpg l (mode);
        const auto out = l.render (9600, l.sine (1000.0, 5.0f));
        EXPECT_EQ (peak (out), 0.0f) << mode;
    }

    Lpg high (filter);
    const auto treble = high.render (9600, high.sine (1000.0, 5.0f));
    EXPECT_LT (peak (treble, 4800), 0.002f);

    Lpg dc (filter);
    const auto bass = dc.render (9600, [] (int) { return 0.5f; });
    // DC passes the low-pass whole and only the soft clip bends it: 6·tanh(0.5/6) ≈ 0.4986.
    EXPECT_NEAR (bass.back(), 6.0f * std::tanh (0.5f / 6.0f), 1e-4f);
}

// The fast stage lights with 1.5 ms; the cell as a whole opens within a few
// milliseconds but closes over hundreds, slowing down as it darkens.
TEST (IrisGate, VactrolOpensFastAndClosesSlowly)
{
    Lpg l (gate, 0.0f, 48000.0);
    auto& ch = l.rig.module->channels[0];
    const auto one = [] (int) { return 1.0f; };

    // 72 samples at 48 kHz is one time constant of the fast stage, so it should reach 1 − e^−1 ≈
    // 0.632.
    l.render (72, one, 10.0f); // 1.5 ms
    EXPECT_NEAR (ch.fast, 1.0f - std::exp (-1.0f), 0.01f);

    const auto opening = l.render (2400, one, 10.0f);
    // Gate mode with 1 V in reads b² (nearly: the soft clip barely bends it).
    auto timeTo = [] (const std::vector<float>& x, auto reached)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (reached (x[i]))
                return (double) i / 48.0;
        return 1.0e9;
    };
    // The output reads b², so 0.81 stands for b = 0.9; the 72 samples already rendered are added
    // to the measured time.
    EXPECT_LT (72.0 / 48.0 + timeTo (opening, [] (float y) { return y >= 0.81f * 0.999f; }), 10.0); // b ≥ 0.9

    // Brings the total to 72 + 2400 + 21528 = 24000 samples, half a second fully lit, before
    // closing.
    l.render (24000 - 2472, one, 10.0f);
    ASSERT_GT (ch.fast, 0.999f);

    // Closing: the time for the fast stage to halve grows as it darkens.
    std::vector<float> fastTrace;
    // One sample per call so the fast stage can be read after every sample, with audio held at 1
    // and cv at 0; the loop spans 200 ms.
    for (int i = 0; i < 9600; ++i)
    {
        l.rig.in (0)[0] = 1.0f;
        l.rig.in (4)[0] = 0.0f;
        l.rig.module->process (1);
        fastTrace.push_back (ch.fast);
    }
    const double toHalf = timeTo (fastTrace, [] (float f) { return f <= 0.5f; });
    const double toQuarter = timeTo (fastTrace, [] (float f) { return f <= 0.25f; });
    const double toEighth = timeTo (fastTrace, [] (float f) { return f <= 0.125f; });
    EXPECT_NEAR (toHalf, 20.9, 1.0);
    // Each halving must take at least 1.4 times the one before, which shows the decay slowing as
    // the cell darkens.
    EXPECT_GT (toQuarter - toHalf, 1.4 * toHalf);
    EXPECT_GT (toEighth - toQuarter, 1.4 * (toQuarter - toHalf));

    const auto closing = l.render (24000, one, 0.0f);
    // b ≤ 0.1 (b² ≤ 0.01) only after about 0.3 s from the drop.
    EXPECT_NEAR (200.0 + timeTo (closing, [] (float y) { return y <= 0.01f; }), 300.5, 3.0);
}

// The target is cv / 10 plus the level knob's tenth, clamped to 0..1.
TEST (IrisGate, ControlBeyondTheRangeIsClamped)
{
    struct Case
    {
        float level, volts, sameAsVolts;
    };
    // Each pair must render identically: level 4 with 8 V gives 0.4 + 0.8 = 1.2, clamped to 1, the
    // same as 6 V; level 3 with −9 V gives −0.6, clamped to 0, the same as −3 V.
    for (const auto c : { Case { 0.0f, 20.0f, 10.0f }, Case { 4.0f, 8.0f, 6.0f }, Case { 0.0f, -5.0f, 0.0f },
                          Case { 3.0f, -9.0f, -3.0f } })
    {
        Lpg a (combo, c.level);
        Lpg b (combo, c.level);
        EXPECT_EQ (a.render (4800, a.sine (300.0, 4.0f), c.volts), b.render (4800, b.sine (300.0, 4.0f), c.sameAsVolts))
            << c.level << " " << c.volts;
    }
}

TEST (IrisGate, FullyOpenGatePassesFiveVoltsThroughTheSoftClip)
{
    Lpg l (gate, 10.0f);
    const auto out = l.render (48000, l.sine (200.0, 5.0f));
    // Level 10 alone opens the gate fully, so a 5 V peak comes out as 6·tanh(5/6).
    EXPECT_NEAR (peak (out, 24000), 6.0f * std::tanh (5.0f / 6.0f), 0.002f); // ≈ 4.09 V
    EXPECT_NEAR (l.rig.module->lamps[0].load(), 1.0f, 1e-5f);
}

struct CutoffCase
{
    double rate;
    float level;
    double cutoff; // 18 × 2^(9.3 b), at most 0.45 × the rate
};

class IrisGateCutoff : public ::testing::TestWithParam<CutoffCase>
{
};

// Two one-pole stages, 3 dB each at the cutoff: half the amplitude there.
TEST_P (IrisGateCutoff, FilterHalvesTheAmplitudeAtTheOpeningsCutoff)
{
    const auto c = GetParam();
    Lpg l (filter, c.level, c.rate);
    // Two seconds to settle, then one second measured from that point.
    const int settle = (int) c.rate * 2, measure = (int) c.rate;
    const auto out = l.render (settle + measure, l.sine (c.cutoff, 0.1f));
    // Each one-pole stage gives 1/√2 at its cutoff, so two in series give 0.5 of the 0.1 V input.
    EXPECT_NEAR (goertzel (out, c.cutoff, c.rate, (size_t) settle) / 0.1, 0.5, 0.01);

    // Steady voltage passes whole.
    Lpg pass (filter, c.level, c.rate);
    const auto steady = pass.render (settle, [] (int) { return 0.1f; });
    EXPECT_NEAR (steady.back(), 0.1f, 1e-4f);
}

// Level 5 gives b = 0.5, hence 2^4.65; at 22050 Hz, 18·2^9.3 ≈ 11347 Hz exceeds 0.45·22050 =
// 9922.5, so the cap applies.
INSTANTIATE_TEST_SUITE_P (Openings, IrisGateCutoff,
                          ::testing::Values (CutoffCase { 48000.0, 10.0f, 18.0 * std::pow (2.0, 9.3) },
                                             CutoffCase { 48000.0, 5.0f, 18.0 * std::pow (2.0, 4.65) },
                                             CutoffCase { 48000.0, 0.0f, 18.0 },
                                             CutoffCase { 22050.0, 10.0f, 0.45 * 22050.0 }));

TEST (IrisGate, ComboScalesTheFilterByTheOpeningToThe1Point6)
{
    Lpg f (filter, 5.0f);
    Lpg c (combo, 5.0f);
    const auto filtered = f.render (48000, f.sine (100.0, 0.1f));
    const auto combined = c.render (48000, c.sine (100.0, 0.1f));
    const double ratio = goertzel (combined, 100.0, 48000.0, 24000) / goertzel (filtered, 100.0, 48000.0, 24000);
    // Level 5 is b = 0.5, so combo should be 0.5^1.6 ≈ 0.330 of the filter alone.
    EXPECT_NEAR (ratio, std::pow (0.5, 1.6), 0.002);
}

TEST (IrisGate, ChannelsAreIndependentAndPrepareClosesEveryGate)
{
    Rig rig ("lpgA");
    for (int ch = 1; ch <= 4; ++ch)
        rig.host.set ("lpgA" + juce::String (ch) + ".mode", (float) gate);
    rig.prepare (48000.0, 480);

    for (int block = 0; block < 20; ++block)
    {
        for (int port = 0; port < 4; ++port)
            rig.fillInput (port, 1.0f);
        rig.fillInput (4 + 2, 10.0f); // only cv3
        rig.module->process (480);
    }
    EXPECT_EQ (peak (rig.out (0)), 0.0f);
    EXPECT_GT (peak (rig.out (2)), 0.9f);
    EXPECT_GT (rig.module->lamps[2].load(), 0.95f);
    EXPECT_EQ (rig.module->lamps[3].load(), 0.0f);

    // A second prepare must reset the lamp and the vactrol to closed.
    rig.prepare (48000.0, 480);
    EXPECT_EQ (rig.module->lamps[2].load(), 0.0f);
    rig.fillInput (2, 1.0f);
    rig.module->process (480);
    EXPECT_LT (peak (rig.out (2)), 0.01f); // opening again from closed

    // An empty block leaves the lamp at its closed value.
    rig.module->process (0);
    EXPECT_EQ (rig.module->lamps[2].load(), 0.0f);
}

// The vactrol and the filter go sample by sample, so where the host cuts the
// stream into blocks changes no sample, in any mode, with the opening moving.
TEST (IrisGate, AnyBlockLengthRendersTheSameSamples)
{
    const auto envelope = [] (int i)
    {
        // A 2400-sample cycle: 1200 samples of 8·e^(−t/500) volts, then 1200 of silence, so the
        // opening keeps moving.
        const int t = i % 2400;
        return t < 1200 ? 8.0f * std::exp (-(float) t / 500.0f) : 0.0f;
    };
    for (const int mode : { gate, combo, filter })
    {
        std::vector<float> whole;
        // The first size, 480, renders the reference that every other block length must match
        // exactly.
        for (const int block : { 480, 1, 7, 8, 17, 23, 129, 300 })
        {
            Lpg lpg (mode);
            const auto audio = lpg.sine (220.0, 5.0f);
            const auto out = velunk::test::renderOutputs (*lpg.rig.module, 9600, block,
                                                          [&] (int64_t start, int n)
                                                          {
                                                              for (int i = 0; i < n; ++i)
                                                              {
                                                                  lpg.rig.in (0)[(size_t) i] = audio ((int) start + i);
                                                                  lpg.rig.in (4)[(size_t) i] = envelope ((int) start
                                                                                                         + i);
                                                              }
                                                          });
            if (whole.empty())
                whole = out[0];
            else
                EXPECT_EQ (out[0], whole) << "mode " << mode << ", blocks of " << block;
        }
        // Makes sure the reference is not a trivially silent output.
        EXPECT_GT (peak (whole), 0.5f);
    }
}
} // namespace
