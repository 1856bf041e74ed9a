#include <modules/MemoryCore.h>
#include "ModuleFixture.h"
#include "SharedHostTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <thread>

using velunk::MemoryCore;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480; // 100 blocks to a one-bar loop at 240 bpm

// Input voltages at an absolute sample index.
struct Inputs
{
    std::function<float (int64_t)> pitch = [] (int64_t) { return 0.0f; };
    std::function<float (int64_t)> gate = [] (int64_t) { return 0.0f; };
    std::function<float (int64_t)> clock = [] (int64_t) { return 0.0f; };
};

struct Capture
{
    std::vector<float> pitch, gate, bar;
};

class MemoryCoreTest : public velunk::test::SharedHostTest
{
protected:
    MemoryCoreTest() : SharedHostTest ("loopA") {}

    void SetUp() override
    {
        SharedHostTest::SetUp();
        core = std::make_unique<MemoryCore> (host->params, moduleKey);
        core->prepare (rate, block);
    }

    // Renders whole blocks up to `samples`, feeding the inputs by absolute index.
    void render (int64_t samples, const Inputs& in = {}, Capture* out = nullptr, int blockSize = block)
    {
        for (int64_t done = 0; done < samples;)
        {
            const int n = (int) std::min<int64_t> (blockSize, samples - done);
            for (int i = 0; i < n; ++i)
            {
                core->inputs[0].buffer[(size_t) i] = in.pitch (now + i);
                core->inputs[1].buffer[(size_t) i] = in.gate (now + i);
                core->inputs[2].buffer[(size_t) i] = in.clock (now + i);
            }
            core->process (n);
            if (out != nullptr)
                for (int i = 0; i < n; ++i)
                {
                    out->pitch.push_back (core->outputs[0].buffer[(size_t) i]);
                    out->gate.push_back (core->outputs[1].buffer[(size_t) i]);
                    out->bar.push_back (core->outputs[2].buffer[(size_t) i]);
                }
            now += n;
            done += n;
        }
    }

    // Sample indices where a pulse signal rises above 2.5 V (and where it falls).
    static std::vector<int64_t> rises (const std::vector<float>& s)
    {
        std::vector<int64_t> r;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] > 2.5f && (i == 0 || s[i - 1] <= 2.5f))
                r.push_back ((int64_t) i);
        return r;
    }
    static std::vector<int64_t> falls (const std::vector<float>& s)
    {
        std::vector<int64_t> r;
        for (size_t i = 1; i < s.size(); ++i)
            if (s[i] <= 2.5f && s[i - 1] > 2.5f)
                r.push_back ((int64_t) i);
        return r;
    }

    // A gate that is high inside any of the given [on, off) windows, with a pitch per window.
    struct Note
    {
        int64_t on, off;
        float pitch;
    };
    static Inputs notes (std::vector<Note> list)
    {
        Inputs in;
        in.gate = [list] (int64_t t)
        {
            for (auto& nt : list)
                if (t >= nt.on && t < nt.off)
                    return 10.0f;
            return 0.0f;
        };
        in.pitch = [list] (int64_t t)
        {
            float p = -5.0f; // whatever sits between notes
            for (auto& nt : list)
                if (t >= nt.on)
                    p = nt.pitch;
            return p;
        };
        return in;
    }

    std::unique_ptr<MemoryCore> core;
    int64_t now = 0;
};

} // namespace

TEST_F (MemoryCoreTest, LoopLengthFollowsBarsTempoAndHost)
{
    struct Case
    {
        int bars;
        float tempo;
        double hostBpm;
        int64_t expected;
    };
    const Case cases[] = {
        { 0, 120.0f, 0.0, 96000 }, // 1 bar at 120: two seconds
        { 0, 240.0f, 0.0, 48000 },  { 1, 240.0f, 0.0, 96000 },
        { 0, 60.0f, 1.0, 192000 },  // 1 bpm from the host counts as none
        { 0, 60.0f, 150.0, 76800 }, // the host wins over the knob
        { 0, 60.0f, 400.0, 38400 }, // and is clamped to 300
        { 0, 120.0f, 1.5, 576000 }, // just above 1 is a host tempo, clamped up to 20
    };

    for (size_t c = 0; c < std::size (cases); ++c)
    {
        SetUp();
        now = 0;
        set (".bars", (float) cases[c].bars);
        set (".tempo", cases[c].tempo);
        set (".play", 1.0f);
        core->hostBpm.store (cases[c].hostBpm);

        const int64_t expected = cases[c].expected;
        Capture out;
        render (2 * expected + 1000, {}, &out);
        const auto starts = rises (out.bar);
        ASSERT_EQ (starts.size(), 3u) << "case " << c;
        EXPECT_EQ (starts[0], 0) << "case " << c;
        EXPECT_EQ (starts[1], expected) << "case " << c;
        EXPECT_EQ (starts[2], 2 * expected) << "case " << c;
        // The loop-start pulse lasts 5 ms.
        EXPECT_EQ (falls (out.bar).front(), 240) << "case " << c;
    }
}

