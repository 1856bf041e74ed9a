/*
 * Runs three patch actions for the editor: the factory preset browser, the patch library browser
 * and the quick save. Browser callbacks hold the editor through a SafePointer and do nothing if it
 * has gone by the time they run. A factory or library load runs inside performPatchChange, and the
 * editor then updates its history buttons; a library load also redraws cables and content. Quick
 * save reports a failure in a modal alert, and a success on its button's text and tooltip.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorState.h"
#include "editor/LibraryBrowser.h"
#include "editor/PresetBrowser.h"
#include "frame/StateKeys.h"
#include "look/AlertLook.h"
#include "look/Palette.h"
#include "presets/PatchLibrary.h"
#include "presets/Presets.h"
#include "settings/AppSettings.h"

// The factory patch browser, the patch library browser and the quick save.

namespace stateKeys = velunk::stateKeys;

namespace
{
using EditorPointer = juce::Component::SafePointer<VelunkEditor>;

// One recorded change: the file's patch with its options, then the look it
// brings or the look the user keeps, then its name and idea.
void loadLibraryPatch (VelunkEditor& editor, const juce::File& file)
{
    // Null means the file could not be loaded as a patch: nothing changes and no history step is
    // made.
    const auto xml = qorv::PatchLibrary::load (file);
    if (xml == nullptr)
        return;

    auto& processor = editor.processor;
    processor.performPatchChange (
        [&]
        {
            // This stored setting decides whether the theme and cable way in the loaded file are
            // applied, or replaced by the ones in use.
            const bool withSavedLook = velunk::settings::loadWithSavedLook();
            processor.loadPatchFile (*xml);

            auto& state = processor.parameters.state;
            if (withSavedLook)
            {
                // Cable colours come only with a finish.
                const auto theme = velunk::editorState::presentIndex (state, stateKeys::theme);
                // An absent key or a negative index skips the finish, and the file's cable way
                // with it, so the current look stays on screen.
                if (theme.has_value() && *theme >= 0)
                {
                    velunk::applyTheme (*theme);
                    editor.showFinish();
                    // The state takes gThemeIndex, the index now in use, rather than the file's
                    // value.
                    state.setProperty (stateKeys::theme, velunk::gThemeIndex, nullptr);

                    const auto way = velunk::editorState::presentIndex (state, stateKeys::cableway);
                    if (way.has_value() && *way >= 0)
                    {
                        velunk::applyCableWay (*way);
                        state.setProperty (stateKeys::cableway, *way, nullptr);
                    }
                }
            }
            else
            {
                // Writing the current theme and cable way into the state makes the loaded patch
                // match what is shown.
                state.setProperty (stateKeys::theme, velunk::gThemeIndex, nullptr);
                state.setProperty (stateKeys::cableway, velunk::gCableWay, nullptr);
            }

            // The file's own idea is kept. When it is empty the folder name is used instead, so a
            // file in a folder named Bass gets the idea Bass. The patch name is always the file
            // name without its extension.
            const auto idea = state.getProperty (stateKeys::patchIdea).toString();
            state.setProperty (stateKeys::patchName, file.getFileNameWithoutExtension(), nullptr);
            state.setProperty (stateKeys::patchIdea, idea.isNotEmpty() ? idea : file.getParentDirectory().getFileName(),
                               nullptr);
        });

    editor.updateHistoryButtons();
    editor.refreshCables();
    editor.content.repaint();
}

bool saveToLibrary (VelunkEditor& editor, const juce::String& category, const juce::String& name)
{
    const auto xml = editor.processor.createPatchXml();
    // Fails when no patch XML can be made or when the library's save returns no file.
    return xml != nullptr && qorv::PatchLibrary::save (category, name, *xml) != juce::File();
}
} // namespace

void VelunkEditor::showPresetBrowser()
{
    auto browser = std::make_unique<velunk::PresetBrowser> (presets::factory(), processor.getCurrentProgram());
    browser->onPick = [safe = EditorPointer (this)] (int index)
    {
        auto* editor = safe.getComponent();
        if (editor == nullptr)
            return;
        // Recorded as one patch change like a library load, which is why the history buttons are
        // updated right after.
        editor->processor.performPatchChange ([editor, index] { editor->processor.applyPreset (index); });
        editor->updateHistoryButtons();
    };
    launchCallOut (std::move (browser), patchNameButton);
}

void VelunkEditor::showLibraryBrowser()
{
    // One SafePointer is copied into both callbacks, so each checks on its own whether the editor
    // still exists.
    const EditorPointer safe (this);
    auto browser = std::make_unique<velunk::LibraryBrowser> (
        [safe] (const juce::File& file)
        {
            if (auto* editor = safe.getComponent())
                loadLibraryPatch (*editor, file);
        },
        [safe] (const juce::String& category, const juce::String& name)
        {
            auto* editor = safe.getComponent();
            return editor != nullptr && saveToLibrary (*editor, category, name);
        },
        processor.parameters.state.getProperty (stateKeys::patchName).toString(), velunk::settings::loadWithSavedLook(),
        [] (bool on) { velunk::settings::setLoadWithSavedLook (on); });
    launchCallOut (std::move (browser), libraryButton);
}

void VelunkEditor::quickSave()
{
    // The library's own root, where the browser lists what is saved.
    const auto file = processor.quickSavePatch (juce::Random::getSystemRandom(), qorv::PatchLibrary::root());
    if (file == juce::File())
    {
        // On failure the button goes back to its normal text at once and any SAVED countdown
        // stops, and the tooltip offers a retry.
        quickSaveButton.setButtonText (quickSaveText);
        quickSaveTicksLeft = 0;
        quickSaveButton.setTooltip ("Save failed. Click to try saving to My Patches again.");
        // The box wears a look of its own, which goes when the box has gone.
        auto look = std::make_shared<velunk::AlertLook>();
        auto* box = new juce::AlertWindow ("Patch could not be saved",
                                           "VELUNK could not write to My Patches. Your current patch is still open.",
                                           juce::MessageBoxIconType::WarningIcon);
        box->setLookAndFeel (look.get());
        box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey),
                        juce::KeyPress (juce::KeyPress::escapeKey));
        // The callback owns the box and a copy of the shared look. Passing false leaves deletion
        // to the callback, so the look is released only after the box that uses it is deleted.
        box->enterModalState (true, juce::ModalCallbackFunction::create ([box, look] (int) { delete box; }), false);
        return;
    }

    quickSaveButton.setButtonText ("SAVED");
    // SAVED stays on the button for quickSaveShownTicks ticks, and the tooltip names the saved
    // file.
    quickSaveTicksLeft = quickSaveShownTicks;
    quickSaveButton.setTooltip ("Saved to My Patches: " + file.getFileNameWithoutExtension());
}
