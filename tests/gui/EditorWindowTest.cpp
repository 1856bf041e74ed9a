// The editor window in-process: first open, the top bar, the history arrows,
// the dice buttons, the animation toggle and the keyboard shortcut.

#include "gui/EditorFixture.h"

#include "look/PaletteGuard.h"

#include <look/Palette.h>
#include <editor/PluginEditor.h>
#include <processor/Animator.h>
#include <frame/KnobSets.h>
#include <panels/Knobs.h>
#include <processor/PluginProcessor.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace rig = velunk::rig;
using velunk::rig::GuiTest;

namespace
{

juce::String cablesXml (VelunkProcessor& p)
{
    return p.parameters.state.getChildWithName ("CABLES").toXmlString();
}

// One processor and its editor on the desktop; clicks go through the
// editor's window like the window system's own.
struct EditorFixture : rig::EditorTest
{
    void open() { rig::EditorTest::open (true); }

    // Clicks land at the component's centre. The modifiers given are those of the press, left
    // button by default.
    void click (juce::Component& c, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        mouseOn (c).click (c.getLocalBounds().getCentre().toFloat(), mods);
    }
};

// A right press and a ctrl-left press are the two presses that the dice treat as asking for
// options.
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys ctrlLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

TEST_F (EditorFixture, FirstOpenRollsAPatchOutsideTheHistory)
{
    // The patch is captured before the first open, to show that opening replaced it.
    const auto defaultCables = cablesXml (processor);
    ASSERT_FALSE (processor.parameters.state.hasProperty ("opened"));

    // Opening a state never opened before marks it opened and rolls a patch. The roll is not
    // recorded, so both history arrows stay disabled.
    open();
    EXPECT_TRUE ((bool) processor.parameters.state.getProperty ("opened"));
    EXPECT_NE (cablesXml (processor), defaultCables);
    EXPECT_TRUE (processor.history.entries.empty());
    EXPECT_FALSE (editor->historyBackButton.isEnabled());
    EXPECT_FALSE (editor->historyForwardButton.isEnabled());
    EXPECT_TRUE (editor->historyBackButton.getTooltip().contains ("(No rolls yet)"));
    EXPECT_TRUE (editor->historyForwardButton.getTooltip().contains ("(No rolls yet)"));

    // No stored zoom: the fitted one, never above 1.
    ASSERT_TRUE (processor.parameters.state.hasProperty ("zoom"));
    EXPECT_LE ((double) processor.parameters.state.getProperty ("zoom"), 1.0);

    // Reopening the same state shows the stored patch.
    const auto rolled = cablesXml (processor);
    // The second open finds the state marked opened and rolls nothing, so the stored patch stays.
    close();
    open();
    EXPECT_EQ (cablesXml (processor), rolled);
}

TEST_F (EditorFixture, RandomByALeftClickRecordsOneStepAndBackRestoresTheFirstOpenPatch)
{
    open();
    const auto firstOpenCables = processor.graph.copyCables();
    const auto firstOpenXml = cablesXml (processor);

    click (editor->randomButton);
    // The click records the first-open patch and the rolled one, giving two entries with the
    // cursor on the second (zero-based 1). The tooltip counts from one: 2 / 2.
    ASSERT_EQ (processor.history.entries.size(), 2u);
    EXPECT_EQ (processor.history.cursor, 1);
    EXPECT_TRUE (editor->historyBackButton.isEnabled());
    EXPECT_FALSE (editor->historyForwardButton.isEnabled());
    EXPECT_EQ (editor->historyBackButton.getTooltip(),
               "Previous patch in history (2 / 2). Keeps up to 100 patches this session.");
    const auto rolledXml = cablesXml (processor);

    // Back restores the first-open patch both in the graph and in the stored state. The forward
    // tooltip then shows position 1 of 2.
    click (editor->historyBackButton);
    EXPECT_EQ (processor.history.cursor, 0);
    EXPECT_TRUE (processor.graph.copyCables() == firstOpenCables);
    EXPECT_EQ (cablesXml (processor), firstOpenXml);
    EXPECT_FALSE (editor->historyBackButton.isEnabled());
    EXPECT_TRUE (editor->historyForwardButton.isEnabled());
    EXPECT_EQ (editor->historyForwardButton.getTooltip(),
               "Next patch in history (1 / 2). A new roll replaces the forward history.");

    click (editor->historyForwardButton);
    EXPECT_EQ (processor.history.cursor, 1);
    EXPECT_EQ (cablesXml (processor), rolledXml);
}

TEST_F (EditorFixture, PopupPressesOnTheDiceOpenOptionsAndRollNothing)
{
    open();
    const auto before = cablesXml (processor);

    int opened = 0;
    for (auto* dice : { &editor->randomButton, &editor->repatchButton, &editor->reknobButton, &editor->animateButton })
    {
        // The options handler is replaced by a counter. Four dice with two popup presses each must
        // give exactly 8.
        dice->onRightClick = [&opened] { ++opened; };
        click (*dice, rightButton);
        click (*dice, ctrlLeftButton);
    }
    EXPECT_EQ (opened, 8);
    EXPECT_TRUE (processor.history.entries.empty());
    EXPECT_EQ (cablesXml (processor), before);
    EXPECT_FALSE (editor->animateButton.getToggleState());
    EXPECT_EQ (editor->animateButton.getButtonText(), "ANIMATE");
}

TEST_F (EditorFixture, EveryRecordedButtonAddsOneHistoryStep)
{
    open();
    // The program is set directly rather than by a button, so it adds no history step.
    processor.setCurrentProgram (0);

    click (editor->prevPatchButton); // stays at the first patch, still a step
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    click (editor->nextPatchButton);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    click (editor->repatchButton);
    click (editor->reknobButton);

    // Three more recorded changes after the first: 5 states, cursor on the last.
    EXPECT_EQ (processor.history.entries.size(), 5u);
    EXPECT_EQ (processor.history.cursor, 4);
    EXPECT_TRUE (editor->historyBackButton.getTooltip().contains ("(5 / 5)"));

    // At the last program the next button cannot move on, but its press is still recorded: 6
    // entries.
    processor.setCurrentProgram (processor.getNumPrograms() - 1);
    click (editor->nextPatchButton);
    EXPECT_EQ (processor.getCurrentProgram(), processor.getNumPrograms() - 1);
    EXPECT_EQ (processor.history.entries.size(), 6u);
}

TEST_F (EditorFixture, HistoryStepsBringTheirFinishAndAFailedStepChangesNothing)
{
    processor.parameters.state.setProperty ("theme", 3, nullptr);
    processor.parameters.state.setProperty ("cableway", 2, nullptr);
    // Opening applies the finish and cable set stored in the state.
    open();
    EXPECT_EQ (velunk::gThemeIndex, 3);
    EXPECT_EQ (velunk::gCableWay, 2);

    // A recorded change that also takes another finish.
    processor.performPatchChange (
        [this]
        {
            processor.parameters.state.setProperty ("theme", 9, nullptr);
            processor.parameters.state.setProperty ("cableway", 5, nullptr);
            velunk::applyTheme (9);
            velunk::applyCableWay (5);
        });
    editor->recallHistory (-1);
    EXPECT_EQ (velunk::gThemeIndex, 3);
    EXPECT_EQ (velunk::gCableWay, 2);

    // At the start of the history a step back is refused: palette untouched.
    velunk::applyTheme (11);
    const auto accent = velunk::colours::accent;
    const int generation = velunk::gThemeGen;
    editor->recallHistory (-1);
    EXPECT_EQ (velunk::gThemeIndex, 11);
    EXPECT_EQ (velunk::gThemeGen, generation);
    EXPECT_EQ (velunk::colours::accent, accent);

    // Forward returns to the recorded entry and applies its finish 9 and cable set 5.
    editor->recallHistory (1);
    EXPECT_EQ (velunk::gThemeIndex, 9);
    EXPECT_EQ (velunk::gCableWay, 5);
}

TEST_F (EditorFixture, RandomRollsAFinishAndCableSetWhenAsked)
{
    // The state is marked opened so the open rolls nothing. The one click is then the only roll
    // that changes the finish.
    processor.parameters.state.setProperty ("opened", true, nullptr);
    processor.parameters.state.setProperty ("randTheme", true, nullptr);
    processor.parameters.state.setProperty ("randCableWay", true, nullptr);
    open();

    const int generation = velunk::gThemeGen;
    click (editor->randomButton);
    // One roll bumps the generation exactly once, and the rolled indices are written into the
    // state to match the globals.
    EXPECT_EQ (velunk::gThemeGen, generation + 1);
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("theme"), velunk::gThemeIndex);
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("cableway"), velunk::gCableWay);
}

