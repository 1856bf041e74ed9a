// The editor's display tick on a prepared processor: blocks rendered with MIDI
// through processBlock, then the tick run by hand (the editor's own timer is
// stopped), and what it carried to the panels, the drawn cables, the top bar
// and the palette, and what it asked to repaint.

#include "gui/RepaintRecorder.h"
#include "gui/ShownCaseFixture.h"

#include <editor/DisplayTick.h>
#include <editor/PluginEditor.h>
#include <frame/Ports.h>
#include <frame/StateKeys.h>
#include <look/Palette.h>
#include <panels/BridgePanel.h>
#include <panels/Led.h>
#include <panels/TranslatorPanel.h>
#include <presets/Presets.h>
#include <processor/PluginProcessor.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace rig = velunk::rig;
namespace ports = velunk::ports;
using velunk::CableOverlay;

namespace
{

struct EditorTimer : rig::ShownCaseTest
{
    // The Translator and The Bridge first, so that their lamps are in view.
    juce::StringArray panelsFirst() const override { return { "midi", "out" }; }

    void SetUp() override
    {
        // The finish is applied before the base builds the editor. Panels then start from the
        // first finish's colours even when an earlier test left another one, such as the animated
        // one, in place.
        velunk::applyTheme (0);
        rig::ShownCaseTest::SetUp();
    }

    velunk::PanelBase* panelOf (const juce::String& key)
    {
        // poolIndex.at throws for an unknown key. The result is the entry's panel pointer, which
        // may be null when the entry holds no panel. The tests check it after their casts.
        return editor->pool[(size_t) editor->poolIndex.at (key)].panel.get();
    }

    void render (const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        // processBlock takes a non-const MidiBuffer, so the events are copied out of the possibly
        // default, const argument.
        auto events = midi;
        processor.processBlock (buffer, events);
    }

    static juce::MidiBuffer note (bool on)
    {
        juce::MidiBuffer midi;
        // The event sits at sample 0 on channel 1 (note 60, velocity 100), so it takes effect from
        // the first sample of the block.
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, 60),
                       0);
        return midi;
    }

    // One rising edge on the Translator's pulse output per note.
    void triggers (int count)
    {
        // Each trigger costs two blocks and no tick. Ten triggers render twenty blocks, all seen
        // by the next tick at once.
        for (int i = 0; i < count; ++i)
        {
            render (note (true));
            render (note (false));
        }
    }

    // The tick runs synchronously on the test thread, so each call is exactly one display tick and
    // nothing runs between calls.
    void tick() { editor->timerCallback(); }

    int cableIndex (const velunk::Cable& wanted)
    {
        // The index is the cable's position in the graph's current list. The same position indexes
        // trigCount and a drawn cable's index. The result is -1 when the cable is not in the
        // patch.
        const auto cables = processor.graph.copyCables();
        for (size_t i = 0; i < cables.size(); ++i)
            if (cables[i] == wanted)
                return (int) i;
        return -1;
    }

    CableOverlay::DrawnCable* drawn (int index)
    {
        // The pointer points into the overlay's own list. It is null when no drawn cable carries
        // that index.
        for (auto& d : editor->overlay.drawn)
            if (d.index == index)
                return &d;
        return nullptr;
    }

    velunk::Cable gateCable()
    {
        // This runs from the Translator's pulse output to envA's first trigger input. The spark
        // tests need it to be in the patch.
        return { processor.indexForKey ("midi"), ports::midi::out::pulse, processor.indexForKey ("envA"),
                 ports::env::in::trig1 };
    }

    // The component's bounds are mapped into the editor's space, the space that the repaint checks
    // compare in.
    juce::Rectangle<int> inEditor (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); }

    // Where every lamp of the shown panels lies, in the editor.
    std::vector<juce::Rectangle<int>> lampAreas()
    {
        std::vector<juce::Rectangle<int>> areas;
        // A std::function lets the lambda call itself. Every Led found is recorded, and its own
        // children are walked too.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* lamp = dynamic_cast<velunk::Led*> (child))
                    areas.push_back (inEditor (*lamp));
                walk (*child);
            }
        };
        walk (editor->content);
        return areas;
    }

    static ::testing::AssertionResult allInside (const std::vector<juce::Rectangle<int>>& areas,
                                                 const std::vector<juce::Rectangle<int>>& allowed)
    {
        // Each area must lie inside some allowed rectangle grown by one pixel on every side. The
        // first area that fits none fails and is named in the message.
        for (const auto& area : areas)
            if (std::none_of (allowed.begin(), allowed.end(),
                              [&area] (const auto& a) { return a.expanded (1).contains (area); }))
                return ::testing::AssertionFailure() << "repainted outside: " << area.toString();
        return ::testing::AssertionSuccess();
    }

    static bool repainted (const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> target)
    {
        // Any overlap counts, so a lamp repainted only in part still counts as repainted.
        return std::any_of (areas.begin(), areas.end(), [&target] (const auto& a) { return a.intersects (target); });
    }

    void clickFlow()
    {
        auto& button = editor->flowButton;
        // The FLOW button is pressed through the mouse helper at its centre. Its toggle drives
        // overlay.flowOn and the stored flow option.
        mouseOn (button).click (button.getLocalBounds().getCentre().toFloat());
    }
};

