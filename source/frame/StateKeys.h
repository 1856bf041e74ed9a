#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velunk
{

// The names in the patch state ("PARAMS" tree) and the options kept there.
// Every reader and writer of the state, the editor's pop-ups included, takes
// its keys from here: a key is spelt once, and an option's default lives with
// its key, so that a missing key reads the same everywhere.

// An option read as a number, a switch or a text; missing (or, for a number,
// not finite) reads as its default.
struct NumberOption
{
    const char* key;
    float defaultValue;
};

struct FlagOption
{
    const char* key;
    bool defaultValue;
};

struct TextOption
{
    const char* key;
    const char* defaultValue;
};

float readOption (const juce::ValueTree& state, const NumberOption& option);
// The same in double precision, for values the editor keeps as doubles (the zoom).
double readOptionPrecise (const juce::ValueTree& state, const NumberOption& option);
bool readFlag (const juce::ValueTree& state, const FlagOption& option);
juce::String readText (const juce::ValueTree& state, const TextOption& option);

namespace stateKeys
{
// The state tree's type: the root element of every patch file and state.
constexpr const char* patchRoot = "PARAMS";

// Properties of the root.
constexpr const char* patchName = "patchName";
constexpr const char* patchIdea = "patchIdea";
constexpr const char* preset = "preset";     // index of the current factory program
constexpr const char* knobHeld = "knobHeld"; // knobs taken out of animation, comma-separated IDs
constexpr const char* opened = "opened";     // absent until the first editor opened
constexpr const char* theme = "theme";
constexpr const char* cableway = "cableway";
constexpr const char* zoom = "zoom";

// Written by every re-patch for its options pop-up.
constexpr const char* rpLastDensity = "rpLastDensity";
constexpr const char* rpLastCableCount = "rpLastCableCount";

// The program slot references: "prgSlot0" to "prgSlot7".
inline juce::String programSlot (int slot)
{
    return "prgSlot" + juce::String (slot);
}

// The parameters: one "PARAM" child per parameter, its value in "value".
constexpr const char* parameter = "PARAM";
constexpr const char* parameterValue = "value";
constexpr const char* parameterId = "id";

// The cables: "CABLES" holds one "CABLE" per cable, its ends as module key and port index.
constexpr const char* cables = "CABLES";
constexpr const char* cable = "CABLE";
constexpr const char* sourceKey = "sk";
constexpr const char* sourcePort = "sp";
constexpr const char* destinationKey = "dk";
constexpr const char* destinationPort = "dp";

// The case: its size in slots and its list of "key@slot" items.
constexpr const char* cabinet = "CABINET";
constexpr const char* caseSize = "size";
constexpr const char* caseModules = "modules";

// The recorded loops: "LOOPS" holds one "LOOP" per Memory Core with a take.
constexpr const char* loops = "LOOPS";
constexpr const char* loop = "LOOP";
constexpr const char* loopKey = "key";
constexpr const char* loopEvents = "ev";
} // namespace stateKeys

namespace options
{
// The editor's view.
constexpr FlagOption shelfOpen { "shelfOpen", true };
constexpr FlagOption sysOpen { "sysOpen", false };
constexpr FlagOption flow { "flow", true };
constexpr FlagOption patchHints { "patchHints", true };

// RANDOM.
constexpr NumberOption randPatchMin { "randPatchMin", 0.12f };
constexpr NumberOption randPatchMax { "randPatchMax", 1.0f };
constexpr NumberOption randCaseMin { "randCaseMin", 0.55f };
constexpr NumberOption randCaseMax { "randCaseMax", 1.0f };
constexpr NumberOption randKnobVar { "randKnobVar", 0.3f };
constexpr NumberOption randStack { "randStack", 0.2f };
constexpr FlagOption randCaseSize { "randCaseSize", false };
constexpr FlagOption randCaseVary { "randCaseVary", false };
constexpr FlagOption randTheme { "randTheme", false };
constexpr FlagOption randCableWay { "randCableWay", false };
constexpr FlagOption randomMidi { "randomMidi", true };
constexpr FlagOption randReverb { "randReverb", true };
constexpr FlagOption randDelay { "randDelay", true };

// REPATCH.
constexpr NumberOption rpDensity { "rpDensity", 0.6f };
constexpr NumberOption rpMelodic { "rpMelodic", 0.7f };
constexpr NumberOption rpKnobVar { "rpKnobVar", 0.25f };
constexpr NumberOption rpStack { "rpStack", 0.45f };
constexpr FlagOption rpAllModules { "rpAllModules", false };
constexpr FlagOption rpAllOsc { "rpAllOsc", false };
constexpr FlagOption rpReverb { "rpReverb", true };
constexpr FlagOption rpDelay { "rpDelay", true };
constexpr FlagOption rpMidi { "rpMidi", true };
constexpr FlagOption rpReorder { "rpReorder", false };
constexpr FlagOption rpFlowOrder { "rpFlowOrder", false };
constexpr FlagOption rpDensityRandom { "rpDensityRandom", false };
constexpr FlagOption rpMelodicRandom { "rpMelodicRandom", false };
constexpr FlagOption rpUseAnimLocks { "rpUseAnimLocks", false };

// REKNOB.
constexpr NumberOption rkAmount { "rkAmount", 0.45f };
constexpr FlagOption rkMelodic { "rkMelodic", true };
constexpr FlagOption rkUseAnimLocks { "rkUseAnimLocks", false };

// ANIMATE. Which knobs move: every knob, none, or those the user left in.
namespace animKnobModes
{
constexpr const char* all = "all";
constexpr const char* none = "none";
constexpr const char* custom = "custom";
} // namespace animKnobModes
constexpr TextOption animKnobMode { "animKnobMode", animKnobModes::custom };
constexpr NumberOption animSpeed { "animSpeed", 0.5f };
constexpr NumberOption animAmount { "animAmount", 0.35f };
constexpr FlagOption animAmountRandom { "animAmountRandom", false };
constexpr NumberOption animVariance { "animVariance", 0.5f };
constexpr FlagOption animVarianceRandom { "animVarianceRandom", false };
constexpr FlagOption animMelodic { "animMelodic", true };
constexpr FlagOption animOn { "animOn", false };
} // namespace options

} // namespace velunk
