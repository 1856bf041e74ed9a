// The theme, system, program slot and module preset menus, read through the
// menus' own item iterator and picked through the items' actions; the save
// dialog and the clipboard under the test's X server.

#include "frame/MalformedUtf8.h"
#include "gui/MenuRig.h"

#include <editor/EditorMenus.h>
#include <editor/ModuleSettings.h>
#include <look/Palette.h>
#include <presets/ModulePresetStore.h>
#include <presets/PatchLibrary.h>
#include <presets/Presets.h>

#include "presets/NameCases.h"

namespace rig = velunk::rig;
using qorv::ModulePresetStore;
using velunk::test::EditorMenuFixture;
using velunk::test::findItem;
using velunk::test::itemsOf;
using velunk::test::pick;

namespace
{
using Item = juce::PopupMenu::Item;

// Reduces one menu level to its texts, with each separator written as "--", so a whole level can
// be checked against a single StringArray. Section headers and submenu entries keep their own
// text.
juce::StringArray textsOf (const std::vector<const Item*>& items)
{
    juce::StringArray texts;
    for (auto* item : items)
        texts.add (item->isSeparator ? juce::String ("--") : item->text);
    return texts;
}

// Collects the text of every ticked item. The true flag makes itemsOf reach into submenus: the
// theme test finds "Studio blacks" ticked inside the cable submenu.
juce::StringArray tickedOf (const juce::PopupMenu& menu)
{
    juce::StringArray ticked;
    for (auto* item : itemsOf (menu, true))
        if (item->isTicked)
            ticked.add (item->text);
    return ticked;
}

// Every test here starts with the fixture's own SetUp and then open(), in that order, so the
// editor each test uses is already open.
struct MenuTest : EditorMenuFixture
{
    void SetUp() override
    {
        EditorMenuFixture::SetUp();
        open();
    }
};

// Theme 4 and cable set 2 come back as the ticks on "Blueprint" and "Studio blacks". Finishes
// start at item 1 after the header, so theme 4 sits at item 5, and cable sets count from 0 at
// "Match the finish". By the same counting, "Neon" is theme 3 and "Pastel" is cable set 4.
TEST_F (MenuTest, ThemeMenuTicksTheCurrentFinishAndCableSetAndAddsNoHistoryStep)
{
    velunk::applyTheme (4);
    velunk::applyCableWay (2);
    const auto menu = velunk::menus::themeMenu (*editor);

    const auto top = itemsOf (menu);
    // Twenty items are one header, seventeen finishes at items 1 to 17, one separator and the
    // cable submenu. That is why the last finish is item 17 and the submenu is item 19.
    ASSERT_EQ (top.size(), 20u);
    EXPECT_TRUE (top[0]->isSectionHeader);
    EXPECT_EQ (top[0]->text, "PANEL FINISH");
    for (int i = 0; i < velunk::numThemes; ++i)
        EXPECT_EQ (top[(size_t) i + 1]->text, velunk::themeDefs()[(size_t) i].name);
    EXPECT_EQ (top[1]->text, "Classic Silver");
    EXPECT_EQ (top[17]->text, "Abduction Beam");
    EXPECT_TRUE (top[18]->isSeparator);
    ASSERT_NE (top[19]->subMenu, nullptr);
    EXPECT_EQ (top[19]->text, "Cable colours");
    EXPECT_EQ (textsOf (itemsOf (*top[19]->subMenu)),
               juce::StringArray ({ "Match the finish", "Classic bananas", "Studio blacks", "Highlighter", "Pastel",
                                    "Signal corps", "Copper + ice" }));
    EXPECT_EQ (tickedOf (menu), juce::StringArray ({ "Blueprint", "Studio blacks" }));
    // The true flag checks submenu items as well, so not one finish or cable set may be disabled.
    for (auto* item : itemsOf (menu, true))
        EXPECT_TRUE (item->isEnabled) << item->text;

    ASSERT_TRUE (pick (menu, "Neon"));
    ASSERT_TRUE (pick (menu, "Pastel"));
    // A pick writes both the global and the processor's state property, so the choice is kept with
    // the plugin's state.
    EXPECT_EQ (velunk::gThemeIndex, 3);
    EXPECT_EQ (velunk::gCableWay, 4);
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("theme"), 3);
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("cableway"), 4);
    // Changing the look is not an undo step, so the history stays empty after both picks.
    EXPECT_TRUE (processor.history.entries.empty());
    // A freshly built menu ticks the new choices, which shows the ticks are read from state each
    // time the menu is built.
    EXPECT_EQ (tickedOf (velunk::menus::themeMenu (*editor)), juce::StringArray ({ "Neon", "Pastel" }));
}

