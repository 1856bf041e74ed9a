// The factory patch browser, the patch library browser and the quick save,
// opened from the top bar and clicked like a user does, in a temporary home.

#include "gui/MenuRig.h"

#include <editor/LibraryBrowser.h>
#include <editor/PresetBrowser.h>
#include <look/AlertLook.h>
#include <look/Palette.h>
#include <presets/PatchLibrary.h>
#include <presets/Presets.h>
#include <settings/AppSettings.h>

#include "presets/NameCases.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rig = velunk::rig;
using qorv::PatchLibrary;
using velunk::LibraryBrowser;
using velunk::PresetBrowser;
using velunk::test::EditorMenuFixture;

namespace
{
// Every test starts with the editor already open, through EditorMenuFixture::SetUp followed by
// open().
struct BrowserTest : EditorMenuFixture
{
    void SetUp() override
    {
        EditorMenuFixture::SetUp();
        open();
    }

    LibraryBrowser& openLibrary()
    {
        // Opens the library browser the way a user does, with a click on the top bar's library
        // button, and returns the browser found open.
        click (editor->libraryButton);
        auto* browser = openBrowser<LibraryBrowser>();
        EXPECT_NE (browser, nullptr);
        return *browser;
    }

    // The centre of a file's row in the browser.
    static juce::Point<float> rowOf (const LibraryBrowser& browser, const juce::File& file)
    {
        // files holds one column per category and one row per file; the first match gives the
        // centre of that cell's rowArea.
        for (int c = 0; c < (int) browser.files.size(); ++c)
            for (int r = 0; r < browser.files[(size_t) c].size(); ++r)
                if (browser.files[(size_t) c][r] == file)
                    return LibraryBrowser::rowArea (c, r).getCentre().toFloat();
        // An unlisted file is recorded as a failure, and the default point (0, 0) is returned.
        ADD_FAILURE() << "not listed: " << file.getFullPathName();
        return {};
    }

    // A patch file of another processor's patch, with a finish of its own.
    juce::File libraryPatch (const juce::String& category, const juce::String& name, int theme, int cableway)
    {
        // A fresh processor, so the file comes from preset 40 whatever the fixture's processor
        // holds; the tests later expect program 40 after loading it.
        VelunkProcessor other;
        other.applyPreset (40);
        auto xml = other.createPatchXml();
        xml->setAttribute ("theme", theme);
        xml->setAttribute ("cableway", cableway);
        // Without patchIdea, loading has to fall back on the file's folder, which one test checks.
        xml->removeAttribute ("patchIdea");
        return PatchLibrary::save (category, name, *xml);
    }

