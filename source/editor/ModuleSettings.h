#pragma once

#include "panels/PanelBase.h"
#include "presets/ModulePresets.h"
#include "processor/PluginProcessor.h"

#include <vector>

// One module's settings as the preset menu, the preset chips and the
// clipboard see them: which preset a module matches, and the text that
// carries a module's settings through the system clipboard.
namespace velunk::moduleSettings
{

using Values = VelunkProcessor::ValueList;

// What a chip shows when the knobs match no preset.
constexpr const char* customName = velunk::PanelBase::customPresetName;

// The first line of the clipboard text starts with this, followed by the kind code.
constexpr const char* clipboardTag = "qorv-module:";

// The clipboard text of a module of kind type: the tag and the kind code on
// the first line, then one line per setting (suffix, "=", six decimals),
// lines joined by a line feed.
juce::String clipboardText (const juce::String& type, const Values& values);

// True when text holds settings of kind type: it is well-formed UTF-8 (any
// program may put any bytes on the clipboard), and its first line is the tag
// and that kind code, ended by a line feed.
bool canPaste (const juce::String& text, const juce::String& type);

// The settings the text carries, in line order, first line dropped: lines
// without "=", suffixes of other kinds and values that are not finite
// numbers are skipped; text that is no number reads as 0. None for text
// that is not well-formed UTF-8.
Values parseClipboard (const juce::String& text, const juce::String& type);

// A factory preset's pairs, in order.
Values valuesOf (const qorv::ModulePreset& preset);

// True when every pair names a parameter of module key whose value lies
// within a thousandth of its range of the pair's; false for no pairs.
bool settingsMatch (VelunkProcessor& processor, const juce::String& key, const Values& pairs);

// Pairs looked up among module key's parameters once, for asking again and
// again whether the knobs match them (as settingsMatch answers) without
// finding each parameter by its name every time. Valid while the processor
// lives.
class ResolvedSettings
{
public:
    ResolvedSettings (VelunkProcessor& processor, const juce::String& key, const Values& pairs);
    bool matchNow() const;

private:
    struct Setting
    {
        juce::RangedAudioParameter* parameter;
        float value;
        float tolerance;
    };
    std::vector<Setting> settings;
    bool possible = false; // every pair names a parameter of the module, and there are pairs
};

// A module's factory presets, each looked up once: the lists and the
// parameters never change while the processor lives.
struct FactoryPresets
{
    std::vector<std::pair<juce::String, ResolvedSettings>> presets;
};

FactoryPresets resolveFactoryPresets (VelunkProcessor& processor, const juce::String& key, const juce::String& type);

// A kind's user presets, read once so one refresh of many chips reads each
// kind's files only once.
struct UserPresets
{
    juce::StringArray names;
    std::vector<Values> values;
};

UserPresets loadUserPresets (const juce::String& type);

// The name of the first factory preset, else the first user preset, that
// the module matches; customName when none does.
juce::String currentPresetName (VelunkProcessor& processor, const juce::String& key, const juce::String& type,
                                const UserPresets& user);
juce::String currentPresetName (VelunkProcessor& processor, const juce::String& key, const FactoryPresets& factory,
                                const UserPresets& user);

} // namespace velunk::moduleSettings
