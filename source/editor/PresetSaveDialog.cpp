/*
 * Builds the modal save-name dialog and handles its answer in an asynchronous callback. The
 * callback takes ownership of the window, trims the typed name and checks it in order: refusal by
 * the store, a clash with an existing preset, then the save itself. Each failure opens a fresh
 * dialog through a recursive call, passing the untrimmed text and the reason as complaint.
 * replaceAgreed carries the name the user was warned about, so only a second Save of that same
 * name gets past the clash check.
 */
#include "editor/PresetSaveDialog.h"

#include "editor/TextFields.h"

#include "presets/ModulePresetStore.h"

#include <memory>

namespace velunk
{

void openPresetSaveDialog (const juce::String& key, const juce::String& type,
                           std::function<bool (const juce::String& name)> save, const juce::String& typedName,
                           const juce::String& complaint, const juce::String& replaceAgreed)
{
    const auto offered = "Name this preset. It will be offered on every " + type.toUpperCase() + " you rack.";
    // A complaint goes on its own line above the usual prompt.
    const auto message = complaint.isNotEmpty() ? complaint + "\n" + offered : offered;

    auto* window = new juce::AlertWindow ("Save " + key.toUpperCase() + " settings", message,
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", typedName, "Name");
    // The framework ranks an alert window's buttons first for the keyboard
    // focus, so the window would hand the focus to Save when it gets it, and
    // a name typed at once would go nowhere: the field goes before them.
    auto& field = *window->getTextEditor ("name");
    takeWellFormedTextOnly (field);
    field.setExplicitFocusOrder (1);
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The last argument leaves deletion to the callback, whose unique_ptr frees the window on
    // every result.
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [window, key, type, save, replaceAgreed] (int result)
            {
                const std::unique_ptr<juce::AlertWindow> owned (window);
                // 1 is the Save button or Return; Cancel and Escape give 0.
                if (result != 1)
                    return;

                const auto typed = window->getTextEditorContents ("name");
                const auto name = typed.trim();
                const auto refusal = qorv::ModulePresetStore::whyRefused (name);
                if (refusal.isNotEmpty())
                {
                    // replaceAgreed is not passed on here, so an earlier agreement to replace no
                    // longer holds.
                    openPresetSaveDialog (key, type, save, typed, refusal);
                    return;
                }

                const auto clash = qorv::ModulePresetStore::whyNotReplaced (type, name);
                // A name changed after the warning no longer equals replaceAgreed, so the clash is
                // asked about again.
                if (clash.isNotEmpty() && name != replaceAgreed)
                {
                    openPresetSaveDialog (key, type, save, typed, clash + " Save again to replace it.", name);
                    return;
                }

                if (! save (name))
                {
                    openPresetSaveDialog (key, type, save, typed,
                                          "\"" + name
                                              + "\" could not be saved: the preset folder cannot be written to. "
                                                "Try again, or another name.");
                    return;
                }

                // The note is shown without a callback, after the save has already succeeded.
                const auto note = qorv::ModulePresetStore::renamedNote (name);
                if (note.isNotEmpty())
                    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                                      .withTitle ("Save " + key.toUpperCase() + " settings")
                                                      .withMessage (note)
                                                      .withButton ("OK"),
                                                  nullptr);
            }),
        false);
}

} // namespace velunk
