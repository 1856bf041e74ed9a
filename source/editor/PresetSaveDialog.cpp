#include "editor/PresetSaveDialog.h"

#include "editor/TextFields.h"

#include "presets/ModulePresetStore.h"

#include <memory>

namespace velunk
{

void openPresetSaveDialog (const juce::String& key, const juce::String& type,
                           std::function<bool (const juce::String& name)> save,
                           const juce::String& typedName, const juce::String& complaint)
{
    const auto offered = "Name this preset. It will be offered on every " + type.toUpperCase() + " you rack.";
    const auto message = complaint.isNotEmpty() ? complaint + "\n" + offered : offered;

    auto* window = new juce::AlertWindow ("Save " + key.toUpperCase() + " settings", message,
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", typedName, "Name");
    takeWellFormedTextOnly (*window->getTextEditor ("name"));
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, key, type, save] (int result)
    {
        const std::unique_ptr<juce::AlertWindow> owned (window);
        if (result != 1)
            return;

        const auto typed = window->getTextEditorContents ("name");
        const auto name = typed.trim();
        const auto refusal = qorv::ModulePresetStore::whyRefused (name);
        if (refusal.isNotEmpty())
            openPresetSaveDialog (key, type, save, typed, refusal);
        else if (! save (name))
            openPresetSaveDialog (key, type, save, typed,
                                  "\"" + name + "\" could not be saved: the preset folder cannot be written to. "
                                  "Try again, or another name.");
    }), false);
}

} // namespace velunk
