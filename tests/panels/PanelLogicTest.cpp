// The arithmetic of the panel plate and the rules by which live values reach
// lamps and displays, apart from any drawing.

#include "panels/Led.h"
#include "panels/LiveSetters.h"
#include "panels/PanelBase.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace velunk;

namespace
{

TEST (PanelBase, ChipWidthFollowsThePanelWidth)
{
    // The cases bear out a chip one third of the panel width, held between 58 and 104: 240 gives
    // 80 and 312 gives 104, while 173 and 174 both give 58 and 600 stays at 104.
    const std::pair<int, int> cases[] = {
        { 100, 58 }, { 173, 58 }, { 174, 58 }, { 240, 80 }, { 312, 104 }, { 600, 104 }
    };
    for (auto [w, cw] : cases)
        EXPECT_EQ (PanelBase::chipWidthFor (w), cw) << w;

    // The three strings are the title, the subtitle and the letter that follows them in the header
    // line.
    PanelBase panel ("PRISM", "TRIPLE MORPHING FILTER", "A");
    panel.setSize (240, 432);
    // No preset menu, no chip: its rectangle contains nothing.
    EXPECT_TRUE (panel.chipBounds().isEmpty());
    EXPECT_FALSE (panel.chipBounds().contains (juce::Point<int> (200, 15)));

    // Setting a preset-menu callback makes the chip appear: at width 240 it is 80 wide and ends 22
    // px in from the right edge, so it starts at 240 - 22 - 80 = 138, 10 px down and 16 px tall.
    panel.onPresetMenu = [] (PanelBase*) {};
    EXPECT_EQ (panel.chipBounds(), juce::Rectangle<int> (240 - 22 - 80, 10, 80, 16));
}

TEST (PanelBase, HeaderDropsTheSubtitleOnlyWhenTheWholeLineIsWider)
{
    const auto font = PanelBase::headerFont();
    const juce::String full = "TIME RIFT    DELAY  A";
    // The measured width of the full line is the boundary: at exactly that width the subtitle
    // stays, and one pixel less drops it, leaving the title, two spaces and the letter.
    const int exact = font.getStringWidth (full);

    EXPECT_EQ (PanelBase::fittedHeaderText ("TIME RIFT", "DELAY", "A", font, exact), full);
    EXPECT_EQ (PanelBase::fittedHeaderText ("TIME RIFT", "DELAY", "A", font, exact - 1), "TIME RIFT  A");
    EXPECT_EQ (PanelBase::fittedHeaderText ("TIME RIFT", "DELAY", "", font, 10), "TIME RIFT");

    // The text stops 8 px before the chip, or 22 px before the edge without
    // one, and never closer than 46 px to the plate's left.
    const struct
    {
        // Each row holds a plate width, whether a preset menu is set, and the expected limit. At
        // 300 with a chip, the chip is 100 wide, so the limit is 170; at 100 with a chip (12) and
        // at 40 without one (18), the limit rises to the 46 floor.
        int width;
        bool chip;
        int limit;
    } limits[] = {
        { 300, true, 300 - 22 - 100 - 8 },
        { 300, false, 278 },
        { 100, true, 46 },
        { 40, false, 46 },
    };
    for (const auto& c : limits)
    {
        // A new panel for each row keeps a chip callback from an earlier row out of the next one.
        PanelBase panel ("TIME RIFT", "DELAY", "A");
        panel.setSize (c.width, 432);
        if (c.chip)
            panel.onPresetMenu = [] (PanelBase*) {};
        EXPECT_EQ (panel.headerRightLimit(), c.limit) << c.width << " " << c.chip;
    }
}

TEST (Lamp, StoresALevelOnlyPastItsThreshold)
{
    Led lamp;
    EXPECT_EQ (lamp.colour, juce::Colour (0xFFD8402E));
    bool self = true, children = true;
    // Both flags come back false, so a press on a lamp reaches whatever lies beneath it.
    lamp.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // The rows run in order, and each is judged against the level the row before it stored. The
    // level is clamped to 0..1, and NaN becomes 0. From 0.5, a change of 0.01 is not stored and
    // 0.03 is; from 0.53, a change of 0.015 is not.
    const std::pair<float, float> steps[] = {
        { 1.5f, 1.0f },
        { -0.3f, 0.0f },
        { 0.5f, 0.5f },
        { 0.51f, 0.5f },
        { 0.49f, 0.5f },
        { 0.53f, 0.53f },
        { 0.515f, 0.53f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
    };
    for (auto [pushed, stored] : steps)
    {
        lamp.setLevel (pushed);
        EXPECT_FLOAT_EQ (lamp.level, stored) << pushed;
    }
}

TEST (LiveSetters, StageRowsLightOneLampAndDarkenTheRest)
{
    // laneB is never passed to setActiveStep, so its lit lamp shows that only the lane given is
    // written.
    std::array<Led, 16> laneA, laneB;
    laneB[7].setLevel (1.0f);

    live::setActiveStep (laneA, 3);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (laneA[(size_t) i].level, i == 3 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ (laneB[7].level, 1.0f);

    live::setActiveStep (laneA, 15);
    EXPECT_FLOAT_EQ (laneA[3].level, 0.0f);
    EXPECT_FLOAT_EQ (laneA[15].level, 1.0f);

    // A step of -1 lights none of the lamps and darkens all of them.
    live::setActiveStep (laneA, -1);
    for (auto& lamp : laneA)
        EXPECT_FLOAT_EQ (lamp.level, 0.0f);

    Led bands[16];
    // The level of 2 is clamped to 1, and indices 16 and -1 fall outside the sixteen lamps, so
    // they change none.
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

    EXPECT_TRUE (live::setTransport (phase, notes, recording, 0.5f, 0, false));
    EXPECT_FALSE (live::setTransport (phase, notes, recording, 0.503f, 0, false));
    EXPECT_FLOAT_EQ (phase, 0.5f);
    EXPECT_TRUE (live::setTransport (phase, notes, recording, 0.505f, 0, false));
    EXPECT_FLOAT_EQ (phase, 0.505f);

    // A count or flag change stores all three, phase included.
    EXPECT_TRUE (live::setTransport (phase, notes, recording, 0.506f, 4, false));
    EXPECT_EQ (notes, 4);
    EXPECT_FLOAT_EQ (phase, 0.506f);
    // Only the recording flag changes here, and that alone still counts as a visible change.
    EXPECT_TRUE (live::setTransport (phase, notes, recording, 0.506f, 4, true));
    EXPECT_TRUE (recording);

    // A phase that is not a number shows as the loop's start.
    EXPECT_TRUE (live::setTransport (phase, notes, recording, std::numeric_limits<float>::quiet_NaN(), 4, true));
    EXPECT_FLOAT_EQ (phase, 0.0f);
}

} // namespace
