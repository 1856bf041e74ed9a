#include "editor/PresetSaveDialog.h"

#include "editor/TextFields.h"

#include "presets/ModulePresetStore.h"

#include <memory>

namespace velunk
{

void openPresetSaveDialog (const juce::String& key, const juce::String& type,
                           std::function<bool (const juce::String& name)> save,
                           const juce::String& typedName, bool failed)
{
    const auto offered = "Name this preset. It will be offered on every " + type.toUpperCase() + " you rack.";
    const auto message = failed ? "\"" + typedName.trim() + "\" could not be saved: the preset folder cannot be "
                                  "written to. Try again, or another name.\n" + offered
                                : offered;

    auto* window = new juce::AlertWindow ("Save " + key.toUpperCase() + " settings", message,
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", typedName, "Name");
    takeWellFormedTextOnly (*window->getTextEditor ("name"));
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, key, type, save] (int result)
    {
        const std::unique_ptr<juce::AlertWindow> owned (window);
        const auto typed = window->getTextEditorContents ("name");
        const auto name = typed.trim();

        // A name that no file can be made of ("///") counts as no name.
        if (result != 1 || name.isEmpty() || qorv::ModulePresetStore::fileFor (type, name) == juce::File())
            return;

        if (! save (name))
            openPresetSaveDialog (key, type, save, typed, true);
    }), false);
}

} // namespace velunk