TEST_F (MenuTest, SystemMenuSizesTheCaseTogglesMidiAndRecordsRandomizeAndClear)
{
    const auto menu = velunk::menus::systemMenu (*editor);
    const auto top = itemsOf (menu);
    EXPECT_EQ (textsOf (top),
               juce::StringArray ({ "Case size", "--", "Random patches use MIDI input",
                                    "Randomize system  (rack + patch)", "Clear system  (silence + init)" }));
    EXPECT_EQ (textsOf (itemsOf (*top[0]->subMenu)),
               juce::StringArray ({ "4 WLS case", "6 WLS case", "12 WLS case", "18 WLS case", "24 WLS case" }));
    // A fresh processor ticks the 24-wide case and has random patches following MIDI.
    EXPECT_EQ (tickedOf (menu), juce::StringArray ({ "24 WLS case", "Random patches use MIDI input" }));

    // A size from a loaded patch that the menu does not offer ticks none.
    processor.setCaseSize (7);
    EXPECT_EQ (tickedOf (velunk::menus::systemMenu (*editor)), juce::StringArray ({ "Random patches use MIDI input" }));

    // Each pick builds a new system menu, so every action works on the processor's state at that
    // moment.
    ASSERT_TRUE (pick (velunk::menus::systemMenu (*editor), "12 WLS case"));
    EXPECT_EQ (processor.getCaseSize(), 12);
    ASSERT_TRUE (pick (velunk::menus::systemMenu (*editor), "Random patches use MIDI input"));
    // hasProperty shows that switching MIDI off stores an explicit false rather than removing the
    // property.
    EXPECT_TRUE (processor.parameters.state.hasProperty ("randomMidi"));
    EXPECT_FALSE ((bool) processor.parameters.state.getProperty ("randomMidi"));
    // The case size and the MIDI switch add no history entries.
    EXPECT_TRUE (processor.history.entries.empty());

    // The cables as they were before any history step, to compare against after undoing.
    const auto before = processor.parameters.state.getChildWithName ("CABLES").toXmlString();
    ASSERT_TRUE (pick (velunk::menus::systemMenu (*editor), "Randomize system  (rack + patch)"));
    // Randomize adds two history entries and turns on the editor's back button.
    EXPECT_EQ (processor.history.entries.size(), 2u);
    EXPECT_TRUE (editor->historyBackButton.isEnabled());
    ASSERT_TRUE (pick (velunk::menus::systemMenu (*editor), "Clear system  (silence + init)"));
    // Clear adds a single entry, taking the count to three, and leaves only the "midi" and "out"
    // modules placed.
    EXPECT_EQ (processor.history.entries.size(), 3u);
    EXPECT_EQ (processor.getPlacedModules(), juce::StringArray ({ "midi", "out" }));

    // Two steps back from three entries restore the cables from before randomizing. The case size
    // stays at 12 and MIDI stays off: only "12 WLS case" is ticked afterwards.
    editor->recallHistory (-1);
    editor->recallHistory (-1);
    EXPECT_EQ (processor.parameters.state.getChildWithName ("CABLES").toXmlString(), before);
    EXPECT_EQ (tickedOf (velunk::menus::systemMenu (*editor)), juce::StringArray ({ "12 WLS case" }));
}