TEST_F (MemoryCoreTest, LongestLoopAndPhase)
{
    // 16 bars at 20 bpm is 9216000 samples; the phase tells where the playhead is.
    set (".bars", 4.0f);
    set (".tempo", 20.0f);
    set (".play", 1.0f);
    render (92160);
    EXPECT_NEAR (core->transportPhase.load(), 0.01f, 1e-6f);
}

TEST_F (MemoryCoreTest, RecordsEdgesAndPlaysThemBackInPlace)
{
    set (".bars", 0.0f);
    set (".tempo", 240.0f); // 48000-sample loop
    set (".rec", 1.0f);

    const std::vector<Note> take { { 1000, 3000, 0.5f }, { 10000, 10100, 1.25f }, { 20000, 30000, -0.3f } };
    Capture recorded;
    render (48000, notes (take), &recorded);

    // While recording with the gate high, the inputs pass straight through.
    EXPECT_EQ (recorded.gate[1000], 10.0f);
    EXPECT_EQ (recorded.pitch[1500], 0.5f);
    EXPECT_EQ (recorded.gate[5000], 0.0f);

    const auto ev = core->takeSnapshot();
    ASSERT_EQ (ev.size(), 6u);
    const int32_t expectedPos[] = { 1000, 3000, 10000, 10100, 20000, 30000 };
    const float expectedPitch[] = { 0.5f, 0.5f, 1.25f, 1.25f, -0.3f, -0.3f };
    for (size_t i = 0; i < ev.size(); ++i)
    {
        EXPECT_EQ (ev[i].pos, expectedPos[i]) << i;
        EXPECT_EQ (ev[i].pitch, expectedPitch[i]) << i;
        EXPECT_EQ (ev[i].gate, i % 2 == 0) << i;
    }
    EXPECT_EQ (core->noteCount.load(), 3);
    EXPECT_TRUE (core->recording.load());

    // Play the next two loops with the gate input silent.
    set (".rec", 0.0f);
    set (".play", 1.0f);
    Capture played;
    render (96000, {}, &played);
    EXPECT_FALSE (core->recording.load());

    // The 100-sample note is stretched to the 5 ms minimum gate.
    const std::vector<int64_t> on { 1000, 10000, 20000, 49000, 58000, 68000 };
    const std::vector<int64_t> off { 3000, 10240, 30000, 51000, 58240, 78000 };
    EXPECT_EQ (rises (played.gate), on);
    EXPECT_EQ (falls (played.gate), off);
    EXPECT_EQ (played.pitch[1500], 0.5f);
    EXPECT_EQ (played.pitch[9999], 0.5f); // holds after the gate-off
    EXPECT_EQ (played.pitch[10050], 1.25f);
    EXPECT_EQ (played.pitch[25000], -0.3f);
    EXPECT_EQ (played.pitch[40000], -0.3f);
    EXPECT_EQ (rises (played.bar), (std::vector<int64_t> { 0, 48000 }));
}

TEST_F (MemoryCoreTest, QuantisationMovesEdgesToTheNearestGridPoint)
{
    // 1 bar at 120 bpm: 96000 samples; edges at 11999, 12000, 84000 and 90000.
    struct Case
    {
        int quant;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        { 0, { 11999, 12000, 84000, 90000 } },
        { 1, { 0, 24000, 0, 0 } },         // 24000-sample quarters; the loop end wraps to 0
        { 2, { 12000, 12000, 84000, 0 } }, // eighths
        { 3, { 12000, 12000, 84000, 90000 } },
        { 4, { 12000, 12000, 84000, 90000 } },
    };
    for (const auto& c : cases)
    {
        SetUp();
        now = 0;
        set (".bars", 0.0f);
        set (".tempo", 120.0f);
        set (".quant", (float) c.quant);
        set (".rec", 1.0f);
        render (96000, notes ({ { 11999, 12000, 1.0f }, { 84000, 90000, 2.0f } }));

        const auto ev = core->takeSnapshot();
        std::vector<int32_t> positions;
        for (auto& e : ev)
            positions.push_back (e.pos);
        EXPECT_EQ (positions, c.expected) << "quant " << c.quant;
    }
}

