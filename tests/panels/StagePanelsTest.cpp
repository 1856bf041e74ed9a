// The Orbit, Flight Path and Spectra panels apart from drawing: where their
// stages and bands stand, the legends under the bands, the live setters'
// rules, and the lamps following a prepared processor's modules.

#include "LiveRig.h"

#include <frame/Ports.h>
#include <modules/FlightPath.h>
#include <modules/Orbit.h>
#include <modules/Spectra.h>
#include <panels/FlightPathPanel.h>
#include <panels/Controls.h>
#include <panels/Knobs.h>
#include <panels/OrbitPanel.h>
#include <panels/SpectraPanel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace velunk;
using velunk::test::LiveRig;

namespace
{

template <typename Lamps>
std::vector<float> levelsOf (const Lamps& lamps)
{
    std::vector<float> levels;
    for (const auto& lamp : lamps)
        levels.push_back (lamp.level);
    return levels;
}

// Counts the positions whose levels differ, walking the length of the first vector. The comparison
// is exact, so any change in a lamp's level counts.
int changed (const std::vector<float>& before, const std::vector<float>& after)
{
    int n = 0;
    for (size_t i = 0; i < before.size(); ++i)
        n += before[i] != after[i] ? 1 : 0;
    return n;
}

// Lamp k lit and every other lamp dark.
template <typename Lamps>
::testing::AssertionResult onlyLit (const Lamps& lamps, int k)
{
    // Range-for gives no index, so i tracks the lamp's position. When k is -1, or any index
    // outside the row, the check requires every lamp to be dark.
    int i = 0;
    for (const auto& lamp : lamps)
    {
        if (lamp.level != (i == k ? 1.0f : 0.0f))
            return ::testing::AssertionFailure()
                << "lamp " << i << " at " << lamp.level << ", stage " << k << " playing";
        ++i;
    }
    return ::testing::AssertionSuccess();
}

// Measures from the point (370, 226), which the Orbit checks treat as the centre of the drawn
// circle. For example, stage 1's knob (353, 71, 34, 34) has its centre at (370, 88), which is 138
// above it.
float distanceFromCentre (juce::Rectangle<int> r)
{
    return r.toFloat().getCentre().getDistanceFrom ({ 370.0f, 226.0f });
}

//==============================================================================
TEST (OrbitPanel, StagesStandOnTheCircleByTruncation)
{
    // Stage 1 sits straight above the centre, stage 4 to its right at (508, 226), and stage 7
    // straight below at (370, 364). So stage 4 stands a quarter turn on and stage 7 a half turn
    // on. Stage 1's number, centred at (370, 148), lies 78 from the centre.
    EXPECT_EQ (OrbitPanel::stageKnobBounds (1), juce::Rectangle<int> (353, 71, 34, 34));
    EXPECT_EQ (OrbitPanel::stageLampBounds (1), juce::Rectangle<int> (360, 46, 20, 20));
    EXPECT_EQ (OrbitPanel::stageKnobBounds (4), juce::Rectangle<int> (491, 209, 34, 34));
    EXPECT_EQ (OrbitPanel::stageLampBounds (4), juce::Rectangle<int> (530, 216, 20, 20));
    EXPECT_EQ (OrbitPanel::stageKnobBounds (7), juce::Rectangle<int> (353, 347, 34, 34));
    EXPECT_EQ (OrbitPanel::stageNumberBounds (1), juce::Rectangle<int> (362, 144, 16, 8));

    // Clockwise from the top; numbers inside the drawn circle (radius 92),
    // knobs and lamps outside it.
    for (int n = 1; n <= OrbitPanel::numStages; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_LT (distanceFromCentre (OrbitPanel::stageNumberBounds (n)), 92.0f);
        // The 1.5 pixel slack absorbs computed positions cut down to whole pixels.
        EXPECT_NEAR (distanceFromCentre (OrbitPanel::stageKnobBounds (n)), 138.0f, 1.5f);
        EXPECT_NEAR (distanceFromCentre (OrbitPanel::stageLampBounds (n)), 170.0f, 1.5f);
    }
    // Clockwise order: stage 2 lies right of stage 1, and stage 5 lies below stage 4.
    EXPECT_GT (OrbitPanel::stageKnobBounds (2).getX(), OrbitPanel::stageKnobBounds (1).getX());
    EXPECT_GT (OrbitPanel::stageKnobBounds (5).getY(), OrbitPanel::stageKnobBounds (4).getY());
}

TEST (OrbitPanel, EveryStageKnobAndLampTakesItsPlaceAfterTheControls)
{
    LiveRig rig;
    auto panel = rig.panel<OrbitPanel> ("rotL");
    ASSERT_NE (panel, nullptr);
    // Orbit panels do not print the brand line.
    EXPECT_FALSE (panel->showBrand);

    for (int n = 1; n <= OrbitPanel::numStages; ++n)
    {
        // Stage knobs are found by their bound parameter ID, which follows the pattern key + ".s"
        // + stage number, counting stages from 1.
        auto* knob = test::boundChild<MiniKnob> (*panel, "rotL.s" + juce::String (n));
        ASSERT_NE (knob, nullptr) << n;
        EXPECT_EQ (knob->paramId, "rotL.s" + juce::String (n));
        EXPECT_EQ (knob->getBounds(), OrbitPanel::stageKnobBounds (n));
        // stageLamps is zero-based while stages count from 1, hence n - 1.
        const auto& lamp = panel->stageLamps[(size_t) n - 1];
        EXPECT_EQ (lamp.getBounds(), OrbitPanel::stageLampBounds (n));
        // Each lamp follows its knob in the add order.
        EXPECT_EQ (panel->getIndexOfChildComponent (&lamp), panel->getIndexOfChildComponent (knob) + 1);
    }
    // Stage 1's knob comes right after output jack 1 in the child order. So the stage widgets are
    // added once the panel's jacks are in place.
    EXPECT_EQ (panel->getIndexOfChildComponent (test::jackChild (*panel, Jack::output, 1)) + 1,
               panel->getIndexOfChildComponent (test::boundChild<MiniKnob> (*panel, "rotL.s1")));
}

//==============================================================================
TEST (SpectraPanel, LegendsReadTheModulesCentres)
{
    // Below 1000 a centre prints as a plain integer. From 1000 up it prints in thousands with one
    // decimal and a "k".
    const juce::StringArray expected { "35",  "50",   "75",   "110",  "160",  "235",  "350",  "500",
                                       "750", "1.1k", "1.6k", "2.3k", "3.5k", "5.0k", "7.5k", "11.0k" };
    const auto& centres = Spectra::centres();
    ASSERT_EQ ((int) centres.size(), expected.size());
    for (size_t i = 0; i < centres.size(); ++i)
        EXPECT_EQ (SpectraPanel::bandLegend (centres[i]), expected[(int) i]) << "band " << i + 1;

    // 999.6 prints as "1000", not "1.0k": a value just under 1000 keeps the integer form even when
    // rounding carries it to four digits. 12345 shows the one-decimal rounding in the thousands
    // form.
    EXPECT_EQ (SpectraPanel::bandLegend (999.6f), "1000");
    EXPECT_EQ (SpectraPanel::bandLegend (12345.0f), "12.3k");
}

TEST (SpectraPanel, LampSliderAndLegendOfABandShareOneCentreLine)
{
    LiveRig rig;
    auto panel = rig.panel<SpectraPanel> ("spcA");
    ASSERT_NE (panel, nullptr);
    const auto fader = [&] (int band) { return test::boundChild<Fader> (*panel, "spcA.b" + juce::String (band)); };
    ASSERT_NE (fader (1), nullptr);
    ASSERT_NE (fader (16), nullptr);
    // Band 1's fader spans x 18 to 46, centre 32. Band 16's spans 543 to 571, centre 557, which is
    // 32 + 35 * 15.
    EXPECT_EQ (fader (1)->getBounds(), juce::Rectangle<int> (18, 84, 28, 150));
    EXPECT_EQ (fader (16)->getBounds(), juce::Rectangle<int> (543, 84, 28, 150));
    for (size_t i = 0; i < (size_t) SpectraPanel::numBands; ++i)
    {
        // Band centres step 35 pixels apart, starting at 32.
        const int centre = 32 + 35 * (int) i;
        ASSERT_NE (fader ((int) i + 1), nullptr);
        const auto& slider = *fader ((int) i + 1);
        EXPECT_EQ (slider.getBounds().getCentreX(), centre);
        EXPECT_EQ (panel->bandLamps[i].getBounds().getCentreX(), centre);
        // Each lamp follows its fader in the add order.
        EXPECT_EQ (panel->getIndexOfChildComponent (&panel->bandLamps[i]),
                   panel->getIndexOfChildComponent (&slider) + 1);
        EXPECT_TRUE (slider.isVertical());
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        // Reading the parameter's default through the slider shows that the fader is bound, not
        // just placed.
        EXPECT_EQ (slider.getValue(), 6.0); // bound: the parameter's default
    }
}

TEST (SpectraPanel, BandLevelsTakeTheLampRuleAndIgnoreOtherBands)
{
    LiveRig rig;
    auto panel = rig.panel<SpectraPanel> ("spcA");
    // Index 5 is the sixth band's lamp, counting from zero. A level of 2 is clamped to full.
    panel->setBandLevel (5, 2.0f);
    EXPECT_EQ (panel->bandLamps[5].level, 1.0f);
    // 0.99 also reads as full, so the lamp rule snaps a level this close to the top to 1.
    panel->setBandLevel (5, 0.99f);
    EXPECT_EQ (panel->bandLamps[5].level, 1.0f);

    const auto before = levelsOf (panel->bandLamps);
    // Indices on either side of the zero-based range leave every lamp as it was.
    panel->setBandLevel (-1, 1.0f);
    panel->setBandLevel (16, 1.0f);
    EXPECT_EQ (levelsOf (panel->bandLamps), before);
}

//==============================================================================
TEST (FlightPathPanel, LaneBStandsOneRowBelowLaneAAndEachRowBindsItsLane)
{
    LiveRig rig;
    // Two instances are checked, so the lane IDs are built from the key, not fixed. Lane A's
    // parameters take key + "A" and lane B's take key + "B".
    for (const juce::String key : { "seq", "seq12" })
    {
        SCOPED_TRACE (key);
        auto panel = rig.panel<FlightPathPanel> (key);
        ASSERT_NE (panel, nullptr);
        for (const juce::String suffix : { ".rate", ".glide", ".steps", ".s1", ".s16" })
        {
            // Rate, glide and steps are LabeledKnobs, while stage controls are MiniKnobs. So the
            // lookup falls back to MiniKnob when no LabeledKnob matches.
            juce::Component* a = test::boundChild<LabeledKnob> (*panel, key + "A" + suffix);
            juce::Component* b = test::boundChild<LabeledKnob> (*panel, key + "B" + suffix);
            if (a == nullptr)
            {
                a = test::boundChild<MiniKnob> (*panel, key + "A" + suffix);
                b = test::boundChild<MiniKnob> (*panel, key + "B" + suffix);
            }
            ASSERT_NE (a, nullptr) << suffix;
            ASSERT_NE (b, nullptr) << suffix;
            // Lane B copies lane A's layout 192 pixels lower.
            EXPECT_EQ (b->getBounds(), a->getBounds().translated (0, 192));
        }
        // The last stage knob of lane A ends at x 588.
        EXPECT_EQ (test::boundChild<MiniKnob> (*panel, key + "A.s16")->getRight(), 588);

        // The lanes' jacks: CLK in 0 / 1, CV out 0 / 2, PULSE out 1 / 3.
        EXPECT_EQ (test::jackChild (*panel, Jack::input, 1)->getPosition(), juce::Point<int> (266, 260));
        EXPECT_EQ (test::jackChild (*panel, Jack::output, 2)->getPosition(), juce::Point<int> (306, 260));
        EXPECT_EQ (test::jackChild (*panel, Jack::output, 3)->getPosition(), juce::Point<int> (346, 260));

        // Lane B's stage lamps are centred 36 pixels apart from x 31, so the sixteenth lamp is
        // centred at 571.
        for (size_t k = 0; k < (size_t) FlightPathPanel::numStages; ++k)
            EXPECT_EQ (panel->stageLamps[1][k].getBounds().getCentreX(), 31 + 36 * (int) k);
    }
}

//==============================================================================
// A step move repaints exactly the two lamps involved (the lamp rule repaints
// a lamp only when its level changes), a repeat none, and the other row of a
// Flight Path is never touched.
TEST (StageLamps, AStepMoveChangesExactlyTheTwoLampsInvolved)
{
    LiveRig rig;
    auto orbit = rig.panel<OrbitPanel> ("rotA");
    auto path = rig.panel<FlightPathPanel> ("seq");

    // One lamp row under test: set drives the active step, levels reads the row, and others reads
    // the rows that must stay untouched. Orbit has only one row, so its others is always empty.
    struct Row
    {
        const char* name;
        std::function<void (int)> set;
        std::function<std::vector<float>()> levels;
        std::function<std::vector<float>()> others;
    };
    const std::vector<Row> rowsUnderTest {
        { "orbit", [&] (int s) { orbit->setActiveStep (s); }, [&] { return levelsOf (orbit->stageLamps); },
          [] { return std::vector<float>(); } },
        { "lane A", [&] (int s) { path->setActiveStep (0, s); }, [&] { return levelsOf (path->stageLamps[0]); },
          [&] { return levelsOf (path->stageLamps[1]); } },
        { "lane B", [&] (int s) { path->setActiveStep (1, s); }, [&] { return levelsOf (path->stageLamps[1]); },
          [&] { return levelsOf (path->stageLamps[0]); } },
    };

    for (const auto& row : rowsUnderTest)
    {
        SCOPED_TRACE (row.name);
        // Step 3 is lit first so that the move to 4 starts from a known lamp. The untouched rows
        // are snapshotted after it.
        row.set (3);
        const auto others = row.others();
        auto before = row.levels();
        EXPECT_EQ (before[3], 1.0f);

        row.set (4);
        auto after = row.levels();
        // Exactly two lamps change: 3 goes dark and 4 lights.
        EXPECT_EQ (changed (before, after), 2);
        EXPECT_EQ (after[3], 0.0f);
        EXPECT_EQ (after[4], 1.0f);

        // Setting the same step again changes nothing.
        row.set (4);
        EXPECT_EQ (changed (after, row.levels()), 0);

        // Step -1 darkens the whole row, and the other row still matches its snapshot.
        row.set (-1);
        for (float level : row.levels())
            EXPECT_EQ (level, 0.0f);
        EXPECT_EQ (row.others(), others);
    }

    // Rows other than A and B are ignored.
    path->setActiveStep (0, 2);
    const auto a = levelsOf (path->stageLamps[0]), b = levelsOf (path->stageLamps[1]);
    path->setActiveStep (2, 5);
    path->setActiveStep (-1, 5);
    EXPECT_EQ (levelsOf (path->stageLamps[0]), a);
    EXPECT_EQ (levelsOf (path->stageLamps[1]), b);
}

//==============================================================================
// The modules run inside a prepared processor, block by block through
// processBlock; after each block the kind's feed lights what the module shows.
TEST (StageLamps, OrbitAndFlightPathLampsFollowThePlayingStages)
{
    LiveRig rig;
    // Orbit and Flight Path go into different slots, both running. The two Flight Path lanes get
    // different rates and step counts so that their steps do not move in lockstep.
    rig.place ("rotA", 0);
    rig.place ("seq", 2);
    rig.set ("rotA.run", 1.0f);
    rig.set ("rotA.rate", 30.0f);
    rig.set ("rotA.steps", 12.0f);
    rig.set ("seqA.run", 1.0f);
    rig.set ("seqA.rate", 30.0f);
    rig.set ("seqA.steps", 16.0f);
    rig.set ("seqB.run", 1.0f);
    rig.set ("seqB.rate", 11.0f);
    rig.set ("seqB.steps", 5.0f);

    auto orbit = rig.panel<OrbitPanel> ("rotA");
    auto path = rig.panel<FlightPathPanel> ("seq");
    auto& orbitModule = dynamic_cast<Orbit&> (rig.module ("rotA"));
    auto& pathModule = dynamic_cast<FlightPath&> (rig.module ("seq"));

    std::set<int> orbitSteps, laneA, laneB;
    for (int block = 0; block < 200; ++block)
    {
        // Each block is rendered before the panels are fed. The feed then reflects the step the
        // module reached in that very block.
        rig.render();
        rig.feed (*orbit, "rotA");
        rig.feed (*path, "seq");

        // The module's atomic active steps are read after the feed, so each lamp row is compared
        // with the step it was just fed.
        const int o = orbitModule.activeStep.load(), a = pathModule.activeStep[0].load(),
                  b = pathModule.activeStep[1].load();
        ASSERT_TRUE (onlyLit (orbit->stageLamps, o)) << "block " << block;
        ASSERT_TRUE (onlyLit (path->stageLamps[0], a)) << "block " << block;
        ASSERT_TRUE (onlyLit (path->stageLamps[1], b)) << "block " << block;
        orbitSteps.insert (o);
        laneA.insert (a);
        laneB.insert (b);
    }
    // Over 200 blocks each row must light as many distinct stages as its step count: 12, 16 and 5.
    // Lane B's five steps keep it to five distinct lamps.
    EXPECT_EQ (orbitSteps.size(), 12u);
    EXPECT_EQ (laneA.size(), 16u);
    EXPECT_EQ (laneB.size(), 5u);
}

TEST (StageLamps, SpectraBandLampsFollowTheBandLevels)
{
    LiveRig rig;
    rig.place ("osc1", 0);
    rig.place ("spcA", 1);
    // The oscillator's final output feeds both the Spectra's input and its modulation input.
    rig.cable ("osc1", ports::osc::out::final, "spcA", ports::spc::in::in);
    rig.cable ("osc1", ports::osc::out::final, "spcA", ports::spc::in::mod);

    auto panel = rig.panel<SpectraPanel> ("spcA");
    auto& spectra = dynamic_cast<Spectra&> (rig.module ("spcA"));

    float loudest = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        rig.render();
        rig.feed (*panel, "spcA");
        for (size_t b = 0; b < (size_t) Spectra::numBands; ++b)
        {
            // Each band's level is read straight from the module's atomic band levels after the
            // feed.
            const float level = spectra.bandLevels[b].load();
            // A lamp shows the band level clamped to 0 to 1, to within one lamp step. The tiny
            // epsilon allows for float rounding at a step boundary.
            ASSERT_NEAR (panel->bandLamps[b].level, juce::jlimit (0.0f, 1.0f, level), Led::levelStep + 1e-6f)
                << "band " << b + 1 << ", block " << block;
            loudest = std::max (loudest, level);
        }
    }
    // Requiring a clearly non-zero peak shows that signal reached the bands. Without it, all-dark
    // lamps would pass the loop trivially.
    EXPECT_GT (loudest, 0.1f);
}

} // namespace
