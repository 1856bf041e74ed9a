// The plain logic of the editor's display tick: pulse sparks, meters copied
// into drawn cables, the patch title and the animated finish's colours.

#include "editor/DisplayTick.h"
#include "frame/StateKeys.h"
#include "look/PaletteGuard.h"
#include "presets/Presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace velunk;

namespace
{

// Each case runs advanceSparks on a spark list and a previous pulse count, then checks that the
// new count is stored and that the spark positions are exact and in order.
TEST (DisplayTick, PulsesStartSparksThatTravelTheCable)
{
    // Every surviving spark moves forward by this amount per call, including the ones started in
    // that same call.
    const float step = display::sparkStep;
    struct Case
    {
        const char* name;
        std::vector<float> sparks;
        int last, count;
        std::vector<float> after;
    };
    // Ten pulses start only four sparks, placed at 0, -0.02, -0.04 and -0.06 and then moved by
    // step with the rest; the six-spark cases show the cable holds no more than six. In the
    // wrapped case, a wrapping subtraction of the counts would give 1296 pulses, yet nothing
    // starts.
    const Case cases[] = {
        { "ten pulses start four, spaced behind each other, moved with the rest",
          {},
          100,
          110,
          { step, step - 0.02f, step - 0.04f, step - 0.06f } },
        { "one pulse starts one", { 0.5f }, 7, 8, { 0.5f + step, step } },
        { "a full cable starts none",
          { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f },
          0,
          3,
          { 0.1f + step, 0.2f + step, 0.3f + step, 0.4f + step, 0.5f + step, 0.6f + step } },
        { "new sparks stop at six",
          { 0.1f, 0.2f, 0.3f, 0.4f },
          0,
          9,
          { 0.1f + step, 0.2f + step, 0.3f + step, 0.4f + step, step, step - 0.02f } },
        { "sparks past the end go, the others keep their order",
          { 0.97f, 0.2f, 0.94f, 0.5f },
          4,
          4,
          { 0.2f + step, 0.94f + step, 0.5f + step } },
        { "a counter that went back starts nothing", { 0.3f }, 50, 10, { 0.3f + step } },
        { "a wrapped counter is not a burst", {}, 2147483000, -2147483000, {} },
    };

    // Each case works on copies, so the table stays unchanged; last is updated even when the
    // counter went back or wrapped.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto sparks = c.sparks;
        int last = c.last;
        display::advanceSparks (sparks, last, c.count);
        EXPECT_EQ (last, c.count);
        // The ASSERT ends the case before the loop indexes past the shorter list.
        ASSERT_EQ (sparks.size(), c.after.size());
        for (size_t i = 0; i < sparks.size(); ++i)
            EXPECT_FLOAT_EQ (sparks[i], c.after[i]) << i;
    }
}

// A single pulse starts one spark, and the loop counts calls until the list is empty; the cap of
// 100 makes a spark that never leaves fail the count instead of hanging.
TEST (DisplayTick, ASparkCrossesTheCableInFourteenTicks)
{
    std::vector<float> sparks;
    int last = 0;
    display::advanceSparks (sparks, last, 1);
    int ticks = 1;
    while (! sparks.empty() && ticks < 100)
    {
        display::advanceSparks (sparks, last, 1);
        ++ticks;
    }
    EXPECT_EQ (ticks, 14);
}

// Gives each test a PatchGraph whose per-slot meter arrays setMeter fills, and a helper that
// builds the drawn cable that copyMeters writes into.
struct DisplayTickMeters : ::testing::Test
{
    std::unique_ptr<PatchGraph> graph = std::make_unique<PatchGraph>();

    // The wave is filled as a ramp, wave0 plus 0.01 per point, so every point differs and point 63
    // holds wave0 + 0.63.
    void setMeter (int slot, float peak, float wiggle, float wave0, int pulses)
    {
        graph->peak[slot] = peak;
        graph->wiggle[slot] = wiggle;
        for (int k = 0; k < PatchGraph::wavePoints; ++k)
            graph->wave[slot][k] = wave0 + 0.01f * (float) k;
        graph->trigCount[slot] = pulses;
    }

    // Only index, audio and pulse are set; the other fields keep their defaults, which the
    // control-cable test expects to stay zero.
    static CableOverlay::DrawnCable drawn (int index, bool audio, bool pulse)
    {
        CableOverlay::DrawnCable d;
        d.index = index;
        d.audio = audio;
        d.pulse = pulse;
        return d;
    }
};