TEST_F (EditorFixture, TopBarPlacesEveryControlAndNamesTheHistoryButtons)
{
    open();
    auto& e = *editor;
    // Each row gives a control's expected x and width. Every control sits at y 8 with height 22,
    // directly inside content.
    const struct
    {
        juce::Component* control;
        int x, width;
        const char* text;
    } bar[] = {
        { &e.systemButton, 360, 70, "SYSTEM" },
        { &e.patchNameButton, 440, 192, "" },
        { &e.prevPatchButton, 638, 24, "<" },
        { &e.nextPatchButton, 664, 24, ">" },
        { &e.libraryButton, 694, 74, "LIBRARY" },
        { &e.quickSaveButton, 774, 72, "QUICK SAVE" },
        { &e.flowButton, 852, 50, "FLOW" },
        { &e.hintsButton, 906, 54, "HINTS" },
        { &e.themeButton, 964, 58, "THEME" },
        { &e.historyBackButton, 1028, 24, "\xe2\x86\x90" },
        { &e.historyForwardButton, 1056, 24, "\xe2\x86\x92" },
        { &e.randomButton, 1086, 64, "RANDOM" },
        { &e.repatchButton, 1154, 72, "REPATCH" },
        { &e.reknobButton, 1230, 68, "REKNOB" },
        { &e.animateButton, 1302, 74, "ANIMATE" },
        { &e.zoomOutButton, 1454, 22, "-" },
        { &e.zoomInButton, 1478, 22, "+" },
        { &e.fitButton, 1502, 34, "FIT" },
        { &e.fullButton, 1540, 46, "FULL" },
    };
    for (const auto& c : bar)
    {
        EXPECT_EQ (c.control->getBounds(), juce::Rectangle<int> (c.x, 8, c.width, 22)) << c.text;
        EXPECT_EQ (c.control->getParentComponent(), &e.content) << c.text;
        // The title is skipped because its text is written by the tick. The other entries are all
        // buttons, and their byte strings are read as UTF-8.
        if (c.control != &e.patchNameButton)
        {
            EXPECT_EQ (dynamic_cast<juce::Button*> (c.control)->getButtonText(), juce::String::fromUTF8 (c.text));
        }
    }
    // The title is the display tick's to write, whenever it runs.
    e.timerCallback();
    EXPECT_TRUE (e.patchNameButton.getButtonText().isNotEmpty());

    EXPECT_EQ (e.historyBackButton.getName(), "Patch history back");
    EXPECT_EQ (e.historyForwardButton.getName(), "Patch history forward");
    EXPECT_EQ (e.quickSaveButton.getName(), "Quick save patch");
    EXPECT_EQ (e.quickSaveButton.getTooltip(), "Generate a new name and save this patch to My Patches.");
    EXPECT_EQ (e.hintsButton.getTooltip(), "Show suggested patch destinations while dragging a cable.");

    // Not in a resizable window: no full screen to offer.
    EXPECT_FALSE (e.fullButton.isEnabled());
    EXPECT_EQ (e.getNumChildComponents() >= 1, true);
    // The viewport shows zoomHolder, which holds content: this is the chain through which zoom is
    // applied.
    EXPECT_EQ (e.viewport.getViewedComponent(), &e.zoomHolder);
    EXPECT_EQ (e.content.getParentComponent(), &e.zoomHolder);
}