TEST_F (MemoryCoreTest, OverdubKeepsTheTakeAndANewTakeEmptiesIt)
{
    set (".bars", 0.0f);
    set (".tempo", 240.0f);
    set (".rec", 1.0f);
    render (48000, notes ({ { 1000, 2000, 1.0f } }));
    ASSERT_EQ (core->takeSnapshot().size(), 2u);

    // Overdub: a second pass adds its edges to the first.
    set (".rec", 0.0f);
    render (block);
    set (".overdub", 1.0f);
    set (".rec", 1.0f);
    const int64_t start = now;
    render (48000 - block, notes ({ { start + 5000, start + 6000, 2.0f } }));
    EXPECT_EQ (core->takeSnapshot().size(), 4u);
    EXPECT_EQ (core->noteCount.load(), 2);

    // Without overdub, switching rec on starts from an empty take in that very block.
    set (".rec", 0.0f);
    set (".overdub", 0.0f);
    render (block);
    EXPECT_EQ (core->noteCount.load(), 2);
    set (".rec", 1.0f);
    render (block);
    EXPECT_TRUE (core->takeSnapshot().empty());
    EXPECT_EQ (core->noteCount.load(), 0);
}

TEST_F (MemoryCoreTest, SameSpotEventsPlayInRecordedOrder)
{
    set (".bars", 0.0f);
    set (".tempo", 240.0f);
    set (".play", 1.0f);
    // Recorded order, not position order: at 500 the gate-on comes before its gate-off,
    // so only the 5 ms minimum sounds; at 3000 the off comes first and the note stays on.
    core->decode ("1000:1.0:1,500:2.0:1,500:2.5:0,2000:0:0,3000:3.0:0,3000:3.5:1,4000:0:0,");
    Capture out;
    render (5000, {}, &out);
    EXPECT_EQ (rises (out.gate), (std::vector<int64_t> { 500, 1000, 3000 }));
    EXPECT_EQ (falls (out.gate), (std::vector<int64_t> { 740, 2000, 4000 }));
    EXPECT_EQ (out.pitch[600], 2.0f);
    EXPECT_EQ (out.pitch[1500], 1.0f);
    EXPECT_EQ (out.pitch[3500], 3.5f);
}

// The plain form of playback: every sample scans the whole take in recorded order.
// The module keeps a position-sorted index instead; both must sound the same.
struct ScanningCore
{
    std::vector<MemoryCore::Ev> events;
    int32_t position = 0, gatePulse = 0, barPulse = 0, pulseLength = 240;
    bool lastGate = false, lastClock = false, playGate = false;
    float heldPitch = 0.0f;

    void sample (float pitchIn, float gateIn, float clkIn, int32_t loopLength, bool rec, float& pitchOut,
                 float& gateOut, float& barOut)
    {
        const bool c = clkIn > 2.5f;
        if (c && ! lastClock)
            position = 0;
        lastClock = c;
        if (position == 0)
            barPulse = pulseLength;
        const bool g = gateIn > 2.5f;
        if (rec && g != lastGate && events.size() < 4096)
            events.push_back ({ position, pitchIn, g });
        lastGate = g;
        for (const auto& e : events)
            if (e.pos == position)
            {
                if (e.gate)
                {
                    heldPitch = e.pitch;
                    playGate = true;
                    gatePulse = pulseLength;
                }
                else
                    playGate = false;
            }
        pitchOut = (rec && g) ? pitchIn : heldPitch;
        gateOut = (rec && g) || gatePulse >= 1 || playGate ? 10.0f : 0.0f;
        barOut = barPulse >= 1 ? 10.0f : 0.0f;
        if (gatePulse > 0)
            --gatePulse;
        if (barPulse > 0)
            --barPulse;
        if (++position >= loopLength)
            position = 0;
    }
};