// copyMeters returns true when it changed what the cable draws, and false when the copied values
// equal what the cable already held.
TEST_F (DisplayTickMeters, AudioCablesTakePeakWiggleAndWave)
{
    setMeter (3, 2.5f, 0.4f, -1.0f, 0);
    auto d = drawn (3, true, false);
    EXPECT_TRUE (display::copyMeters (*graph, d));
    EXPECT_FLOAT_EQ (d.peak, 2.5f);
    EXPECT_FLOAT_EQ (d.wiggle, 0.4f);
    EXPECT_FLOAT_EQ (d.wave[0], -1.0f);
    EXPECT_FLOAT_EQ (d.wave[63], -1.0f + 0.63f);

    // The same meters again: nothing to redraw.
    EXPECT_FALSE (display::copyMeters (*graph, d));

    // One waveform point moved: redraw.
    graph->wave[3][40] = 7.0f;
    EXPECT_TRUE (display::copyMeters (*graph, d));
    EXPECT_FLOAT_EQ (d.wave[40], 7.0f);

    // A broken meter does not keep the display busy.
    graph->peak[3] = std::nanf ("");
    EXPECT_TRUE (display::copyMeters (*graph, d));
    EXPECT_FALSE (display::copyMeters (*graph, d));
}

// A cable that is neither audio nor pulse takes only the peak: wiggle and wave stay zero, and the
// trigger count of 12 starts no sparks and is not recorded.
TEST_F (DisplayTickMeters, ControlCablesTakeThePeakOnly)
{
    setMeter (0, 4.0f, 0.9f, 1.0f, 12);
    auto d = drawn (0, false, false);
    EXPECT_TRUE (display::copyMeters (*graph, d));
    EXPECT_FLOAT_EQ (d.peak, 4.0f);
    EXPECT_EQ (d.wiggle, 0.0f);
    EXPECT_EQ (d.wave[5], 0.0f);
    EXPECT_TRUE (d.sparks.empty());
    EXPECT_EQ (d.lastPulseCount, 0);
}

// Going from lastPulseCount 10 to a trigger count of 20 means ten pulses, which start four sparks
// as advanceSparks does, and the new count is stored.
TEST_F (DisplayTickMeters, PulseCablesStartSparksFromTheCount)
{
    setMeter (5, 10.0f, 0.0f, 0.0f, 20);
    auto d = drawn (5, false, true);
    d.lastPulseCount = 10;
    EXPECT_TRUE (display::copyMeters (*graph, d));
    EXPECT_FLOAT_EQ (d.peak, 10.0f);
    EXPECT_EQ (d.lastPulseCount, 20);
    ASSERT_EQ (d.sparks.size(), 4u);
    EXPECT_FLOAT_EQ (d.sparks[3], display::sparkStep - 0.06f);

    // No new pulse: the sparks still move, so the cable is redrawn until they are gone.
    int ticks = 0;
    // copyMeters keeps returning true while sparks remain, even though the meters no longer
    // change; the cap of 100 keeps a stuck spark from hanging the test.
    while (display::copyMeters (*graph, d) && ticks < 100)
        ++ticks;
    EXPECT_TRUE (d.sparks.empty());
    EXPECT_EQ (ticks, 14);
}

// Indices at or past meteredCables, and negative ones, are rejected: copyMeters returns false and
// leaves the drawn peak as it was.
TEST_F (DisplayTickMeters, CablesBeyondTheMeteredOnesAreLeftAlone)
{
    for (const int index : { PatchGraph::meteredCables, PatchGraph::meteredCables + 40, -1 })
    {
        auto d = drawn (index, true, false);
        d.peak = 0.75f;
        EXPECT_FALSE (display::copyMeters (*graph, d));
        EXPECT_FLOAT_EQ (d.peak, 0.75f);
    }
}