TEST_F (MenuTest, SlotMenuOffersFactoryPatchesAndLibraryFilesByTheirIdentifiers)
{
    const auto root = qorv::PatchLibrary::root();
    // Three patches go into one category folder and two into another; the library submenu below
    // shows these as its first two folders.
    for (auto name : { "Atmospheric/a1.qzp", "Atmospheric/a2.qzp", "Atmospheric/a3.qzp", "FX/f1.qzp", "FX/f2.qzp" })
        ASSERT_TRUE (velunk::test::writeText (root.getChildFile (name), "<PARAMS/>"));

    const auto menu = velunk::menus::slotMenu (*editor, 0);
    const auto top = itemsOf (menu);
    ASSERT_EQ (top.size(), 5u);
    EXPECT_TRUE (top[0]->isSectionHeader);
    EXPECT_EQ (top[0]->text, "SLOT 1");
    EXPECT_EQ (top[1]->itemID, velunk::menus::slotRollFresh);
    EXPECT_EQ (top[1]->text, "Roll fresh on next visit");
    EXPECT_TRUE (top[2]->isSeparator);
    EXPECT_EQ (top[3]->text, "Factory preset");
    EXPECT_EQ (top[4]->text, "Library patch");
    // Slot indices count from zero and headers from one, so slot 7 is shown as "SLOT 8".
    EXPECT_EQ (itemsOf (velunk::menus::slotMenu (*editor, 7))[0]->text, "SLOT 8");
    EXPECT_TRUE (tickedOf (menu).isEmpty());

    // One submenu per category in table order, sixteen patches each, 100 + index.
    const auto categories = itemsOf (*top[3]->subMenu);
    EXPECT_EQ (textsOf (categories), juce::StringArray ({ "Melodic", "Sequences", "Songlines", "Rhythmic",
                                                          "Atmospheric", "FX", "Spectral" }));
    // IDs run on across the categories: seven categories of sixteen give 112, so the last patch
    // has ID 211.
    int index = 0;
    for (auto* category : categories)
        for (auto* item : itemsOf (*category->subMenu))
        {
            EXPECT_EQ (item->itemID, 100 + index);
            EXPECT_EQ (item->text, presets::factory()[(size_t) index].name);
            ++index;
        }
    EXPECT_EQ (index, 112);

    // Every category folder, empty ones too; files numbered across them.
    const auto library = itemsOf (*top[4]->subMenu);
    EXPECT_EQ (textsOf (library), qorv::PatchLibrary::categories());
    const auto atmospheric = itemsOf (*library[0]->subMenu), fx = itemsOf (*library[1]->subMenu);
    EXPECT_EQ (textsOf (atmospheric), juce::StringArray ({ "a1", "a2", "a3" }));
    // Library IDs are 10000 plus a number that runs across the folders: a1..a3 get 10000..10002,
    // then f1 and f2 get 10003 and 10004.
    EXPECT_EQ (atmospheric[2]->itemID, 10002);
    EXPECT_EQ (fx[0]->itemID, 10003);
    EXPECT_EQ (fx[1]->itemID, 10004);
    // A category folder with no files still appears, as an empty submenu.
    EXPECT_TRUE (itemsOf (*library[2]->subMenu).empty());

    // The choice only names what the slot will load.
    const auto state = processor.parameters.state;
    const auto cables = state.getChildWithName ("CABLES").toXmlString();
    // Calling the action directly does the same as a pick: the slot property becomes "l:" plus the
    // file's full path.
    fx[0]->action();
    EXPECT_EQ (state.getProperty ("prgSlot0").toString(), "l:" + root.getChildFile ("FX/f1.qzp").getFullPathName());
    ASSERT_TRUE (pick (*categories[0]->subMenu, presets::factory()[2].name)); // the third Melodic patch
    EXPECT_EQ (state.getProperty ("prgSlot0").toString(), "f:2");
    // Category 5 covers factory indices 80 to 95 at sixteen a category, so index 80 is its first
    // patch and is stored as "f:80".
    ASSERT_TRUE (pick (*categories[5]->subMenu, presets::factory()[80].name));
    EXPECT_EQ (state.getProperty ("prgSlot0").toString(), "f:80");
    ASSERT_TRUE (pick (menu, "Roll fresh on next visit"));
    // Rolling fresh keeps the property but empties it, rather than removing it.
    EXPECT_TRUE (state.hasProperty ("prgSlot0"));
    EXPECT_EQ (state.getProperty ("prgSlot0").toString(), "");
    ASSERT_TRUE (pick (velunk::menus::slotMenu (*editor, 7), "a2"));
    EXPECT_EQ (state.getProperty ("prgSlot7").toString(),
               "l:" + root.getChildFile ("Atmospheric/a2.qzp").getFullPathName());
    // None of these picks touched the cables or added history; they only set what the slot will
    // load.
    EXPECT_EQ (state.getChildWithName ("CABLES").toXmlString(), cables);
    EXPECT_TRUE (processor.history.entries.empty());
}

