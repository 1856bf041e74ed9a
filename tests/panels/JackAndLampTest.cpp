/*
 * Tests Jack sockets, Led lamps and the live setters. RecordingHost stands in as the CableHost: it
 * logs each callback name in call order and keeps the last jack it was given, so a test compares
 * the whole sequence. The Jack tests check the stored port identity and size, how left, right and
 * control-left gestures are routed, and painted pixels probed with paintToImage while a
 * PaletteGuard is held. The Led tests check level clamping, the change threshold and painting. The
 * LiveSetters tests check step lamps, index bounds and transport change detection.
 */
#include "editor/PaletteGuard.h"
#include "editor/SyntheticMouse.h"
#include "panels/Jack.h"
#include "panels/Led.h"
#include "panels/LiveSetters.h"
#include "panels/PaintProbe.h"

#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <array>

using namespace velunk;
using velunk::test::colourDistance;
using velunk::test::mouseAt;
using velunk::test::paintToImage;

namespace
{

struct RecordingHost : CableHost
{
    // Drag start and right click also record which jack called, so a test can check that the jack
    // passes itself.
    void jackDragStart (Jack* j) override { calls.add ("start"); last = j; }
    void jackDragMove (juce::Point<int>) override { calls.add ("move"); }
    void jackDragEnd (juce::Point<int>) override { calls.add ("end"); }
    void jackRightClicked (Jack* j) override { calls.add ("right"); last = j; }