TEST_F (EditorFixture, FlowAndHintsFollowTheStateAndWriteIt)
{
    // FLOW is stored off before opening, so the button and overlay must start off while HINTS
    // keeps its default on.
    processor.parameters.state.setProperty ("flow", false, nullptr);
    open();
    EXPECT_FALSE (editor->flowButton.getToggleState());
    EXPECT_FALSE (editor->overlay.flowOn);
    EXPECT_TRUE (editor->hintsButton.getToggleState());

    click (editor->flowButton);
    EXPECT_TRUE (editor->overlay.flowOn);
    EXPECT_TRUE ((bool) processor.parameters.state.getProperty ("flow"));

    click (editor->hintsButton);
    EXPECT_FALSE ((bool) processor.parameters.state.getProperty ("patchHints"));
    // Neither toggle is a patch change, so the history stays empty.
    EXPECT_TRUE (processor.history.entries.empty());
}

TEST_F (EditorFixture, AnimateTogglesAnimationWithoutAHistoryStep)
{
    processor.parameters.state.setProperty ("opened", true, nullptr);
    open();

    click (editor->animateButton);
    EXPECT_TRUE (editor->animateButton.getToggleState());
    EXPECT_EQ (editor->animateButton.getButtonText(), "ANIM ON");
    // Turning animation on leaves an animator in the processor, with its on flag set and animOn
    // stored.
    ASSERT_NE (processor.animator, nullptr);
    EXPECT_TRUE (processor.animator->on);
    EXPECT_TRUE ((bool) processor.parameters.state.getProperty ("animOn"));
    EXPECT_TRUE (processor.history.entries.empty());

    click (editor->animateButton);
    EXPECT_EQ (editor->animateButton.getButtonText(), "ANIMATE");
    EXPECT_FALSE (processor.animator->on);
}

