// The editor tells the user once, in a line along its foot, about a settings
// file that was moved aside at start (damaged, or holding a saved patch the
// app cannot read), until they dismiss it.

#include "gui/GuiRig.h"

#include "look/PaletteGuard.h"
#include "presets/UserFolderFixture.h"
#include "settings/NewProcess.h"

#include <editor/NoticeLine.h>
#include <editor/PluginEditor.h>
#include <processor/PluginProcessor.h>
#include <settings/AppSettings.h>
#include <settings/SettingsCheck.h>
#include <settings/SettingsValues.h>

namespace rig = velunk::rig;
namespace settings = velunk::settings;

namespace
{
template <typename Kind>
Kind* childOf (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Kind*> (child))
            return found;
    return nullptr;
}

using SettingsNoticeTest = rig::GuiTest;

TEST_F (SettingsNoticeTest, AFileMovedAsideIsToldOnceAlongTheEditorsFootUntilDismissed)
{
    velunk::test::PaletteGuard palette;
    velunk::test::TemporaryHome home;
    settings::takePendingNotice(); // nothing another test left

    const auto file = settings::hostSettingsOptions().getDefaultFile();
    // A damaged file, and one whose saved patch the app cannot read.
    struct Case
    {
        const char* text;
        const char* told;
    };
    for (const auto& c :
         { Case { "<PROPERTIES><VALUE name=\"windowX\"", "could not be read, so the defaults are in use" },
           Case { "<PROPERTIES><VALUE name=\"filterState\" val=\"12.AAAA\"/></PROPERTIES>",
                  "The saved patch in the settings file" } })
    {
        SCOPED_TRACE (c.told);
        for (const auto& copy : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.refused*"))
            ASSERT_TRUE (copy.deleteFile());
        ASSERT_TRUE (velunk::test::writeText (file, c.text));
        ASSERT_TRUE (
            settings::moveAsideUnlessReadable (file, settings::maxHostSettingsBytes, settings::hostRestoredValues()));

        VelunkProcessor processor;
        {
            VelunkEditor editor (processor);
            auto* line = childOf<velunk::NoticeLine> (editor);
            ASSERT_NE (line, nullptr);
            EXPECT_TRUE (line->isVisible());
            EXPECT_TRUE (line->getText().contains ("\"" + file.getFullPathName() + "\"")) << line->getText();
            EXPECT_TRUE (line->getText().contains ("\"" + file.getFileName() + settings::refusedSuffix + "\""))
                << line->getText();
            EXPECT_TRUE (line->getText().contains (c.told)) << line->getText();
            EXPECT_EQ (line->getBounds(),
                       editor.getLocalBounds().removeFromBottom (line->heightFor (editor.getWidth())));

            // The whole sentence, which names the file and the copy kept of it,
            // shows at any width the editor may take (825 px is a first start's
            // on a 1366 x 768 screen; 320 the narrowest it can be made): laid out
            // at the line's font, it fits the line's text area, and DISMISS is
            // whole on the line beside it.
            for (const int width : { 825, 1216, 640, 320 })
            {
                SCOPED_TRACE (width);
                editor.setSize (width, 600);
                const auto area = line->textArea();
                juce::GlyphArrangement glyphs;
                glyphs.addJustifiedText (velunk::NoticeLine::font(), line->getText(), 0.0f, 0.0f,
                                         (float) area.getWidth(), juce::Justification::left);
                const auto needed = glyphs.getBoundingBox (0, -1, false);
                EXPECT_LE (needed.getHeight(), (float) area.getHeight());
                EXPECT_LE (needed.getWidth(), (float) area.getWidth());
                EXPECT_TRUE (editor.getLocalBounds().contains (line->getBounds())) << line->getBounds().toString();

                auto* button = childOf<juce::TextButton> (*line);
                ASSERT_NE (button, nullptr);
                EXPECT_TRUE (line->getLocalBounds().contains (button->getBounds())) << button->getBounds().toString();
                EXPECT_FALSE (button->getBounds().intersects (area));
            }

            rig::OnDesktop onScreen (editor);
            auto* dismiss = childOf<juce::TextButton> (*line);
            ASSERT_NE (dismiss, nullptr);
            EXPECT_EQ (dismiss->getButtonText(), velunk::NoticeLine::dismissText);
            mouseOn (*dismiss).click (dismiss->getLocalBounds().getCentre().toFloat());
            rig::dispatch();
            EXPECT_FALSE (line->isVisible());
        }

        // Told once: the next editor has nothing to say.
        VelunkEditor again (processor);
        EXPECT_EQ (childOf<velunk::NoticeLine> (again), nullptr);
    }
}
// In a plug-in host nothing reads the app's own settings file before the
// first editor: that editor has it checked before it takes the notice, so a
// damaged file is told by it, not by the next one.
TEST_F (SettingsNoticeTest, ADamagedAppSettingsFileIsToldByTheFirstEditorInAPluginHost)
{
    velunk::test::PaletteGuard palette;
    velunk::test::TemporaryHome home;
    settings::takePendingNotice(); // nothing another test left

    const auto file = home.folder.getChildFile (".config/VELUNK/VELUNK.settings");
    ASSERT_TRUE (velunk::test::writeText (file, "<PROPERTIES><VALUE name=\"loadWithSavedLook\""));

    VelunkProcessor processor;
    VelunkEditor editor (processor);
    auto* line = childOf<velunk::NoticeLine> (editor);
    ASSERT_NE (line, nullptr);
    EXPECT_TRUE (line->getText().contains ("\"" + file.getFullPathName() + "\"")) << line->getText();
    EXPECT_TRUE (line->getText().contains ("\"" + file.getFileName() + settings::refusedSuffix + "\""))
        << line->getText();
    EXPECT_EQ (settings::takeNotice(), juce::String());
}

// A plug-in host that ended after the app's own settings file was moved aside
// but before its first editor showed the notice: the first editor of the next
// session tells of the copy, and it is then recorded as told, so no later
// session tells of it again.
TEST_F (SettingsNoticeTest, ACopyLeftByASessionThatEndedBeforeItsNoticeIsToldByTheNextFirstEditorOnce)
{
    velunk::test::PaletteGuard palette;
    velunk::test::TemporaryHome home;
    settings::takePendingNotice(); // nothing another test left

    const auto file = home.folder.getChildFile (".config/VELUNK/VELUNK.settings");
    ASSERT_TRUE (velunk::test::writeText (file, "<PROPERTIES><VALUE name=\"loadWithSavedLook\""));
    settings::appSettings();
    velunk::test::asIfANewProcess();

    VelunkProcessor processor;
    {
        VelunkEditor editor (processor);
        auto* line = childOf<velunk::NoticeLine> (editor);
        ASSERT_NE (line, nullptr);
        EXPECT_TRUE (line->getText().contains ("\"" + file.getFullPathName() + "\"")) << line->getText();
        EXPECT_TRUE (line->getText().contains ("at an earlier start")) << line->getText();
        EXPECT_TRUE (line->getText().contains ("\"" + file.getFileName() + settings::refusedSuffix + "\""))
            << line->getText();
    }
    velunk::test::asIfANewProcess();
    VelunkEditor next (processor);
    EXPECT_EQ (childOf<velunk::NoticeLine> (next), nullptr);
}
} // namespace