TEST_F (EditorTimer, ANoteLightsTheGateLampAndTheBridgeMeters)
{
    auto* translator = dynamic_cast<velunk::TranslatorPanel*> (panelOf ("midi"));
    auto* bridge = dynamic_cast<velunk::BridgePanel*> (panelOf ("out"));
    ASSERT_NE (translator, nullptr);
    ASSERT_NE (bridge, nullptr);

    // Starting from one silent block, the gate lamp and both meters must read exactly zero.
    render();
    tick();
    EXPECT_EQ (translator->gateLed.level, 0.0f);
    EXPECT_EQ (bridge->meterL.level, 0.0f);
    EXPECT_EQ (bridge->meterR.level, 0.0f);

    // The note is left on for four further silent blocks, so the gate stays held and the sound has
    // time to push both meters past 0.02.
    render (note (true));
    for (int i = 0; i < 4; ++i)
        render();
    tick();
    EXPECT_EQ (translator->gateLed.level, 1.0f);
    EXPECT_GT (bridge->meterL.level, 0.02f);
    EXPECT_GT (bridge->meterR.level, 0.02f);

    // A hidden panel is skipped and keeps its last level.
    translator->setVisible (false);
    // The note-off would drop the gate lamp, but the tick skips the hidden panel.
    render (note (false));
    tick();
    EXPECT_EQ (translator->gateLed.level, 1.0f);

    translator->setVisible (true);
    // No block is rendered in between. The tick alone brings the note-off that the hidden panel
    // missed.
    tick();
    EXPECT_EQ (translator->gateLed.level, 0.0f);
}