TEST_F (MenuTest, PresetMenuListsFactoryAndUserPresetsAndTicksWhatTheModuleMatches)
{
    auto menu = velunk::menus::modulePresetMenu (*editor, "osc1", "osc");
    // The header uses the module's name in capitals, followed by the kind's eight factory presets
    // and then the fixed save, clipboard and reset entries.
    EXPECT_EQ (textsOf (itemsOf (menu)),
               juce::StringArray ({ "OSC1  PRESETS", "Pure Sine", "Soft Fold", "Deep Fold", "Metallic FM", "Bell",
                                    "Slow Vibrato", "Timbre Sweep", "Sub Bass", "--", "Save these settings...", "--",
                                    "Copy settings", "Paste settings", "--", "Reset this module" }));
    EXPECT_TRUE (itemsOf (menu)[0]->isSectionHeader);
    EXPECT_TRUE (tickedOf (menu).isEmpty()); // "Custom": nothing ticked, nothing to delete

    EXPECT_EQ (itemsOf (velunk::menus::modulePresetMenu (*editor, "seq", "seq"))[0]->text, "SEQ  PRESETS");
    // The header comes from the module name and not from its kind, so "seq2" reads "SEQ2
    // PRESETS".
    EXPECT_EQ (itemsOf (velunk::menus::modulePresetMenu (*editor, "seq2", "seq"))[0]->text, "SEQ2  PRESETS");

    ASSERT_TRUE (pick (menu, "Bell"));
    EXPECT_EQ (editor->currentPresetName ("osc1", "osc"), "Bell");
    // Picking a factory preset loads its values, here a modfreq of 780, and the module then
    // reports that preset's name.
    EXPECT_FLOAT_EQ (value ("osc1.modfreq"), 780.0f);

    // A user preset named like a factory one, with the same values: both are
    // ticked, and Delete removes the user's file.
    ASSERT_TRUE (ModulePresetStore::save ("osc", "Bell", processor.captureModule ("osc1")));
    ASSERT_TRUE (ModulePresetStore::save ("osc", "Other", { { ".timbre", 9.0f } }));
    menu = velunk::menus::modulePresetMenu (*editor, "osc1", "osc");
    const auto texts = textsOf (itemsOf (menu));
    // Header at 0, eight factory presets at 1..8 and a separator at 9 put the "YOURS" section at
    // 10, with the user presets "Bell" and "Other" following it.
    EXPECT_EQ (texts.indexOf ("YOURS"), 10);
    EXPECT_EQ (texts[11], "Bell");
    EXPECT_EQ (texts[12], "Other");
    // The user "Bell" was captured from the module just after loading the factory "Bell", so both
    // match its values and both are ticked.
    EXPECT_EQ (tickedOf (menu), juce::StringArray ({ "Bell", "Bell" }));
    ASSERT_TRUE (pick (menu, "Delete \"Bell\""));
    EXPECT_EQ (ModulePresetStore::names ("osc"), juce::StringArray ({ "Other" }));

    // Loading a user preset, then Reset.
    ASSERT_TRUE (pick (velunk::menus::modulePresetMenu (*editor, "osc1", "osc"), "Other"));
    EXPECT_FLOAT_EQ (value ("osc1.timbre"), 9.0f);
    EXPECT_EQ (editor->currentPresetName ("osc1", "osc"), "Other");
    ASSERT_TRUE (pick (velunk::menus::modulePresetMenu (*editor, "osc1", "osc"), "Reset this module"));
    // Reset brings the module back to the values of a freshly built processor.
    EXPECT_TRUE (velunk::moduleSettings::settingsMatch (processor, "osc1", VelunkProcessor().captureModule ("osc1")));
    // Loading, deleting and resetting presets adds no history.
    EXPECT_TRUE (processor.history.entries.empty());
}