TEST_F (EditorFixture, ReopeningWithAnimationOnShowsItAndBadgesTheAnimatedPanels)
{
    processor.parameters.state.setProperty ("opened", true, nullptr);
    processor.parameters.state.setProperty ("animOn", true, nullptr);
    open();
    EXPECT_EQ (editor->animateButton.getButtonText(), "ANIM ON");
    ASSERT_NE (processor.animator, nullptr);
    ASSERT_FALSE (processor.animator->lanes.empty());

    // The panel that owns the first animated lane's parameter is found through its owner key. The
    // midi panel serves as one without animation.
    const auto animatedKey = processor.ownerKeyForParam (processor.animator->lanes.front().param->paramID);
    auto& animated = editor->pool[(size_t) editor->poolIndex.at (animatedKey)];
    auto& quiet = editor->pool[(size_t) editor->poolIndex.at ("midi")];
    // ensurePanel is called so both entries hold a panel before the badges are set.
    ASSERT_NE (editor->ensurePanel (animated), nullptr);
    ASSERT_NE (editor->ensurePanel (quiet), nullptr);

    editor->refreshAnimationBadges();
    EXPECT_TRUE (animated.panel->animSelected);
    EXPECT_FALSE (quiet.panel->animSelected);

    click (editor->animateButton);
    // Turning animation off clears the badge on the animated panel.
    EXPECT_FALSE (animated.panel->animSelected);
}

TEST_F (EditorFixture, KnobOptOutHookWritesTheStateAndIsEmptiedWithTheEditor)
{
    processor.parameters.state.setProperty ("opened", true, nullptr);
    processor.parameters.state.setProperty ("knobHeld", "osc1.timbre", nullptr);
    open();
    auto& optOut = processor.knobSets.optOut;
    // The stored held list is loaded into the opt-out set on open, so a held knob reports itself
    // not on.
    EXPECT_FALSE (optOut.isOn ("osc1.timbre"));

    optOut.set ("osc2.fine", false);
    // Holding a second knob rewrites the comma list in the state and switches the knob mode to
    // custom.
    EXPECT_EQ (processor.parameters.state.getProperty ("knobHeld").toString(), "osc1.timbre,osc2.fine");
    EXPECT_EQ (processor.parameters.state.getProperty ("animKnobMode").toString(), "custom");

    close();
    // Closing empties every hook the editor set, so later callbacks reach no deleted editor.
    EXPECT_FALSE (optOut.onChanged);
    EXPECT_FALSE (processor.onPatchChanged);
    EXPECT_FALSE (processor.onCabinetChanged);
}

// The knob of one parameter among a component's descendants; null when none.
velunk::RClickSlider* knobFor (juce::Component& root, const juce::String& id)
{
    // The search is depth-first in child order and returns the first match. Sliders without a
    // parameter are passed over but still searched below.
    for (auto* child : root.getChildren())
    {
        if (auto* slider = dynamic_cast<velunk::RClickSlider*> (child))
            if (slider->touchParam != nullptr && slider->touchParam->getParameterID() == id)
                return slider;
        if (auto* found = knobFor (*child, id))
            return found;
    }
    return nullptr;
}

