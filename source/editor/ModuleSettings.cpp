/*
 * Turns a module's settings into clipboard text and back, and names the preset that a module's
 * knobs match. ResolvedSettings looks up each suffix once, as key plus suffix. It keeps only
 * parameters that the processor says module key owns, and gives each a tolerance of a thousandth
 * of its range; matchNow then compares the live values. currentPresetName tries the factory
 * presets in order, then the user presets in the order they were loaded, and falls back to
 * customName.
 */
#include "editor/ModuleSettings.h"

#include "frame/Utf8Text.h"
#include "presets/ModulePresetStore.h"

#include <cmath>

namespace velunk::moduleSettings
{

juce::String clipboardText (const juce::String& type, const Values& values)
{
    const auto lines = qorv::ModulePresetStore::format (values, "\n");
    // With no settings, the text is the tag and the kind alone, with no line feed after them.
    return juce::String (clipboardTag) + type + (lines.isEmpty() ? juce::String() : "\n" + lines);
}

bool canPaste (const juce::String& text, const juce::String& type)
{
    return type.isNotEmpty() && utf8Text::isValid (text) && text.startsWith (juce::String (clipboardTag) + type + "\n");
}

Values parseClipboard (const juce::String& text, const juce::String& type)
{
    // Only what follows the first line feed is parsed; the kind on the first line is not checked
    // here, because canPaste does that.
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
    return ResolvedSettings (processor, key, pairs).matchNow();
}

ResolvedSettings::ResolvedSettings (VelunkProcessor& processor, const juce::String& key, const Values& pairs)
{
    settings.reserve (pairs.size());
    for (const auto& [suffix, value] : pairs)
    {
        // A suffix that reaches another module's parameter ("0.coarse" on
        // "osc1") is no setting of this one.
        const auto id = key + suffix;
        auto* parameter = processor.parameters.getParameter (id);
        // One foreign or unknown suffix ends the lookup with possible still false, so the whole
        // set never matches.
        if (parameter == nullptr || processor.ownerKeyForParam (id) != key)
            return;

        const auto& range = parameter->getNormalisableRange();
        // Tolerance example: a range of 0 to 20 gives 0.02, while a range of zero width falls back
        // to 0.000001 times 0.001.
        settings.push_back ({ parameter, value, juce::jmax (range.end - range.start, 0.000001f) * 0.001f });
    }
    possible = ! settings.empty();
}

bool ResolvedSettings::matchNow() const
{
    if (! possible)
        return false;
    for (const auto& setting : settings)
    {
        const auto current = setting.parameter->getNormalisableRange().convertFrom0to1 (setting.parameter->getValue());
        // Written as a negated <= so that a NaN on either side counts as no match.
        if (! (std::abs (current - setting.value) <= setting.tolerance))
            return false;
    }
    return true;
}

FactoryPresets resolveFactoryPresets (VelunkProcessor& processor, const juce::String& key, const juce::String& type)
{
    FactoryPresets factory;
    for (const auto& preset : qorv::modulePresetsFor (type))
        factory.presets.emplace_back (preset.name, ResolvedSettings (processor, key, valuesOf (preset)));
    return factory;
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
    // Resolves the factory presets anew on every call; the other overload takes them already
    // resolved once.
    return currentPresetName (processor, key, resolveFactoryPresets (processor, key, type), user);
}

juce::String currentPresetName (VelunkProcessor& processor, const juce::String& key, const FactoryPresets& factory,
                                const UserPresets& user)
{
    for (const auto& [name, settings] : factory.presets)
        if (settings.matchNow())
            return name;

    // A factory preset wins over a user preset with the same values. Names and values are filled
    // in step by loadUserPresets, so index i names value i.
    for (size_t i = 0; i < user.values.size(); ++i)
        if (settingsMatch (processor, key, user.values[i]))
            return user.names[(int) i];

    return customName;
}

} // namespace velunk::moduleSettings