TEST_F (MenuTest, DeletingAPresetRemovesExactlyItsOwnFile)
{
    // "Pad #2" saved through the dialog is the file "Pad 2.txt"; a hand-made
    // "Pad #2.txt" beside it is another file, never listed, never touched.
    set ("envA1.attack", 0.3f);
    editor->saveModulePreset ("envA", "env");
    // dispatch() runs pending messages before openAlert() looks for the dialog; the same order is
    // used after each button press.
    dispatch();
    auto* dialog = openAlert();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Pad #2");
    // Button 1 is Save; button 0, used below, dismisses the dialog without saving.
    dialog->exitModalState (1);
    dispatch();
    // The user is told the name it was saved under.
    auto* told = openAlert();
    ASSERT_NE (told, nullptr);
    EXPECT_TRUE (told->getDescription().contains ("Saved as \"Pad 2\": a file name cannot hold #."))
        << told->getDescription();
    told->exitModalState (0);
    dispatch();
    EXPECT_EQ (openAlert(), nullptr);

    const auto dir = ModulePresetStore::dirFor ("env");
    ASSERT_TRUE (dir.getChildFile ("Pad 2.txt").existsAsFile());
    ASSERT_TRUE (velunk::test::writeText (dir.getChildFile ("Pad #2.txt"), "1.attack=0.3"));
    // The store lists only the name it saved under, so the hand-made file never shows up.
    EXPECT_EQ (ModulePresetStore::names ("env"), juce::StringArray ({ "Pad 2" }));

    const auto menu = velunk::menus::modulePresetMenu (*editor, "envA", "env");
    // With no listing, the hand-made file also gets no Delete entry.
    EXPECT_EQ (findItem (menu, "Delete \"Pad #2\""), nullptr);
    ASSERT_TRUE (pick (menu, "Delete \"Pad 2\""));
    EXPECT_FALSE (dir.getChildFile ("Pad 2.txt").exists());
    // Deleting "Pad 2" left the neighbouring file exactly as it was written.
    EXPECT_EQ (dir.getChildFile ("Pad #2.txt").loadFileAsString(), "1.attack=0.3");
}

struct SaveDialogTest : MenuTest
{
    // Opens the save dialog of osc2, types the name and presses the button.
    void saveAs (const juce::String& name, int button)
    {
        editor->saveModulePreset ("osc2", "osc");
        dispatch();
        auto* dialog = openAlert();
        ASSERT_NE (dialog, nullptr);
        // The dialog title names the module in capitals, here "osc2" as "OSC2".
        EXPECT_EQ (dialog->getName(), "Save OSC2 settings");
        dialog->getTextEditor ("name")->setText (name);
        dialog->exitModalState (button);
        dispatch();
    }
};