TEST_F (EditorTimer, TenTriggersStartFourSparksAndFlowOffCopiesNothing)
{
    // FLOW starts on here, so sparks can be counted and started.
    ASSERT_TRUE (editor->overlay.flowOn);
    const int index = cableIndex (gateCable());
    ASSERT_GE (index, 0);
    auto* cable = drawn (index);
    ASSERT_NE (cable, nullptr);
    ASSERT_TRUE (cable->pulse);

    // Whatever came before is counted, not shown.
    triggers (1);
    tick();
    // Twenty further ticks let any spark from the earlier pulse run off the cable before the count
    // is read.
    for (int i = 0; i < 20; ++i)
        tick();
    ASSERT_TRUE (cable->sparks.empty());
    const int counted = cable->lastPulseCount;
    // The drawn cable's count equals the graph's running trigger count, so earlier pulses are
    // absorbed into it without sparks.
    EXPECT_EQ (counted, processor.graph.trigCount[index].load());

    triggers (10);
    tick();
    const float step = velunk::display::sparkStep;
    EXPECT_EQ (cable->lastPulseCount, counted + 10);
    // Ten new pulses since the last count start only four sparks. The first sits one step along,
    // and each later one is 0.02 behind the one before.
    ASSERT_EQ (cable->sparks.size(), 4u);
    EXPECT_FLOAT_EQ (cable->sparks[0], step);
    EXPECT_FLOAT_EQ (cable->sparks[1], step - 0.02f);
    EXPECT_FLOAT_EQ (cable->sparks[2], step - 0.04f);
    EXPECT_FLOAT_EQ (cable->sparks[3], step - 0.06f);

    // Ten more at once: the cable holds at most six.
    triggers (10);
    tick();
    ASSERT_EQ (cable->sparks.size(), 6u);
    // The first four move one more step to 2 x step. The cap of six leaves room for just two new
    // ones (4 + 2 = 6), placed at step and step - 0.02 as before.
    EXPECT_FLOAT_EQ (cable->sparks[0], 2.0f * step);
    EXPECT_FLOAT_EQ (cable->sparks[4], step);
    EXPECT_FLOAT_EQ (cable->sparks[5], step - 0.02f);

    // FLOW off: neither the meters nor the sparks are touched.
    clickFlow();
    ASSERT_FALSE (editor->overlay.flowOn);
    // Turning FLOW off also writes the flow option into the processor's state.
    EXPECT_FALSE ((bool) processor.parameters.state.getProperty (velunk::options::flow.key));
    const auto before = *cable;
    // Every drawn cable's peak is recorded before the ten triggers, to show that none of them is
    // updated while FLOW is off.
    const auto peaks = [this]
    {
        std::vector<float> p;
        for (const auto& d : editor->overlay.drawn)
            p.push_back (d.peak);
        return p;
    }();
    triggers (10);
    tick();
    tick();
    EXPECT_EQ (cable->sparks, before.sparks);
    EXPECT_EQ (cable->lastPulseCount, before.lastPulseCount);
    EXPECT_EQ (cable->peak, before.peak);
    for (size_t i = 0; i < peaks.size(); ++i)
        EXPECT_EQ (editor->overlay.drawn[i].peak, peaks[i]) << i;

    // FLOW on again: the current meters from the next tick.
    clickFlow();
    ASSERT_TRUE (editor->overlay.flowOn);
    tick();
    // The first tick with FLOW back on catches the count up to the graph's, so the pulses sent
    // while FLOW was off are taken in there.
    EXPECT_EQ (cable->lastPulseCount, processor.graph.trigCount[index].load());
}

TEST_F (EditorTimer, AStillTickRepaintsNothingAndAChangeOnlyItself)
{
    auto* translator = dynamic_cast<velunk::TranslatorPanel*> (panelOf ("midi"));
    auto* bridge = dynamic_cast<velunk::BridgePanel*> (panelOf ("out"));
    ASSERT_NE (translator, nullptr);
    ASSERT_NE (bridge, nullptr);

    // A note, its sound through the cables, then silence again; FLOW is on.
    ASSERT_TRUE (editor->overlay.flowOn);
    render (note (true));
    for (int i = 0; i < 3; ++i)
        render();
    tick();
    render (note (false));
    // Four hundred silent blocks let the voice die away, and thirty ticks let lamps, meters and
    // sparks come to rest before recording starts.
    for (int i = 0; i < 400; ++i)
        render();
    for (int i = 0; i < 30; ++i)
        tick();

    // The recorder is installed only after the settling ticks, so it sees just the repaints that
    // follow.
    auto& recorder = rig::RepaintRecorder::install (*editor);

    // Nothing rendered, nothing moved: a whole second of ticks repaints nothing.
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_TRUE (recorder.areas.empty()) << recorder.covered().toString();

    // A note: lamps change, the gate lamp and the meters among them, and the
    // cables that carry it; nothing else is repainted.
    render (note (true));
    render();
    tick();
    ASSERT_FALSE (recorder.areas.empty());

    const auto lamps = lampAreas();
    // Besides the lamps, each drawn cable's flow area is allowed, mapped from the overlay into the
    // editor's space.
    auto lampsAndCables = lamps;
    for (const auto& d : editor->overlay.drawn)
        lampsAndCables.push_back (editor->getLocalArea (&editor->overlay, velunk::display::flowArea (d.a, d.b)));

    EXPECT_TRUE (allInside (recorder.areas, lampsAndCables));
    for (auto* lamp : { &translator->gateLed, &bridge->meterL, &bridge->meterR })
        EXPECT_TRUE (repainted (recorder.areas, inEditor (*lamp)));

    // FLOW off: the same change repaints only lamps.
    clickFlow();
    render (note (false));
    for (int i = 0; i < 400; ++i)
        render();
    tick();
    // Recording is cleared after the FLOW click and the note-off ticks, so only the second note's
    // repaints are judged.
    recorder.areas.clear();
    render (note (true));
    render();
    tick();
    ASSERT_FALSE (recorder.areas.empty());
    // With FLOW off, the cables' flow areas are no longer allowed, only lamp areas.
    EXPECT_TRUE (allInside (recorder.areas, lamps));
    EXPECT_TRUE (repainted (recorder.areas, inEditor (translator->gateLed)));
}