// Two instances in one host, each with its editor: each loads, toggles and
// stores its own held knobs, and closing one editor leaves the other's hook.
TEST_F (GuiTest, TwoInstancesKeepTheirOwnHeldKnobsAndHooks)
{
    velunk::test::PaletteGuard palette;
    VelunkProcessor first, second;
    first.parameters.state.setProperty ("opened", true, nullptr);
    first.parameters.state.setProperty ("knobHeld", "osc1.timbre", nullptr);
    second.parameters.state.setProperty ("opened", true, nullptr);
    second.parameters.state.setProperty ("knobHeld", "osc2.fine", nullptr);

    auto firstEditor = std::make_unique<VelunkEditor> (first);
    auto secondEditor = std::make_unique<VelunkEditor> (second);
    // Pending messages are dispatched so that both editors finish loading before their held knobs
    // are read.
    dispatch();
    EXPECT_EQ (first.knobSets.optOut.toStorage(), "osc1.timbre");
    EXPECT_EQ (second.knobSets.optOut.toStorage(), "osc2.fine");

    // The processor is told before the editor is destroyed, the same order a host uses. This
    // empties only the second instance's hook.
    second.editorBeingDeleted (secondEditor.get());
    secondEditor.reset();
    EXPECT_FALSE (second.knobSets.optOut.onChanged);

    // A right-click on a knob of the editor still open reaches its own state.
    auto& entry = firstEditor->pool[(size_t) firstEditor->poolIndex.at ("osc1")];
    ASSERT_NE (firstEditor->ensurePanel (entry), nullptr);
    auto* coarse = knobFor (*entry.panel, "osc1.coarse");
    ASSERT_NE (coarse, nullptr);
    // The right-click holds osc1.coarse in the first instance's state alone, stored ahead of
    // osc1.timbre, while the second instance is unchanged.
    coarse->onRightClick();
    EXPECT_EQ (first.parameters.state["knobHeld"].toString(), "osc1.coarse,osc1.timbre");
    EXPECT_EQ (second.parameters.state["knobHeld"].toString(), "osc2.fine");
    EXPECT_EQ (second.knobSets.optOut.toStorage(), "osc2.fine");

    // Each instance's saved state brings its own held knobs into a new one.
    for (auto* source : { &first, &second })
    {
        juce::MemoryBlock saved;
        source->getStateInformation (saved);
        VelunkProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        // The editor is declared after its processor, so it is destroyed first at the end of each
        // pass.
        auto editor = std::make_unique<VelunkEditor> (restored);
        EXPECT_EQ (restored.knobSets.optOut.toStorage(), source->parameters.state["knobHeld"].toString());
        restored.editorBeingDeleted (editor.get());
    }

    first.editorBeingDeleted (firstEditor.get());
    firstEditor.reset();
    dispatch();
}

// Editors built and destroyed while another thread keeps announcing patch and
// case changes: the asynchronous update must never reach a deleted editor.
// The announcements are counted out to the other thread as each editor is
// built and as it goes, so they arrive while it is, and the work does not
// grow with how fast that thread runs beside this one. Also run under
// AddressSanitizer by the test script.
TEST_F (GuiTest, TwentyEditorsComeAndGoWhileChangesArrive)
{
    velunk::test::PaletteGuard palette;
    VelunkProcessor processor;
    // The processor is prepared once and shared by all twenty editors.
    processor.prepareToPlay (48000.0, 256);

    std::mutex mutex;
    std::condition_variable wake;
    int granted = 0, announced = 0;
    bool finished = false;
    // Each grant allows the announcer twenty-five more announcements and wakes it.
    const auto grant = [&]
    {
        constexpr int announcementsAtOnce = 25;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            granted += announcementsAtOnce;
        }
        wake.notify_one();
    };
    std::thread announcer (
        [&]
        {
            for (;;)
            {
                {
                    std::unique_lock<std::mutex> lock (mutex);
                    // The thread sleeps until an announcement is granted or the test finishes.
                    // Once finished it still uses up every grant before returning, which the final
                    // count check relies on.
                    wake.wait (lock, [&] { return announced < granted || finished; });
                    if (announced == granted)
                        return;
                    ++announced;
                }
                // The announcements are made outside the lock, so grants from the test thread
                // never wait on them.
                processor.notifyPatchChanged();
                processor.notifyCabinetChanged();
            }
        });

    // Three grants per round, at build, while shown and at teardown, make 75 announcements per
    // round and 1500 in all.
    for (int round = 0; round < 20; ++round)
    {
        // Every other editor opens a fresh state and rolls its first patch.
        if (round % 2 == 0)
            processor.parameters.state.removeProperty ("opened", nullptr);

        grant();
        auto editor = std::make_unique<VelunkEditor> (processor);
        {
            rig::OnDesktop onDesktop (*editor);
            dispatch();
            grant();
            editor->timerCallback();
            // Rounds 0, 5, 10 and 15 also roll a patch by clicking RANDOM.
            if (round % 5 == 0)
                mouseOn (editor->randomButton).click (editor->randomButton.getLocalBounds().getCentre().toFloat());
            dispatch();
        }
        grant();
        // The processor is told before the editor goes, so its patch hook is already empty when
        // the editor is destroyed.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_FALSE (processor.onPatchChanged);
        // Updates queued before the editor went are delivered here and must not reach it.
        dispatch();
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished = true;
    }
    wake.notify_one();
    announcer.join();
    dispatch();
    // Every granted announcement was made, so the announcer ran through all three phases of each
    // round.
    EXPECT_EQ (announced, granted);
}

} // namespace