TEST_F (MemoryCoreTest, IndexedPlaybackMatchesAFullScan)
{
    juce::Random rng (1234);
    ScanningCore reference;
    juce::String text;
    for (int i = 0; i < 600; ++i)
    {
        // Clustered positions, so several events often share one sample.
        const int pos = rng.nextInt (48000) / 7 * 7;
        const float pitch = (float) rng.nextInt (200) * 0.01f;
        const bool gate = rng.nextBool();
        text << pos << ":" << juce::String (pitch, 4) << ":" << (gate ? 1 : 0) << ",";
    }
    core->decode (text);
    reference.events = core->takeSnapshot();
    ASSERT_EQ (reference.events.size(), 600u);
    set (".tempo", 240.0f);
    set (".play", 1.0f);
    set (".overdub", 1.0f);

    int64_t t = 0;
    for (int round = 0; round < 1200; ++round)
    {
        // Loops of 1 and 2 bars, switched under the playhead; recording now and then.
        const int bars = (round / 150) % 2;
        const bool rec = (round / 40) % 3 == 1;
        set (".bars", (float) bars);
        set (".rec", rec ? 1.0f : 0.0f);
        const int32_t loopLength = bars == 0 ? 48000 : 96000;

        const int n = 1 + rng.nextInt (block);
        for (int i = 0; i < n; ++i, ++t)
        {
            core->inputs[0].buffer[(size_t) i] = (float) (t % 300) * 0.01f;
            core->inputs[1].buffer[(size_t) i] = (t / 97) % 5 == 0 ? 10.0f : 0.0f;
            core->inputs[2].buffer[(size_t) i] = rng.nextInt (30000) == 0 ? 10.0f : 0.0f;
        }
        core->process (n);
        for (int i = 0; i < n; ++i)
        {
            float p, g, b;
            reference.sample (core->inputs[0].buffer[(size_t) i], core->inputs[1].buffer[(size_t) i],
                              core->inputs[2].buffer[(size_t) i], loopLength, rec, p, g, b);
            ASSERT_EQ (core->outputs[0].buffer[(size_t) i], p) << "round " << round << " sample " << i;
            ASSERT_EQ (core->outputs[1].buffer[(size_t) i], g) << "round " << round << " sample " << i;
            ASSERT_EQ (core->outputs[2].buffer[(size_t) i], b) << "round " << round << " sample " << i;
        }
    }
    EXPECT_GT (core->takeSnapshot().size(), 600u); // the overdubs went in
    EXPECT_EQ (core->encode().length() > 0, true);
}

TEST_F (MemoryCoreTest, ClearOrLoadWhileANoteSoundsDropsTheGate)
{
    set (".bars", 0.0f);
    set (".tempo", 240.0f);
    set (".play", 1.0f);
    core->decode ("0:1.0:1,40000:1.0:0,");
    render (10 * block);
    EXPECT_EQ (core->outputs[1].buffer.back(), 10.0f);

    core->clearTake();
    EXPECT_EQ (core->noteCount.load(), 0);
    Capture out;
    render (block, {}, &out);
    for (float g : out.gate)
        ASSERT_EQ (g, 0.0f);
    EXPECT_EQ (out.pitch.back(), 1.0f); // the pitch holds

    // A note that starts again from a loaded take plays normally.
    core->decode ("0:1.0:1,40000:1.0:0,");
    render (48000 - 11 * block);
    Capture next;
    render (block, {}, &next);
    EXPECT_EQ (next.gate.front(), 10.0f);

    core->decode ("100:2.0:1,");
    render (block, {}, &out);
    EXPECT_EQ (core->outputs[1].buffer.front(), 0.0f);
}

TEST_F (MemoryCoreTest, ClockResetsThePlayheadAndBarPulses)
{
    set (".bars", 0.0f);
    set (".tempo", 240.0f);
    set (".play", 1.0f);
    core->decode ("5000:1.0:1,5100:1.0:0,");

    Inputs in;
    in.clock = [] (int64_t t) { return (t >= 3000 && t < 3010) || (t >= 20000 && t < 20010) ? 10.0f : 0.0f; };
    Capture out;
    render (30000, in, &out);
    EXPECT_EQ (rises (out.bar), (std::vector<int64_t> { 0, 3000, 20000 }));
    EXPECT_EQ (rises (out.gate), (std::vector<int64_t> { 8000, 25000 }));

    // Stopped at the loop start, the bar pulse restarts at every sample.
    SetUp();
    Capture idle;
    render (2000, {}, &idle);
    for (float b : idle.bar)
        ASSERT_EQ (b, 10.0f);
    EXPECT_EQ (core->transportPhase.load(), 0.0f);
}