TEST_F (EditorTimer, TheTitleShowsTheNameAndIdeaOrTheFactoryPatch)
{
    auto& state = processor.parameters.state;
    auto& button = editor->patchNameButton;
    const auto& factory = presets::factory();

    state.setProperty (velunk::stateKeys::patchName, "Glass Orbit", nullptr);
    state.setProperty (velunk::stateKeys::patchIdea, "slow bells", nullptr);
    tick();
    // Name and idea are joined with a spaced dash, and the tooltip carries the same text as the
    // button.
    EXPECT_EQ (button.getButtonText(), "Glass Orbit   -   slow bells");
    EXPECT_EQ (button.getTooltip(), "Glass Orbit   -   slow bells");

    state.removeProperty (velunk::stateKeys::patchIdea, nullptr);
    tick();
    EXPECT_EQ (button.getButtonText(), "Glass Orbit");

    state.removeProperty (velunk::stateKeys::patchName, nullptr);
    // With no stored name, the current program picks a factory patch, shown with its category.
    processor.currentProgram = 0;
    tick();
    const auto first = factory[0].name + "   -   " + factory[0].category;
    EXPECT_EQ (button.getButtonText(), first);
    EXPECT_EQ (button.getTooltip(), first);

    // No name and no factory patch: the button keeps what it shows.
    processor.currentProgram = (int) factory.size();
    tick();
    EXPECT_EQ (button.getButtonText(), first);
}

TEST_F (EditorTimer, TheQuickSaveButtonReturnsAfterItsTicks)
{
    auto& button = editor->quickSaveButton;
    // Both asserts together make quickSaveShownTicks the smallest tick count covering
    // quickSaveShownMs. For example, with 1000 ms at 30 Hz, 30 ticks pass (30000 >= 30000) and 29
    // do not (29000 < 30000).
    static_assert (VelunkEditor::quickSaveShownTicks * 1000
                   >= VelunkEditor::quickSaveShownMs * VelunkEditor::displayTickHz);
    static_assert ((VelunkEditor::quickSaveShownTicks - 1) * 1000
                   < VelunkEditor::quickSaveShownMs * VelunkEditor::displayTickHz);

    // As a quick save that worked leaves it.
    button.setButtonText ("SAVED");
    // The counter drops by one per tick. After shownTicks - 1 ticks it reads 1 with the text
    // unchanged, and the last tick restores quickSaveText.
    editor->quickSaveTicksLeft = VelunkEditor::quickSaveShownTicks;
    for (int i = 1; i < VelunkEditor::quickSaveShownTicks; ++i)
        tick();
    EXPECT_EQ (button.getButtonText(), "SAVED");
    EXPECT_EQ (editor->quickSaveTicksLeft, 1);

    tick();
    EXPECT_EQ (button.getButtonText(), VelunkEditor::quickSaveText);
    EXPECT_EQ (editor->quickSaveTicksLeft, 0);

    // Nothing pending: a changed text stays.
    button.setButtonText ("SAVED");
    // With the counter at zero, ticks leave the text alone and the counter stays at zero rather
    // than going below it.
    for (int i = 0; i < VelunkEditor::quickSaveShownTicks + 1; ++i)
        tick();
    EXPECT_EQ (button.getButtonText(), "SAVED");
    EXPECT_EQ (editor->quickSaveTicksLeft, 0);
}