TEST (DisplayTick, FlowAreaHoldsTheSagAndTheTrace)
{
    const juce::Point<float> a { 100.0f, 200.0f }, b { 400.0f, 120.0f };
    const auto area = display::flowArea (a, b);
    // Here a and b are about 310.5 apart, so this sag is about 75.7 and the lowest point checked
    // is y = ceil(200 + 75.7 + 15) = 291; the 15-unit squares around each end stand for the trace
    // beside the cable.
    const auto sag = a.getDistanceFrom (b) * 0.16f + 26.0f;
    // Ends, the waveform trace beside them and the lowest the curve can sag.
    EXPECT_TRUE (area.contains (juce::Rectangle<float> (a.x - 15.0f, a.y - 15.0f, 30.0f, 30.0f).toNearestIntEdges()));
    EXPECT_TRUE (area.contains (juce::Rectangle<float> (b.x - 15.0f, b.y - 15.0f, 30.0f, 30.0f).toNearestIntEdges()));
    EXPECT_TRUE (area.contains (juce::Point<int> (250, (int) std::ceil (200.0f + sag + 15.0f))));
    // And not the whole case.
    EXPECT_LT (area.getWidth(), 360);
    EXPECT_LT (area.getHeight(), 200);
}

TEST (DisplayTick, FlowStripsFollowTheCurveWithTheTraceAndNoMore)
{
    struct Case
    {
        juce::Point<float> a, b;
    };
    // A long diagonal cable, a short one, one along a row, one straight down.
    for (const auto& c :
         { Case { { 210.0f, 120.0f }, { 1500.0f, 760.0f } }, Case { { 300.0f, 400.0f }, { 340.0f, 390.0f } },
           Case { { 200.0f, 500.0f }, { 1400.0f, 500.0f } }, Case { { 600.0f, 100.0f }, { 600.0f, 800.0f } } })
    {
        // curveIn builds the drawn curve between the two ends; flowStrips then cuts the flowArea
        // box into rectangles that follow it.
        const auto curve = CableOverlay::curveIn (c.a, c.b, 936.0f);
        const auto box = display::flowArea (c.a, c.b);
        const auto strips = display::flowStrips (curve, box);
        ASSERT_FALSE (strips.empty());

        juce::RectangleList<int> covered;
        double stripArea = 0.0;
        for (const auto& r : strips)
        {
            // Each strip must lie inside the box, and the strips' union is kept to test points
            // against.
            EXPECT_TRUE (box.contains (r));
            covered.add (r);
            stripArea += (double) r.getWidth() * r.getHeight();
        }

        // Every point the trace, the glow or a spark may reach lies in a strip.
        for (int i = 0; i <= 2000; ++i)
        {
            const float t = (float) i / 2000.0f;
            const auto here = curve.at (t);
            // The direction is taken 0.02 ahead, clamped at t = 1, where it becomes zero; the
            // 0.001 floor on its length keeps the division finite, so all three offsets fall on
            // the end point.
            const auto ahead = curve.at (juce::jmin (t + 0.02f, 1.0f)) - here;
            const float len = juce::jmax (std::hypot (ahead.x, ahead.y), 0.001f);
            const juce::Point<float> normal (-ahead.y / len, ahead.x / len);
            for (float off : { -15.5f, 0.0f, 15.5f })
            {
                const auto p = (here + normal * off).toInt();
                EXPECT_TRUE (covered.containsPoint (p)) << c.a.toString() << " " << c.b.toString() << " t " << t;
            }
        }

        // Long cables repaint a strip, not their whole box.
        const double boxArea = (double) box.getWidth() * box.getHeight();
        // Only boxes wider and taller than 600 are checked; for those, strips along the curve must
        // cover less than half the box.
        if (box.getWidth() > 600 && box.getHeight() > 600)
        {
            EXPECT_LT (stripArea, 0.5 * boxArea);
        }
    }

    // With spans, only the pieces a spark was or is on.
    const auto curve = CableOverlay::curveIn ({ 210.0f, 120.0f }, { 1500.0f, 760.0f }, 936.0f);
    const auto box = display::flowArea ({ 210.0f, 120.0f }, { 1500.0f, 760.0f });
    const auto all = display::flowStrips (curve, box);
    // A span of t from 0.43 to 0.57 limits the strips to that stretch, giving fewer than a quarter
    // as many as the full set while still covering each sampled point in it.
    const auto some = display::flowStrips (curve, box, { { 0.43f, 0.57f } });
    ASSERT_FALSE (some.empty());
    EXPECT_LT (some.size() * 4, all.size());
    juce::RectangleList<int> covered;
    for (const auto& r : some)
        covered.add (r);
    for (float t = 0.43f; t <= 0.57f; t += 0.01f)
        EXPECT_TRUE (covered.containsPoint (curve.at (t).toInt())) << t;
}