TEST_F (MemoryCoreTest, ShrinkingLoopWrapsThePlayheadAndPhaseStaysInRange)
{
    set (".bars", 2.0f); // 4 bars
    set (".tempo", 240.0f);
    set (".play", 1.0f);
    render (100 * block); // 48000 samples in, past the end of a 1-bar loop
    EXPECT_NEAR (core->transportPhase.load(), 0.25f, 1e-6f);

    // Stopped past the new end: the phase shows the end, not beyond it.
    set (".play", 0.0f);
    set (".bars", 0.0f);
    render (block + 20 * block);
    EXPECT_LE (core->transportPhase.load(), 1.0f);
    EXPECT_GE (core->transportPhase.load(), 0.0f);

    // Running again, it wraps at once and the loop restarts with a bar pulse.
    set (".play", 1.0f);
    Capture out;
    render (48000 + block, {}, &out);
    EXPECT_EQ (rises (out.bar), (std::vector<int64_t> { 1, 48001 }));
    EXPECT_LE (core->transportPhase.load(), 1.0f);
}

TEST_F (MemoryCoreTest, TextFormatAndRoundTrip)
{
    EXPECT_EQ (core->encode(), juce::String());

    core->decode ("0:0.5:1,11025:0.5:0,");
    EXPECT_EQ (core->encode(), "0:0.5000:1,11025:0.5000:0,");
    EXPECT_EQ (core->noteCount.load(), 1);

    // A recorded take survives encode -> decode exactly to four decimals.
    set (".bars", 0.0f);
    set (".tempo", 240.0f);
    set (".rec", 1.0f);
    set (".overdub", 1.0f);
    render (48000, notes ({ { 700, 900, -1.23456f }, { 30000, 30001, 7.0f } }));
    const auto text = core->encode();
    EXPECT_EQ (text, "0:0.5000:1,11025:0.5000:0,700:-1.2346:1,900:-1.2346:0,30000:7.0000:1,30001:7.0000:0,");

    MemoryCore other (host->params, "loopB");
    other.decode (text);
    EXPECT_EQ (other.encode(), text);
    EXPECT_EQ (other.noteCount.load(), 3);

    core->decode ({});
    EXPECT_TRUE (core->takeSnapshot().empty());
    EXPECT_EQ (core->noteCount.load(), 0);
}

TEST_F (MemoryCoreTest, DecodeSkipsMalformedPiecesAndNeverFails)
{
    struct Case
    {
        const char* text;
        std::vector<std::tuple<int32_t, float, bool>> expected;
    };
    const Case cases[] = {
        { "5:1.0:1,garbage,7:2", { { 5, 1.0f, true } } },
        { "", {} },
        { ",,,:,::,", { { 0, 0.0f, false } } }, // "::" is three empty fields
        { "1:nan:1,2:inf:1,3:-inf:0,4:1e999:1,5:2.5:1", { { 5, 2.5f, true } } },
        { "1:2:3:4,1:2", {} },
        { " 12 : 0.25xyz : 7 ,", { { 12, 0.25f, true } } }, // numbers read as far as they go
        { "abc:def:ghi,", { { 0, 0.0f, false } } },
        { "-40:-0.5:0,", { { -40, -0.5f, false } } },
        { "4294967297:1:1,", { { 1, 1.0f, true } } }, // wraps like the framework's reader
        { "-2147483648:1:1,", { { std::numeric_limits<int32_t>::min(), 1.0f, true } } },
        { "1:1e9999999999:1,2:3e-77777777777:1,3:1e0004:0", { { 3, 1.0e4f, false } } }, // exponents too long to read
        { "\xc3\xa9:\xf0\x9f\x8e\xb5:\xe2\x82\xac,", { { 0, 0.0f, false } } },
    };
    for (const auto& c : cases)
    {
        core->decode (juce::String::fromUTF8 (c.text));
        const auto ev = core->takeSnapshot();
        ASSERT_EQ (ev.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < ev.size(); ++i)
        {
            EXPECT_EQ (ev[i].pos, std::get<0> (c.expected[i])) << c.text;
            EXPECT_EQ (ev[i].pitch, std::get<1> (c.expected[i])) << c.text;
            EXPECT_EQ (ev[i].gate, std::get<2> (c.expected[i])) << c.text;
        }
    }
}