TEST_F (EditorTimer, PresetChipsAreRefreshedOnEveryFifteenthTick)
{
    // Counting from zero, fourteen ticks leave 14 and the fifteenth wraps the counter back to 0.
    editor->presetLabelTicks = 0;
    for (int i = 0; i < 14; ++i)
        tick();
    EXPECT_EQ (editor->presetLabelTicks, 14);
    tick();
    EXPECT_EQ (editor->presetLabelTicks, 0);
}

TEST_F (EditorTimer, TheAnimatedFinishDriftsOnlyWhileSelected)
{
    auto& recorder = rig::RepaintRecorder::install (*editor);
    // One tick's repaints are dropped so that only what follows the finish change is judged.
    tick();
    recorder.areas.clear();

    velunk::applyTheme (velunk::auroraTheme);
    const auto table = velunk::themeDefs()[(size_t) velunk::auroraTheme];
    const auto generation = velunk::gThemeGen;
    const auto phase = velunk::gAuroraPhase;
    tick();
    // Each selected tick advances the phase by 1/720 and wraps at 1. For example, 0.9995 + 0.00139
    // = 1.00089 becomes 0.00089.
    EXPECT_NEAR (velunk::gAuroraPhase, std::fmod (phase + 1.0f / 720.0f, 1.0f), 1.0e-6f);
    // The live colour has drifted from the finish's table, yet the generation is unchanged:
    // drifting does not count as a new finish.
    EXPECT_NE (velunk::colours::knobBlue, table.colour (velunk::ThemeDef::slotKnobBlue));
    EXPECT_EQ (velunk::gThemeGen, generation);
    // The whole visible part of the content must be repainted, that is, its area clipped to the
    // editor's bounds.
    EXPECT_TRUE (recorder.covered().contains (inEditor (editor->content).getIntersection (editor->getLocalBounds())));

    // Another finish: the first tick brings it to every widget; from then on
    // its own colours stay, the phase rests, nothing repaints.
    velunk::applyTheme (0);
    // This first tick carries the new finish to every widget, and its repaints are then dropped.
    tick();
    recorder.areas.clear();
    const auto resting = velunk::gAuroraPhase;
    tick();
    EXPECT_EQ (velunk::gAuroraPhase, resting);
    EXPECT_EQ (velunk::colours::knobBlue, velunk::themeDefs()[0].colour (velunk::ThemeDef::slotKnobBlue));
    EXPECT_TRUE (recorder.areas.empty()) << recorder.covered().toString();
}

TEST_F (EditorTimer, CablesNoPanelShowsAreNotRedrawnOnEveryTick)
{
    // A patch whose every cable joins modules outside the case.
    {
        // The cable list is replaced under the graph's edit lock. The lock's scope ends before the
        // editor rebuilds its cables.
        const juce::ScopedLock edit (processor.graph.editLock);
        processor.graph.commit ({ { processor.indexForKey ("osc9"), ports::osc::out::final,
                                    processor.indexForKey ("lpgQ"), ports::lpg::in::in1 } });
    }
    // The overlay is rebuilt from the new patch. Neither end has a shown panel, so nothing is
    // drawn.
    editor->refreshCables();
    ASSERT_TRUE (editor->overlay.drawn.empty());

    auto& recorder = rig::RepaintRecorder::install (*editor);
    tick();
    // The first tick after the rebuild may repaint. Only the ten ticks after it must repaint
    // nothing.
    recorder.areas.clear();
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_TRUE (recorder.areas.empty()) << recorder.covered().toString();
}

} // namespace