// The title is the patch name, plus three spaces, a dash, three spaces and the idea when the idea
// is non-empty. Without a name, it uses the factory preset's name and category for the program and
// ignores any idea; with no name and a program out of range, it is empty.
TEST (DisplayTick, TitleIsTheNameAndIdeaOrTheFactoryPatch)
{
    const auto& factory = presets::factory();
    const auto programs = (int) factory.size();

    struct Case
    {
        const char* name;
        const char* idea;
        int program;
        juce::String title;
    };
    const Case cases[] = {
        { "Glass Orbit", "slow bells", 3, "Glass Orbit   -   slow bells" },
        { "Glass Orbit", "", 3, "Glass Orbit" },
        { "Glass Orbit", nullptr, -1, "Glass Orbit" },
        { nullptr, "an idea without a name", 0, factory[0].name + "   -   " + factory[0].category },
        { "", "", programs - 1,
          factory[(size_t) programs - 1].name + "   -   " + factory[(size_t) programs - 1].category },
        { nullptr, nullptr, programs, {} },
        { nullptr, nullptr, -1, {} },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh tree, so a property set in one case cannot reach the next; a null
        // field leaves its property absent.
        juce::ValueTree state ("PARAMS");
        if (c.name != nullptr)
            state.setProperty (stateKeys::patchName, c.name, nullptr);
        if (c.idea != nullptr)
            state.setProperty (stateKeys::patchIdea, c.idea, nullptr);
        EXPECT_EQ (display::patchTitle (state, c.program), c.title) << c.program;
    }
}

TEST (DisplayTick, TheAnimatedFinishDriftsSevenColours)
{
    test::PaletteGuard guard;
    applyTheme (auroraTheme);
    // stepAurora must not bump the theme generation; this is checked once the first step's colours
    // are read.
    const auto generation = gThemeGen;
    const auto panel = colours::panel, text = colours::text;
    const auto cables = colours::cables;

    // A quarter of the way round the sine is at its top: hue 0.58.
    gAuroraPhase = 0.25f - 1.0f / 720.0f;
    display::stepAurora();
    EXPECT_NEAR (gAuroraPhase, 0.25f, 1.0e-6f);

    // A colour matches if its hue is within 0.01, its saturation and brightness are within 0.005,
    // and it is fully opaque.
    const auto near = [] (juce::Colour c, float h, float s, float v)
    {
        return std::abs (c.getHue() - h) < 0.01f && std::abs (c.getSaturation() - s) < 0.005f
            && std::abs (c.getBrightness() - v) < 0.005f && c.getAlpha() == 0xFF;
    };
    EXPECT_TRUE (near (colours::knobBlue, 0.58f, 0.55f, 0.78f));
    EXPECT_TRUE (near (colours::accent, 0.72f, 0.7f, 0.9f));
    EXPECT_TRUE (near (colours::capBlue, 0.58f, 0.45f, 0.7f));
    EXPECT_TRUE (near (colours::boxLine, 0.72f, 0.18f, 0.8f));
    EXPECT_TRUE (near (colours::jackOrange, 0.08f, 0.6f, 0.85f));
    EXPECT_TRUE (near (colours::sigLow, 0.58f, 0.65f, 0.85f));
    EXPECT_TRUE (near (colours::sigHigh, 0.72f, 0.3f, 1.0f));

    // The rest of the finish stays, and cached plates are not rebuilt.
    EXPECT_EQ (colours::panel, panel);
    EXPECT_EQ (colours::text, text);
    EXPECT_EQ (colours::cables, cables);
    EXPECT_EQ (gThemeGen, generation);

    // The phase wraps and a cycle is 720 ticks.
    gAuroraPhase = 1.0f - 0.5f / 720.0f;
    display::stepAurora();
    EXPECT_NEAR (gAuroraPhase, 0.5f / 720.0f, 1.0e-5f);
    const auto start = colours::knobBlue;
    // Half a cycle of 360 steps moves the sine away from where it started, so knobBlue differs;
    // another 360 steps close the cycle, and the looser 0.001 tolerance absorbs float error over
    // 720 additions.
    for (int i = 0; i < 360; ++i)
        display::stepAurora();
    EXPECT_NE (colours::knobBlue, start);
    for (int i = 0; i < 360; ++i)
        display::stepAurora();
    EXPECT_NEAR (gAuroraPhase, 0.5f / 720.0f, 1.0e-3f);
}

} // namespace