TEST_F (SaveDialogTest, SavesEveryUsableNameAndNeverClosesOnARefusedOneWithoutSayingWhy)
{
    set ("osc2.timbre", 6.5f);
    // Each name case gives the typed text, the name it is saved under, and the refusal reason when
    // that saved name is empty.
    for (const auto& c : velunk::test::nameCases())
    {
        SCOPED_TRACE (("typed \"" + c.typed + "\"").toStdString());
        saveAs (c.typed, 1);
        if (c.savedAs.isNotEmpty())
        {
            // A name that would replace what another name saved is asked
            // about first (here "a\\b" after "a/b"); a second Save replaces.
            auto* alert = openAlert();
            if (alert != nullptr && alert->getDescription().contains ("would replace"))
            {
                EXPECT_EQ (alert->getTextEditorContents ("name"), c.typed);
                alert->exitModalState (1);
                dispatch();
                alert = openAlert();
            }

            // A changed name is told.
            if (c.savedAs != c.typed.trim())
            {
                ASSERT_NE (alert, nullptr);
                EXPECT_TRUE (alert->getDescription().contains ("Saved as \"" + c.savedAs + "\""))
                    << alert->getDescription();
                alert->exitModalState (0);
                dispatch();
            }
            // Once accepted, no dialog is left open, and the store lists the saved name.
            EXPECT_EQ (openAlert(), nullptr);
            EXPECT_TRUE (ModulePresetStore::names ("osc").contains (c.savedAs));
            continue;
        }

        // Back with the name as typed and the reason, nothing stored.
        auto* again = openAlert();
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->getName(), "Save OSC2 settings");
        // A refused name comes back in a new dialog still holding exactly what was typed.
        EXPECT_EQ (again->getTextEditorContents ("name"), c.typed);
        // The window's description is its title and its message.
        EXPECT_TRUE (again->getDescription().startsWith ("Save OSC2 settings. " + c.reason)) << again->getDescription();
        EXPECT_TRUE (again->getDescription().endsWith ("Name this preset. It will be offered on every OSC you rack."));
        again->exitModalState (0);
        dispatch();
        EXPECT_EQ (openAlert(), nullptr);
    }
    // Every accepted case left exactly the expected number of entries in the kind's folder:
    // refused names and replacements added nothing extra.
    EXPECT_EQ (ModulePresetStore::dirFor ("osc").getNumberOfChildFiles (juce::File::findFilesAndDirectories),
               velunk::test::filesOfNameCases());
}

TEST_F (SaveDialogTest, StoresANamedPresetAndKeepsTheNameWhenSavingFails)
{
    auto& panel = panelOf ("osc2");
    set ("osc2.timbre", 6.5f);

    saveAs ("Cancelled", 0);
    // Cancelling does not even create the kind's folder.
    EXPECT_FALSE (ModulePresetStore::dirFor ("osc").exists());

    saveAs ("  Warm  ", 1);
    EXPECT_EQ (ModulePresetStore::names ("osc"), juce::StringArray ({ "Warm" }));
    // The panel's chip takes the trimmed name at once, and no message follows because only spaces
    // were dropped.
    EXPECT_EQ (panel.presetName, "Warm");
    EXPECT_EQ (openAlert(), nullptr);

    // The kind's folder replaced by a file: the dialog comes back with the
    // name as typed and says so.
    ASSERT_TRUE (ModulePresetStore::dirFor ("osc").deleteRecursively());
    ASSERT_TRUE (velunk::test::writeText (ModulePresetStore::dirFor ("osc"), "in the way"));
    // With a plain file where the folder should be, the save fails and the dialog is shown again.
    saveAs ("Bright", 1);
    auto* again = openAlert();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getTextEditorContents ("name"), "Bright");
    EXPECT_TRUE (again->getDescription().contains ("could not be saved"));
    again->exitModalState (0);
    dispatch();
    EXPECT_EQ (openAlert(), nullptr);
}

// The dialog is a window of its own; once it holds the keyboard focus, as
// when the window system hands it over, what the user types goes into the
// name field without a click there: Return then saves it. A Return with no
// name brings the dialog back saying why, and that one takes the keys too.
TEST_F (SaveDialogTest, ANameTypedAsTheDialogShowsIsSavedByReturn)
{
    auto typeInto = [this] (juce::AlertWindow& dialog, const juce::String& text)
    {
        // toFront is called again on each pass until the dialog holds keyboard focus, standing in
        // for the window system handing focus over.
        ASSERT_TRUE (dispatchUntil (
            [&]
            {
                dialog.toFront (true);
                return dialog.hasKeyboardFocus (true);
            }));
        auto* peer = dialog.getPeer();
        ASSERT_NE (peer, nullptr);
        // Keys go through the window's peer, so they are routed as real key presses would be and
        // reach the focused name field.
        for (const auto c : text)
            peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        dispatch();
    };

    editor->saveModulePreset ("osc2", "osc");
    dispatch();
    auto* dialog = openAlert();
    ASSERT_NE (dialog, nullptr);
    typeInto (*dialog, "Typed");
    EXPECT_EQ (ModulePresetStore::names ("osc"), juce::StringArray ({ "Typed" }));
    EXPECT_EQ (openAlert(), nullptr);

    editor->saveModulePreset ("osc2", "osc");
    dispatch();
    dialog = openAlert();
    ASSERT_NE (dialog, nullptr);
    // An empty name followed by Return brings back a different dialog object, which must take the
    // keyboard focus again before more typing.
    typeInto (*dialog, "");
    auto* again = openAlert();
    ASSERT_NE (again, nullptr);
    ASSERT_NE (again, dialog);
    typeInto (*again, "Again");
    EXPECT_EQ (ModulePresetStore::names ("osc"), juce::StringArray ({ "Again", "Typed" }));
    EXPECT_EQ (openAlert(), nullptr);
}