    // Returns a state property as text, so numbers are compared as strings: a theme of 2 reads
    // "2".
    juce::String state (const char* key) const { return processor.parameters.state.getProperty (key).toString(); }
};

TEST_F (BrowserTest, FactoryBrowserPicksAPatchAsOneHistoryStepAndCloses)
{
    processor.setCurrentProgram (3);
    click (editor->patchNameButton);
    auto* browser = openBrowser<PresetBrowser>();
    ASSERT_NE (browser, nullptr);
    // The browser's expected size, in pixels.
    EXPECT_EQ (browser->getWidth(), 1076);
    EXPECT_EQ (browser->getHeight(), 306);
    EXPECT_EQ (browser->current, 3);

    // The current program's row is lit in the accent colour.
    const auto image = rig::paintToImage (*browser);
    const juce::Colour background (0xFF1A1A1F);
    // Probes the row of program 3 at y = 24 + 17*3 + 1 = 76: at x 9 the accent at 0.85 alpha must
    // show over the background, while at x 161 the same row must show plain background.
    EXPECT_TRUE (rig::pixelNear (image, { 9, 24 + 17 * 3 + 1 },
                                 background.overlaidWith (velunk::colours::accent.withAlpha (0.85f)), 3));
    EXPECT_TRUE (rig::pixelNear (image, { 9 + 152, 24 + 17 * 3 + 1 }, background));

    // The CABLES tree as XML, so one step back in history can be shown to restore it exactly.
    const auto before = processor.parameters.state.getChildWithName ("CABLES").toXmlString();
    auto mouse = mouseOn (*browser);
    mouse.click (PresetBrowser::rowArea (5, 2).getCentre().toFloat()); // FX, third row
    dispatch();
    EXPECT_EQ (processor.getCurrentProgram(), 82);
    // One pick is expected to leave two history entries, with the browser and every modal closed.
    EXPECT_EQ (processor.history.entries.size(), 2u);
    EXPECT_EQ (openBrowser<PresetBrowser>(), nullptr);
    EXPECT_EQ (topModal(), nullptr);

    click (editor->historyBackButton);
    EXPECT_EQ (processor.parameters.state.getChildWithName ("CABLES").toXmlString(), before);
}

TEST_F (BrowserTest, AClickOutsideEveryRowKeepsTheFactoryBrowserOpen)
{
    click (editor->patchNameButton);
    auto* browser = openBrowser<PresetBrowser>();
    ASSERT_NE (browser, nullptr);
    auto mouse = mouseOn (*browser);
    // Both clicks land outside every row; the same browser must stay open, and no history entry
    // may appear.
    mouse.click ({ 40.0f, 12.0f });
    mouse.click ({ 3.0f, 100.0f });
    dispatch();
    EXPECT_EQ (openBrowser<PresetBrowser>(), browser);
    EXPECT_TRUE (processor.history.entries.empty());
}

TEST_F (BrowserTest, QuickSaveWritesIntoMyPatchesWhereTheBrowserListsIt)
{
    // The display ticks are run by hand below, each counted.
    editor->stopDisplayClock();
    click (editor->quickSaveButton);
    // Exactly one file must appear in My Patches, inside the temporary home, named as the patch
    // now is.
    const auto saved = PatchLibrary::patches (PatchLibrary::myPatches);
    ASSERT_EQ (saved.size(), 1);
    EXPECT_TRUE (saved[0].isAChildOf (home()));
    const auto name = saved[0].getFileNameWithoutExtension();
    EXPECT_EQ (state ("patchName"), name);
    EXPECT_EQ (editor->quickSaveButton.getButtonText(), "SAVED");
    EXPECT_EQ (editor->quickSaveButton.getTooltip(), "Saved to My Patches: " + name);
    EXPECT_EQ (editor->quickSaveTicksLeft, VelunkEditor::quickSaveShownTicks);
    // A quick save changes no patch content, so it adds no history entry.
    EXPECT_TRUE (processor.history.entries.empty());

    // SAVED stays for its ticks, then the button is ready again.
    for (int i = 1; i < VelunkEditor::quickSaveShownTicks; ++i)
        editor->timerCallback();
    EXPECT_EQ (editor->quickSaveButton.getButtonText(), "SAVED");
    editor->timerCallback();
    EXPECT_EQ (editor->quickSaveButton.getButtonText(), VelunkEditor::quickSaveText);

    auto& browser = openLibrary();
    // categories.indexOf gives the column of My Patches, whose file list must be exactly the one
    // saved file.
    EXPECT_EQ (browser.files[(size_t) browser.categories.indexOf (PatchLibrary::myPatches)], saved);
    EXPECT_EQ (browser.nameField.getText(), name);
}

#if ! JUCE_WINDOWS
TEST_F (BrowserTest, QuickSaveIntoAReadOnlyFolderWarnsAndKeepsThePatchOpen)
{
    PatchLibrary::ensureFolders();
    const auto myPatches = PatchLibrary::root().getChildFile (PatchLibrary::myPatches);
    // Mode 0555 removes write permission from My Patches; it is restored to 0755 right after the
    // click, so later steps and cleanup can write there again.
    ASSERT_EQ (::chmod (myPatches.getFullPathName().toRawUTF8(), 0555), 0);
    processor.parameters.state.setProperty ("patchName", "Open Patch", nullptr);
    {
        // Permissions do not hold back the superuser: a write that fails
        // stands in for them there.
        std::unique_ptr<velunk::test::FileSizeLimit> noRoom;
        // The block scope ends the size limit before permissions are restored, so it affects only
        // the click.
        if (::geteuid() == 0)
            noRoom = std::make_unique<velunk::test::FileSizeLimit> (0);
        click (editor->quickSaveButton);
    }
    ::chmod (myPatches.getFullPathName().toRawUTF8(), 0755);

    // The failure leaves no file and keeps the patch name; the button returns to QUICK SAVE with
    // no countdown, and its tooltip offers another try.
    EXPECT_TRUE (PatchLibrary::patches (PatchLibrary::myPatches).isEmpty());
    EXPECT_EQ (state ("patchName"), "Open Patch");
    EXPECT_EQ (editor->quickSaveButton.getButtonText(), "QUICK SAVE");
    EXPECT_EQ (editor->quickSaveTicksLeft, 0);
    EXPECT_EQ (editor->quickSaveButton.getTooltip(), "Save failed. Click to try saving to My Patches again.");

    auto* warning = openAlert();
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (warning->getName(), "Patch could not be saved");
    EXPECT_TRUE (
        warning->getDescription().contains ("VELUNK could not write to My Patches. Your current patch is still open."));

    // Its warning sign is drawn whole inside the box: none of its warm
    // colour along the box's edge, some where the sign stands.
    const auto image = rig::paintToImage (*warning);
    // A pixel counts as warm when its red exceeds its blue by more than 40.
    const auto warm = [] (juce::Colour c) { return c.getRed() > c.getBlue() + 40; };
    const auto box = warning->getLocalBounds();
    int onEdge = 0;
    // Four strips, each 3 pixels wide, along the top, left, bottom and right edges of the alert.
    for (const auto& edge : { box.withHeight (3), box.withWidth (3), box.withTrimmedTop (box.getHeight() - 3),
                              box.withTrimmedLeft (box.getWidth() - 3) })
        onEdge += rig::countPixels (image, warm, edge);
    EXPECT_EQ (onEdge, 0);
    EXPECT_GT (rig::countPixels (image, warm, velunk::AlertLook::iconArea (box.reduced (1))), 50);
    // Closes the alert and runs pending messages, so no modal outlives the test.
    warning->exitModalState (0);
    dispatch();
}
#endif

TEST_F (BrowserTest, LibrarySaveStoresUnderTheNameAndAFailedSaveKeepsTheBrowserOpen)
{
    // The patch is named before the browser opens, and the name field takes it up.
    processor.parameters.state.setProperty ("patchName", "Tidal Lantern", nullptr);
    auto* browser = &openLibrary();
    EXPECT_EQ (browser->nameField.getText(), "Tidal Lantern");
    EXPECT_EQ (browser->categoryBox.getText(), "My Patches");

    // Blanks only: nothing happens, the browser stays.
    browser->nameField.setText ("   ", false);
    click (browser->saveButton);
    EXPECT_EQ (openBrowser<LibraryBrowser>(), browser);
    EXPECT_TRUE (PatchLibrary::patches ("My Patches").isEmpty());

    // A category whose folder is in the way: the name stays and the status says so.
    const auto fx = PatchLibrary::root().getChildFile ("FX");
    // Replaces the FX folder with a plain file, so a save into FX cannot create its file.
    ASSERT_TRUE (fx.deleteRecursively());
    ASSERT_TRUE (velunk::test::writeText (fx, "in the way"));
    browser->categoryBox.setText ("FX", juce::dontSendNotification);
    browser->nameField.setText ("Night Drive", false);
    click (browser->saveButton);
    ASSERT_EQ (openBrowser<LibraryBrowser>(), browser);
    EXPECT_EQ (browser->nameField.getText(), "Night Drive");
    EXPECT_TRUE (browser->warning.contains ("Night Drive")) << browser->warning;

    // Typing again clears the warning.
    browser->nameField.insertTextAtCaret (" 2");
    dispatch();
    EXPECT_TRUE (browser->warning.isEmpty());
    browser->nameField.setText ("Night Drive", false);

    browser->categoryBox.setText ("My Patches", juce::dontSendNotification);
    click (browser->saveButton);
    dispatch();
    // The file is named from the field, but its patchName attribute and the state keep the patch's
    // own name, "Tidal Lantern".
    const auto written = PatchLibrary::root().getChildFile ("My Patches/Night Drive.qzp");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (PatchLibrary::load (written)->getStringAttribute ("patchName"), "Tidal Lantern");
    EXPECT_EQ (state ("patchName"), "Tidal Lantern");
    EXPECT_EQ (openBrowser<LibraryBrowser>(), nullptr);
    EXPECT_TRUE (processor.history.entries.empty());
}

TEST_F (BrowserTest, LibrarySaveStoresEveryUsableNameAndTellsWhyAnyOtherCannotBeUsed)
{
    // Each case is typed into the name field and saved. Usable names must produce a file under
    // their savedAs name; refused names must leave the browser open with the reason.
    for (const auto& c : velunk::test::nameCases())
    {
        SCOPED_TRACE (("typed \"" + c.typed + "\"").toStdString());
        // A refused name leaves the browser open for the next.
        auto* browser = openBrowser<LibraryBrowser>();
        // A case that closed the browser is followed by a fresh one.
        if (browser == nullptr)
            browser = &openLibrary();
        // Clearing both messages ensures that each case's warning or notice comes from its own
        // save alone.
        browser->warning.clear();
        browser->notice.clear();
        browser->nameField.setText (c.typed, false);
        click (browser->saveButton);
        if (c.savedAs.isNotEmpty())
        {
            // A name that would replace what another name saved is asked
            // about first (here "a\\b" after "a/b"); a second press replaces.
            if (openBrowser<LibraryBrowser>() == browser && browser->warning.contains ("would replace"))
                click (browser->saveButton);

            // A changed name keeps the browser open, telling the name saved under.
            if (c.savedAs != c.typed.trim())
            {
                ASSERT_EQ (openBrowser<LibraryBrowser>(), browser);
                EXPECT_TRUE (browser->notice.startsWith ("Saved as \"" + c.savedAs + "\"")) << browser->notice;
                EXPECT_EQ (browser->nameField.getText(), c.savedAs);
                EXPECT_TRUE (browser->warning.isEmpty());
            }
            else
            {
                EXPECT_EQ (openBrowser<LibraryBrowser>(), nullptr);
            }
            EXPECT_TRUE (juce::File (PatchLibrary::root().getFullPathName() + "/My Patches/" + c.savedAs + ".qzp")
                             .existsAsFile());
            continue;
        }

        // Open, with the name as typed and the reason in the status line.
        ASSERT_EQ (openBrowser<LibraryBrowser>(), browser);
        EXPECT_EQ (browser->nameField.getText(), c.typed);
        EXPECT_TRUE (browser->warning.startsWith (c.reason)) << browser->warning;
    }
    // Refused names write nothing, and a replacement overwrites an existing file, so the file
    // count is checked against filesOfNameCases rather than the number of cases.
    EXPECT_EQ (PatchLibrary::patches (PatchLibrary::myPatches).size(), velunk::test::filesOfNameCases());
}

TEST_F (BrowserTest, LoadingKeepsTheCurrentLookWhenAskedAndBringsTheSavedOneOtherwise)
{
    // The file carries theme 7 and cable way 3, while the app currently shows theme 2 and cable
    // way 1, so either look can be told apart after loading.
    const auto file = libraryPatch ("FX", "Dusk", 7, 3);
    ASSERT_NE (file, juce::File());
    velunk::applyTheme (2);
    velunk::applyCableWay (1);
    processor.parameters.state.setProperty ("theme", 2, nullptr);

    // The toggle writes the settings file at once.
    auto* browser = &openLibrary();
    // The toggle is on when the browser opens; one click turns loading with the saved look off.
    EXPECT_TRUE (browser->lookToggle.getToggleState());
    click (browser->lookToggle);
    EXPECT_FALSE (velunk::settings::loadWithSavedLook());
    EXPECT_TRUE (velunk::settings::appSettings().getFile().loadFileAsString().contains ("loadWithSavedLook"));

    const auto before = processor.parameters.state.getChildWithName ("CABLES").toXmlString();
    mouseOn (*browser).click (rowOf (*browser, file));
    dispatch();
    EXPECT_EQ (openBrowser<LibraryBrowser>(), nullptr);
    // Loading keeps the current look in both the globals and the state, takes the file's name and
    // preset, and counts as one history step.
    EXPECT_EQ (processor.getCurrentProgram(), 40);
    EXPECT_EQ (velunk::gThemeIndex, 2);
    EXPECT_EQ (velunk::gCableWay, 1);
    EXPECT_EQ (state ("theme"), "2");
    EXPECT_EQ (state ("cableway"), "1");
    EXPECT_EQ (state ("patchName"), "Dusk");
    EXPECT_EQ (state ("patchIdea"), "FX"); // the file has no idea: its folder
    EXPECT_EQ (processor.history.entries.size(), 2u);

    click (editor->historyBackButton);
    EXPECT_EQ (processor.parameters.state.getChildWithName ("CABLES").toXmlString(), before);

    // With the saved look.
    browser = &openLibrary();
    EXPECT_FALSE (browser->lookToggle.getToggleState());
    click (browser->lookToggle);
    mouseOn (*browser).click (rowOf (*browser, file));
    dispatch();
    EXPECT_EQ (velunk::gThemeIndex, 7);
    EXPECT_EQ (velunk::gCableWay, 3);
    EXPECT_EQ (state ("theme"), "7");
}

// A patch file written without the "opened" mark (by hand, by another tool,
// from a state no editor had opened) is loaded as the user's patch: the state
// keeps its mark, so the state the app keeps at quit opens at the next start
// as it is, rather than rolled over as on a first start.
TEST_F (BrowserTest, APatchFileWithoutTheOpenedMarkLeavesTheStateMarkedAndTheNextStartShowsIt)
{
    const auto file = libraryPatch ("FX", "Unmarked", 7, 3);
    ASSERT_NE (file, juce::File());
    // A precondition of the test: the written file has no opened attribute.
    ASSERT_FALSE (PatchLibrary::load (file)->hasAttribute ("opened"));

    auto& browser = openLibrary();
    mouseOn (browser).click (rowOf (browser, file));
    dispatch();
    EXPECT_EQ (state ("patchName"), "Unmarked");
    EXPECT_TRUE (processor.parameters.state.hasProperty ("opened"));

    // The state as the app would keep it at quit, taken before the editor closes.
    juce::MemoryBlock kept;
    processor.getStateInformation (kept);
    close();

    // The next start: the stand-alone app restores what it kept, and its first editor opens on it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    VelunkProcessor next;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    next.setStateInformation (kept.getData(), (int) kept.getSize());
    const auto cables = next.parameters.state.getChildWithName ("CABLES").toXmlString();
    {
        // An editor is built on the restored state, and pending messages run, then it is
        // destroyed; the name and cables must survive its opening unchanged.
        VelunkEditor opened (next);
        dispatch();
    }
    EXPECT_EQ (next.parameters.state.getProperty ("patchName").toString(), "Unmarked");
    EXPECT_EQ (next.parameters.state.getChildWithName ("CABLES").toXmlString(), cables);
}

TEST_F (BrowserTest, FilesThatAreNoPatchLoadNothingAndTheBrowserClosesAllTheSame)
{
    const auto fx = PatchLibrary::root().getChildFile ("FX");
    // One file has a PROPERTIES root instead of PARAMS, and the other is cut-off XML; neither must
    // change the patch.
    ASSERT_TRUE (velunk::test::writeText (fx.getChildFile ("Settings.qzp"), "<PROPERTIES/>"));
    ASSERT_TRUE (velunk::test::writeText (fx.getChildFile ("Broken.qzp"), "<PARAMS><PARAM"));
    for (auto name : { "Settings", "Broken" })
    {
        auto& browser = openLibrary();
        mouseOn (browser).click (rowOf (browser, fx.getChildFile (juce::String (name) + ".qzp")));
        dispatch();
        EXPECT_EQ (openBrowser<LibraryBrowser>(), nullptr) << name;
    }
    // Neither click may add history or replace the PARAMS state tree, yet each must close the
    // browser.
    EXPECT_TRUE (processor.history.entries.empty());
    EXPECT_EQ (processor.parameters.state.getType().toString(), "PARAMS");
}

TEST_F (BrowserTest, HoveringShowsTheDescriptionWithoutTheTextOfAnExternalEntity)
{
    const auto secret = home().getChildFile ("secret.txt");
    ASSERT_TRUE (velunk::test::writeText (secret, "TOPSECRET"));
    const auto file = PatchLibrary::root().getChildFile ("FX/Entity.qzp");
    // A patch whose patchIdea refers to an external entity pointing at a file in the temporary
    // home.
    ASSERT_TRUE (velunk::test::writeText (file, "<?xml version=\"1.0\"?><!DOCTYPE PARAMS [<!ENTITY e SYSTEM \"file://"
                                                    + secret.getFullPathName() + "\">]><PARAMS patchIdea=\"&e;\"/>"));
    const auto good = PatchLibrary::root().getChildFile ("FX/Good.qzp");
    ASSERT_TRUE (velunk::test::writeText (good, "<PARAMS patchName=\"Tidal Lantern\" patchIdea=\"slow bells\"/>"));

    auto& browser = openLibrary();
    auto mouse = mouseOn (browser);
    mouse.move (rowOf (browser, file));
    // Each hover is followed by a paint before hoverInfo is read.
    rig::paintToImage (browser);
    // The entity file's description must begin with "saved " and must not include the referenced
    // file's text.
    EXPECT_TRUE (browser.hoverInfo.startsWith ("saved ")) << browser.hoverInfo;
    EXPECT_FALSE (browser.hoverInfo.contains ("TOPSECRET"));

    mouse.move (rowOf (browser, good));
    rig::paintToImage (browser);
    // A plain patch shows its name and idea joined by " - ".
    EXPECT_EQ (browser.hoverInfo, "Tidal Lantern - slow bells");

    // A point on no row clears the hover text.
    mouse.move ({ 400.0f, 50.0f });
    rig::paintToImage (browser);
    EXPECT_TRUE (browser.hoverInfo.isEmpty());
}

#if JUCE_LINUX
TEST_F (BrowserTest, RightClickDeletesIntoTheTrashOnAFreshAccount)
{
    const auto file = libraryPatch ("Melodic", "Gone Soon", 1, 1);
    const auto keep = libraryPatch ("Melodic", "Stays", 1, 1);
    const auto trash = home().getChildFile (".local/share/Trash");
    // A fresh home has no trash folder, so the delete must create it.
    ASSERT_FALSE (trash.exists());

    auto& browser = openLibrary();
    const int rowsBefore = browser.rows;
    mouseOn (browser).rightClick (rowOf (browser, file));
    dispatch();
    // The deleted file must land under files/ in the trash, leaving its neighbour in place; the
    // browser stays open and relists Melodic with the same row count, adding no history.
    pickFromOpenMenu (1); // "Delete "Gone Soon""

    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (trash.getChildFile ("files/Gone Soon.qzp").existsAsFile());
    EXPECT_TRUE (keep.existsAsFile());
    ASSERT_EQ (openBrowser<LibraryBrowser>(), &browser); // still open, listed anew
    EXPECT_EQ (browser.files[(size_t) browser.categories.indexOf ("Melodic")], juce::Array<juce::File> ({ keep }));
    EXPECT_EQ (browser.rows, rowsBefore);
    EXPECT_TRUE (processor.history.entries.empty());
}
#endif

TEST_F (BrowserTest, ACallOutLeftOpenDoesNotOutliveTheEditor)
{
    // Leaves the library browser open as the top modal, then closes the editor under it.
    openLibrary();
    ASSERT_NE (topModal(), nullptr);
    close();
    dispatch();
    // After the editor is closed and messages run, no modal remains.
    EXPECT_EQ (topModal(), nullptr);

    // The next editor takes clicks.
    open();
    click (editor->patchNameButton);
    EXPECT_NE (openBrowser<PresetBrowser>(), nullptr);
}
} // namespace