TEST_F (MemoryCoreTest, HugeTakesAreCappedAndStillPlay)
{
    // A million events: only the first 65536 are kept, and it must not take long.
    std::string text;
    text.reserve (20'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        text += std::to_string (i % 48000) + ":" + std::to_string ((i % 100) * 0.01) + ":" + (i % 2 ? "0" : "1") + ",";
    core->decode (juce::String (text));
    EXPECT_EQ (core->takeSnapshot().size(), MemoryCore::maxDecodedEvents);
    EXPECT_EQ (core->noteCount.load(), (int) MemoryCore::maxDecodedEvents / 2);

    // It plays, with finite outputs, and recording adds nothing to a full take.
    set (".bars", 0.0f);
    set (".tempo", 240.0f);
    set (".play", 1.0f);
    set (".rec", 1.0f);
    set (".overdub", 1.0f);
    Capture out;
    render (48000, notes ({ { 100, 200, 1.0f } }), &out);
    for (size_t i = 0; i < out.pitch.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.pitch[i])) << i;
    EXPECT_EQ (core->takeSnapshot().size(), MemoryCore::maxDecodedEvents);

    // More than 4096 loaded events are all kept; recording then adds nothing.
    SetUp();
    juce::String five;
    for (int i = 0; i < 5000; ++i)
        five << i << ":1.0:" << (i % 2) << ",";
    core->decode (five);
    EXPECT_EQ (core->takeSnapshot().size(), 5000u);
    set (".rec", 1.0f);
    set (".overdub", 1.0f);
    render (4800, notes ({ { 100, 200, 1.0f } }));
    EXPECT_EQ (core->takeSnapshot().size(), 5000u);

    // After emptying, recording stops at 4096 edges.
    core->clearTake();
    Inputs fast;
    fast.gate = [] (int64_t t) { return (t / 3) % 2 ? 10.0f : 0.0f; };
    render (20000, fast);
    EXPECT_EQ (core->takeSnapshot().size(), MemoryCore::maxRecordedEvents);
}

TEST_F (MemoryCoreTest, NonFiniteInputsNeverReachTheTake)
{
    set (".bars", 0.0f);
    set (".tempo", 240.0f);
    set (".rec", 1.0f);
    set (".play", 1.0f);
    Inputs in = notes ({ { 100, 200, 0.0f } });
    in.pitch = [] (int64_t) { return std::numeric_limits<float>::quiet_NaN(); };
    render (48000, in);
    set (".rec", 0.0f);
    Capture out;
    render (48000, {}, &out);
    EXPECT_EQ (core->encode(), "100:0.0000:1,200:0.0000:0,");
    for (float p : out.pitch)
        ASSERT_TRUE (std::isfinite (p));
}

TEST_F (MemoryCoreTest, TakeSurvivesConcurrentStateTraffic)
{
    // The message thread encodes, decodes and clears while the audio thread records and plays.
    set (".bars", 0.0f);
    set (".tempo", 300.0f);
    set (".rec", 1.0f);
    set (".overdub", 1.0f);
    set (".play", 1.0f);
    std::atomic<bool> stop { false };
    std::thread other (
        [&]
        {
            int i = 0;
            while (! stop.load())
            {
                const auto text = core->encode();
                if (++i % 3 == 0)
                    core->decode (text);
                if (i % 7 == 0)
                    core->clearTake();
            }
        });
    Inputs fast;
    fast.gate = [] (int64_t t) { return (t / 50) % 2 ? 10.0f : 0.0f; };
    fast.pitch = [] (int64_t t) { return (float) (t % 100) * 0.01f; };
    Capture out;
    render (200000, fast, &out);
    stop.store (true);
    other.join();
    for (float g : out.gate)
        ASSERT_TRUE (g == 0.0f || g == 10.0f);
    EXPECT_LE (core->takeSnapshot().size(), MemoryCore::maxRecordedEvents);
}

TEST_F (MemoryCoreTest, EmptyAndUnpreparedBlocksAreSafe)
{
    MemoryCore fresh (host->params, "loopC");
    fresh.process (512); // no buffers yet
    fresh.decode ("0:1:1,");
    fresh.process (0);
    EXPECT_EQ (fresh.encode(), "0:1.0000:1,");
    core->process (0);
    EXPECT_EQ (core->transportPhase.load(), 0.0f);
}
