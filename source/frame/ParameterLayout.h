#pragma once

#include "ModuleKinds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velunk
{

// The host parameters of every module instance. The set is fixed: each of the
// pool's modules owns its full set from the start, and the order below is what
// hosts see as parameter indices and what module preset files and clipboard
// text follow line by line, so neither the order nor an ID may ever change.

enum class ParameterClass
{
    floating, // juce::AudioParameterFloat
    choice,   // juce::AudioParameterChoice
    boolean,  // juce::AudioParameterBool
    integer   // juce::AudioParameterInt
};

// How a kind numbers the sub-units that repeat its per-channel parameters.
enum class SubIndex
{
    none,   // the instance is the only unit
    number, // channels or bays "1", "2", ...
    lane    // Flight Path lanes "A" and "B"
};

// One module kind as the layout sees it, listed in layout order; its code,
// name and number of instances are the kind table's.
struct ParameterKind
{
    const ModuleKind* module;
    int channels; // sub-units per instance (0 with SubIndex::none)
    SubIndex subIndex;
    bool channelAfterSuffix; // "out.lev1" instead of "out1.lev"
    bool showsLetter;        // display names carry the instance letter
    bool spacedChannel;      // "Vector Field A 1 Level" rather than "Iris Gate A1 Level"
};

// One row of the parameter tables. A row repeats over the kind's instances,
// and, unless perInstance, over its channels or lanes; a row with stages > 0
// further expands into stages numbered 1..stages (suffix ".s" becomes ".s1").
struct ParameterDefinition
{
    const char* kind;
    const char* suffix;
    const char* label;
    ParameterClass type;
    float minimum;
    float maximum;
    float interval; // 0 continuous, 1 whole steps
    bool skewed;
    float centre;                 // value at the middle of the knob travel when skewed
    float defaultValue;           // plain value; choice index; 0 or 1 for bools
    const float* channelDefaults; // one default per channel, or nullptr
    const char* const* choices;
    int numChoices;
    int stages;
    bool perInstance; // once per instance in a kind that has channels

    float defaultFor (int channel) const noexcept // channel from 1
    {
        return channelDefaults != nullptr ? channelDefaults[channel - 1] : defaultValue;
    }
};

// The twelve note names from C: the sequencers' root choices and the names
// of the touch keyboard's pads.
inline constexpr const char* noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Builds the whole set, 4149 parameters, in the fixed layout order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The kinds in layout order, and every table row in layout order.
const std::vector<ParameterKind>& parameterKinds();
const std::vector<ParameterDefinition>& parameterDefinitions();

// The kind row for a code, or nullptr ("midi" has no parameters).
const ParameterKind* findParameterKind (const juce::String& kindCode);

// Every parameter ID in layout order (built once, kept for the process).
const juce::StringArray& parameterIds();

// The IDs of one instance of a kind with its module key left off (".coarse",
// "1.attack", "A.s16"), in layout order: the form module presets carry.
// Empty for a kind without parameters.
juce::StringArray parameterTails (const juce::String& kindCode);

// The module key of the n-th instance (from 0) of a kind: "osc1", "envA",
// "seq", "seq2", "out". Empty when n is outside the kind's instances.
juce::String parameterModuleKey (const juce::String& kindCode, int n);

// The plain range and default of one row, found by its kind code and suffix as
// the table lists it (".level", ".attack", ".s" for stages): what a module
// clamps a raw value to, and what it reads when a parameter is missing.
struct ParameterRange
{
    float minimum;
    float maximum;
    float defaultValue;
};

ParameterRange parameterRange (const char* kindCode, const char* suffix);

// The skew that puts centre at normalised position 0.5, in 32-bit float.
float skewForCentre (float minimum, float maximum, float centre) noexcept;

} // namespace velunk