TEST_F (MenuTest, SettingsRoundTripThroughTheClipboardOntoModulesOfTheSameKindOnly)
{
    set ("osc1.timbre", 3.25f);
    set ("osc1.transpose", 7.0f);
    set ("osc1.sym", 2.0f);
    ASSERT_TRUE (pick (velunk::menus::modulePresetMenu (*editor, "osc1", "osc"), "Copy settings"));
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    // Copied text is a header line "qorv-module:" plus the kind, then one line per setting
    // starting with the part of the parameter name after the module name.
    EXPECT_TRUE (copied.startsWith ("qorv-module:osc\n.")) << copied;
    EXPECT_TRUE (copied.contains ("\n.timbre=3.250000")) << copied;

    // Paste is disabled on a module of another kind, because the header names "osc".
    EXPECT_FALSE (findItem (velunk::menus::modulePresetMenu (*editor, "envA", "env"), "Paste settings")->isEnabled);
    const auto onFourth = velunk::menus::modulePresetMenu (*editor, "osc4", "osc");
    EXPECT_TRUE (findItem (onFourth, "Paste settings")->isEnabled);

    // What pastes is the text on the clipboard when the menu was built.
    juce::SystemClipboard::copyTextToClipboard ("qorv-module:osc\n.timbre=9");
    // The paste applies 3.25, the text present when onFourth was built, and not the 9 copied
    // since.
    ASSERT_TRUE (pick (onFourth, "Paste settings"));
    EXPECT_FLOAT_EQ (value ("osc4.timbre"), 3.25f);
    EXPECT_FLOAT_EQ (value ("osc4.transpose"), 7.0f);
    EXPECT_TRUE (velunk::moduleSettings::settingsMatch (processor, "osc4", processor.captureModule ("osc1")));

    // A line that would reach the tenth oscillator from the first leaves it alone.
    const auto tenth = processor.captureModule ("osc10");
    // A line "0.coarse" added to the name "osc1" would form "osc10.coarse". It is skipped, while
    // the ".timbre" line on the same clipboard still applies.
    juce::SystemClipboard::copyTextToClipboard ("qorv-module:osc\n0.coarse=40\n.timbre=1.5");
    ASSERT_TRUE (pick (velunk::menus::modulePresetMenu (*editor, "osc1", "osc"), "Paste settings"));
    EXPECT_EQ (processor.captureModule ("osc10"), tenth);
    EXPECT_FLOAT_EQ (value ("osc1.timbre"), 1.5f);

    // CRLF after the kind is not the format.
    juce::SystemClipboard::copyTextToClipboard ("qorv-module:osc\r\n.timbre=2");
    EXPECT_FALSE (findItem (velunk::menus::modulePresetMenu (*editor, "osc1", "osc"), "Paste settings")->isEnabled);

    // Nor is text that is not UTF-8, which any program may put there.
    for (const auto& c : velunk::test::malformedUtf8())
    {
        juce::SystemClipboard::copyTextToClipboard (velunk::test::rawString ("qorv-module:osc\n.timbre=2\n" + c.bytes));
        EXPECT_FALSE (findItem (velunk::menus::modulePresetMenu (*editor, "osc1", "osc"), "Paste settings")->isEnabled)
            << c.what;
    }
    juce::SystemClipboard::copyTextToClipboard ({});
    // Clearing the clipboard leaves osc1 with the value from the last accepted paste.
    EXPECT_FLOAT_EQ (value ("osc1.timbre"), 1.5f);
}