    juce::StringArray calls;
    Jack* last = nullptr;
};

TEST (Jack, HoldsItsPortAndStandardSize)
{
    RecordingHost host;
    Jack jack (host, 42, 3, Jack::output, Port::pulse, "TICK");
    EXPECT_EQ (jack.module, 42);
    EXPECT_EQ (jack.port, 3);
    EXPECT_EQ (jack.dir, Jack::output);
    EXPECT_EQ (jack.kind, Port::pulse);
    EXPECT_EQ (jack.label, "TICK");
    EXPECT_EQ (jack.getWidth(), 34);
    EXPECT_EQ (jack.getHeight(), 40);
    // The plug point is the horizontal centre of the 34-pixel width and 13 pixels down, in the
    // round socket above the label.
    EXPECT_EQ (jack.plugPoint(), juce::Point<float> (17.0f, 13.0f));
    // Fixes input as 0 and output as 1, so any reordering of the enum fails here.
    EXPECT_EQ ((int) Jack::input, 0);
    EXPECT_EQ ((int) Jack::output, 1);
}

TEST (Jack, LeftGesturesDragAndPopupPressesOnlyRightClick)
{
    using namespace velunk::test;
    // A left click with no movement gives start then end with no move. A right click or
    // control-left click gives only "right", with no drag calls.
    const struct { juce::ModifierKeys mods; bool drag; juce::StringArray pressAndRelease; } cases[] = {
        { leftButton, true, { "start", "end" } },
        { rightButton, false, { "right" } },
        { ctrlLeftButton, false, { "right" } },
    };

    for (const auto& c : cases)
    {
        RecordingHost host;
        Jack jack (host, 1, 0, Jack::input, Port::cv, "PITCH");
        click (jack, c.mods);
        EXPECT_EQ (host.calls, c.pressAndRelease) << c.mods.getRawFlags();
        EXPECT_EQ (host.last, &jack);
    }

    // A drag after a right-click still reports the move; the host ignores it.
    RecordingHost host;
    Jack jack (host, 1, 0, Jack::input, Port::cv, "PITCH");
    // The right press at the plug point, then a drag and a release, all with the right button
    // held.
    jack.mouseDown (mouseAt (jack, { 17.0f, 13.0f }, rightButton));
    jack.mouseDrag (mouseAt (jack, { 30.0f, 20.0f }, rightButton));
    jack.mouseUp (mouseAt (jack, { 30.0f, 20.0f }, rightButton));
    // After a right press the drag still reports a move, but the release sends no "end", because
    // no drag was started.
    EXPECT_EQ (host.calls, juce::StringArray ({ "right", "move" }));
}

TEST (Jack, KindShowsInTheShapeAndDirectionInTheRing)
{
    test::PaletteGuard guard;
    RecordingHost host;

    // Builds a fresh jack for each image, so one paint cannot affect the next.
    const auto paintJack = [&host] (Port::Kind kind, Jack::Dir dir)
    {
        Jack jack (host, 0, 0, dir, kind, "IN");
        return paintToImage (jack);
    };

    // Every socket has a black hole in its middle.
    for (auto kind : { Port::cv, Port::audio, Port::pulse })
        for (auto dir : { Jack::input, Jack::output })
            EXPECT_EQ (paintJack (kind, dir).getPixelAt (17, 13), juce::Colour (0xFF000000)) << kind << dir;

    // Control voltage: a blue ring; the input's socket is dark, the output's shaded.
    EXPECT_LE (colourDistance (paintJack (Port::cv, Jack::input).getPixelAt (17, 3), colours::capBlue), 2);
    // The input socket around (17, 6) is this exact dark colour. The output's shading there must
    // differ from it by more than 30.
    EXPECT_EQ (paintJack (Port::cv, Jack::input).getPixelAt (17, 6), juce::Colour (0xFF2A2A2E));
    EXPECT_GT (colourDistance (paintJack (Port::cv, Jack::output).getPixelAt (17, 6), juce::Colour (0xFF2A2A2E)), 30);
    // A pulse jack's ring is drawn in the orange from the palette.
    EXPECT_LE (colourDistance (paintJack (Port::pulse, Jack::input).getPixelAt (17, 3), colours::jackOrange), 2);

    // Audio: a grey nut whose top side is flat (corners at +-30 degrees from up).
    const auto nut = paintJack (Port::audio, Jack::input);
    // Just below the flat top side the nut is lit, while at y 1 above that side nothing is drawn
    // (alpha 0).
    EXPECT_GT (nut.getPixelAt (17, 4).getBrightness(), 0.3f);
    EXPECT_EQ (nut.getPixelAt (17, 1).getAlpha(), 0);
    // The output's light rim about the socket, radius 7.2, over the nut's dark lower side.
    EXPECT_GT (paintJack (Port::audio, Jack::output).getPixelAt (17, 20).getBrightness(),
               nut.getPixelAt (17, 20).getBrightness() + 0.2f);
    // Just outside the black hole the input nut shows a near-black socket colour.
    EXPECT_LE (colourDistance (nut.getPixelAt (17, 7), juce::Colour (0xFF0B0B0D)), 2);
}

TEST (Lamp, StoresALevelOnlyPastItsThreshold)
{
    Led lamp;
    // A new lamp starts with this red colour and passes every mouse click through to what lies
    // below it.
    EXPECT_EQ (lamp.colour, juce::Colour (0xFFD8402E));
    bool self = true, children = true;
    lamp.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // Levels are clamped to 0..1: 1.5 gives 1, -0.3 gives 0, NaN gives 0 and infinity gives 1. A
    // new level is stored only when it differs enough from the last stored one. With 0.5 stored,
    // 0.51 and 0.49 (0.01 away) are dropped and 0.53 (0.03 away) is stored. After that, 0.515
    // (0.015 away) is dropped and 0.53 stays.
    const std::pair<float, float> steps[] = {
        { 1.5f, 1.0f }, { -0.3f, 0.0f }, { 0.5f, 0.5f }, { 0.51f, 0.5f }, { 0.49f, 0.5f },
        { 0.53f, 0.53f }, { 0.515f, 0.53f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
    };
    for (auto [pushed, stored] : steps)
    {
        lamp.setLevel (pushed);
        EXPECT_FLOAT_EQ (lamp.level, stored) << pushed;
    }
}

TEST (Lamp, LensGoesFromDarkToItsColourAndGlowsWhenLit)
{
    Led lamp;
    lamp.setSize (30, 30);
    // An unlit lamp's centre is a dark shade of its colour. At full level it is the colour itself.
    EXPECT_EQ (paintToImage (lamp).getPixelAt (15, 16), juce::Colour (0xFF33100C));
    // Dim lamps have no glow outside the body.
    lamp.setLevel (0.04f);
    // (3, 15) lies outside the lamp body, so alpha there shows only glow: none at 0.04, some at
    // full level.
    EXPECT_EQ (paintToImage (lamp).getPixelAt (3, 15).getAlpha(), 0);

    lamp.setLevel (1.0f);
    const auto lit = paintToImage (lamp);
    EXPECT_EQ (lit.getPixelAt (15, 16), juce::Colour (0xFFD8402E));
    EXPECT_GT (lit.getPixelAt (3, 15).getAlpha(), 0);

    // Smaller than 10 px: no body, but a lit lamp still glows.
    Led tiny;
    tiny.setSize (8, 8);
    tiny.setLevel (1.0f);
    // An 8-pixel lamp is below the 10-pixel body size, so any alpha at its centre comes from the
    // glow alone.
    EXPECT_GT (paintToImage (tiny).getPixelAt (4, 4).getAlpha(), 0);
}

TEST (LiveSetters, StageRowsLightOneLampAndDarkenTheRest)
{
    std::array<Led, 16> laneA, laneB;
    laneB[7].setLevel (1.0f);

    // Lights only index 3 in laneA. laneB is a separate array, and its lit lamp 7 must stay
    // untouched.
    live::setActiveStep (laneA, 3);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (laneA[(size_t) i].level, i == 3 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ (laneB[7].level, 1.0f);

    // Moving the active step darkens the old lamp and lights the new one.
    live::setActiveStep (laneA, 15);
    EXPECT_FLOAT_EQ (laneA[3].level, 0.0f);
    EXPECT_FLOAT_EQ (laneA[15].level, 1.0f);

    // An index of -1 darkens every lamp in the row.
    live::setActiveStep (laneA, -1);
    for (auto& lamp : laneA)
        EXPECT_FLOAT_EQ (lamp.level, 0.0f);

    Led bands[16];
    // A level of 2.0 is clamped to 1. Indexes 16 and -1 fall outside the 16 lamps and change
    // nothing.
    live::setLamp (bands, 5, 2.0f);
    live::setLamp (bands, 16, 1.0f);
    live::setLamp (bands, -1, 1.0f);
    EXPECT_FLOAT_EQ (bands[5].level, 1.0f);
    EXPECT_FLOAT_EQ (bands[15].level, 0.0f);
    EXPECT_FLOAT_EQ (bands[0].level, 0.0f);
}

TEST (LiveSetters, LoopTransportStoresOnlyAVisibleChange)
{
    float phase = 0.0f;
    int notes = 0;
    bool recording = false;

    // setTransport returns true only when it stored something. With 0.5 stored, 0.503 is 0.003
    // away and is dropped with false, while 0.505 is 0.005 away and is stored.
    EXPECT_TRUE (live::setTransport (phase, notes, recording, 0.5f, 0, false));
    EXPECT_FALSE (live::setTransport (phase, notes, recording, 0.503f, 0, false));
    EXPECT_FLOAT_EQ (phase, 0.5f);
    EXPECT_TRUE (live::setTransport (phase, notes, recording, 0.505f, 0, false));
    EXPECT_FLOAT_EQ (phase, 0.505f);

    // A count or flag change stores all three, phase included.
    EXPECT_TRUE (live::setTransport (phase, notes, recording, 0.506f, 4, false));
    EXPECT_EQ (notes, 4);
    EXPECT_FLOAT_EQ (phase, 0.506f);
    EXPECT_TRUE (live::setTransport (phase, notes, recording, 0.506f, 4, true));
    EXPECT_TRUE (recording);

    // A phase that is not a number shows as the loop's start.
    EXPECT_TRUE (live::setTransport (phase, notes, recording, std::numeric_limits<float>::quiet_NaN(), 4, true));
    EXPECT_FLOAT_EQ (phase, 0.0f);
}

} // namespace
