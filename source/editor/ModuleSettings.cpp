#include "editor/ModuleSettings.h"

#include "frame/Utf8Text.h"
#include "presets/ModulePresetStore.h"

#include <cmath>

namespace velunk::moduleSettings
{

juce::String clipboardText (const juce::String& type, const Values& values)
{
    const auto lines = qorv::ModulePresetStore::format (values, "\n");
    return juce::String (clipboardTag) + type + (lines.isEmpty() ? juce::String() : "\n" + lines);
}

bool canPaste (const juce::String& text, const juce::String& type)
{
    return type.isNotEmpty() && utf8Text::isValid (text) && text.startsWith (juce::String (clipboardTag) + type + "\n");
}

Values parseClipboard (const juce::String& text, const juce::String& type)
{
    if (! utf8Text::isValid (text) || ! text.containsChar ('\n'))
        return {};
    return qorv::ModulePresetStore::parse (type, text.fromFirstOccurrenceOf ("\n", false, false));
}

Values valuesOf (const qorv::ModulePreset& preset)
{
    Values values;
    for (const auto& [suffix, value] : preset.values)
        values.emplace_back (suffix, value);
    return values;
}

bool settingsMatch (VelunkProcessor& processor, const juce::String& key, const Values& pairs)
{
    if (pairs.empty())
        return false;

    for (const auto& [suffix, value] : pairs)
    {
        // A suffix that reaches another module's parameter ("0.coarse" on
        // "osc1") is no setting of this one.
        const auto id = key + suffix;
        auto* parameter = processor.parameters.getParameter (id);
        if (parameter == nullptr || processor.ownerKeyForParam (id) != key)
            return false;

        const auto& range = parameter->getNormalisableRange();
        const auto current = range.convertFrom0to1 (parameter->getValue());
        const auto tolerance = juce::jmax (range.end - range.start, 0.000001f) * 0.001f;
        if (! (std::abs (current - value) <= tolerance))
            return false;
    }
    return true;
}

UserPresets loadUserPresets (const juce::String& type)
{
    UserPresets user;
    user.names = qorv::ModulePresetStore::names (type);
    for (const auto& name : user.names)
        user.values.push_back (qorv::ModulePresetStore::load (type, name));
    return user;
}

juce::String currentPresetName (VelunkProcessor& processor, const juce::String& key, const juce::String& type,
                                const UserPresets& user)
{
    for (const auto& preset : qorv::modulePresetsFor (type))
        if (settingsMatch (processor, key, valuesOf (preset)))
            return preset.name;

    for (size_t i = 0; i < user.values.size(); ++i)
        if (settingsMatch (processor, key, user.values[i]))
            return user.names[(int) i];

    return customName;
}

} // namespace velunk::moduleSettings