TEST_F (MenuTest, ChipsShowTheMatchedPresetAndTheMenuOpensAtTheChipAtAnyZoom)
{
    auto& panel = panelOf ("osc3");
    panel.setBounds (198, 40, 300, 432);
    // The chip reads "Custom" while the panel's values match no preset.
    EXPECT_EQ (panel.presetName, "Custom");
    ASSERT_TRUE (pick (velunk::menus::modulePresetMenu (*editor, "osc3", "osc"), "Sub Bass"));
    EXPECT_EQ (panel.presetName, "Sub Bass");
    set ("osc3.timbre", 0.0f);
    editor->refreshPresetLabels();
    // A change to one value means the preset no longer matches, and refreshPresetLabels returns
    // the chip to "Custom".
    EXPECT_EQ (panel.presetName, "Custom");

    for (const double zoom : { 1.0, 1.5, 0.5 })
    {
        editor->setZoom (zoom);
        dispatch();
        const auto origin = editor->content.getScreenPosition().toDouble();
        const auto area = velunk::menus::presetMenuArea (panel);
        const int chipWidth = velunk::PanelBase::chipWidthFor (300);
        // The chip ends 22 pixels in from the panel's right edge, and the whole offset is scaled
        // by the zoom. At a zoom of 1.5, x is origin.x + (476 - chipWidth) * 1.5, y is origin.y +
        // 75, and the height is 24.
        EXPECT_NEAR (area.getX(), origin.x + (198 + 300 - 22 - chipWidth) * zoom, 1.0) << zoom;
        EXPECT_NEAR (area.getY(), origin.y + (40 + 10) * zoom, 1.0) << zoom;
        EXPECT_NEAR (area.getWidth(), chipWidth * zoom, 1.0) << zoom;
        EXPECT_NEAR (area.getHeight(), 16 * zoom, 1.0) << zoom;
    }

    // A panel without a chip: its top 30 pixels.
    panel.onPresetMenu = nullptr;
    editor->setZoom (1.0);
    dispatch();
    // Without an onPresetMenu callback, the menu opens over the panel's top 30 screen pixels.
    EXPECT_EQ (velunk::menus::presetMenuArea (panel), panel.getScreenBounds().withHeight (30));
}

TEST_F (MenuTest, MenusShownAndPickedFromTheKeyboardRunTheirActionsAndNothingOnceTheEditorIsGone)
{
    editor->showThemeMenu();
    dispatch();
    // Item 1 is the header, so item 2 is the second finish and sets the theme index to 1.
    pickFromOpenMenu (2); // past the header: the second finish
    EXPECT_EQ (velunk::gThemeIndex, 1);

    editor->showSlotMenu (3);
    dispatch();
    pickFromOpenMenu (1); // Roll fresh on next visit
    // Item 1 of a slot menu is "Roll fresh on next visit", which leaves the slot's property
    // present but empty.
    EXPECT_TRUE (processor.parameters.state.hasProperty ("prgSlot3"));

    // A menu open when the editor goes: picking from it does nothing.
    editor->showModulePresetMenu ("osc1", "osc", &panelOf ("osc1"));
    dispatch();
    ASSERT_NE (topModal(), nullptr);
    // The framework may also close a menu whose window lost the focus, at any
    // moment after: the menu is held safely and picked from only while it lasts.
    juce::Component::SafePointer<juce::Component> menu (topModal());
    // The editor closes while its preset menu is still the top modal component.
    close();
    if (menu != nullptr)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    if (menu != nullptr)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    dispatch();
    // Whatever the keys reached after the close, osc1 still has a fresh processor's values.
    EXPECT_TRUE (velunk::moduleSettings::settingsMatch (processor, "osc1", VelunkProcessor().captureModule ("osc1")));
}
} // namespace
