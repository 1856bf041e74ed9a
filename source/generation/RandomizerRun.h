#pragma once

#include "frame/KnobSets.h"
#include "PatchHost.h"
#include "Randomizer.h"
#include "frame/ModuleKinds.h"
#include "frame/StateKeys.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <utility>
#include <vector>

// One run of the random patch generator, shared by its stages: the run's
// state, small helpers and rollPatch, which calls the stages in order
// (RandomizerRun.cpp), placement
// (RandomizerPlacement.cpp), knobs (RandomizerKnobs.cpp) and wiring
// (RandomizerWiring.cpp). Only the generator's own files include it.
namespace velunk::randomizer
{

using End = std::pair<int, int>; // (graph index, port index)

inline float clamp01 (float v)
{
    return juce::jlimit (0.0f, 1.0f, v);
}

// The kinds the wiring plan knows: a Utility Bay or a Flight Computer in the
// case is never wired by the generator.
bool isWiredKind (const ModuleKind& kind);

template <typename T>
void shuffle (std::vector<T>& list, juce::Random& rng)
{
    for (int i = (int) list.size() - 1; i >= 1; --i)
    {
        const int j = rng.nextInt (i + 1);
        std::swap (list[(size_t) i], list[(size_t) j]);
    }
}

struct WiringPlan;

// The state of one generator run and the operations that share it. Every draw
// comes from rng; rollPatch calls the stages in the order of their draws.
class Run
{
public:
    Run (PatchHost& patchHost, int seed, bool repatchMode)
        : host (patchHost),
          parameters (patchHost.parameterTree()),
          graph (patchHost.patchGraph()),
          rng ((juce::int64) seed),
          repatch (repatchMode)
    {
    }

    PatchHost& host;
    juce::AudioProcessorValueTreeState& parameters;
    PatchGraph& graph;
    juce::Random rng;
    const bool repatch;

    KnobLocks locks;

    bool allowMidi = true, allowReverb = true, allowDelay = true;
    bool allOsc = false, allModules = false;
    float melodic = 0.7f;
    bool caseVary = false;
    float densityLow = 0.12f, densityHigh = 1.0f;
    float caseMin = 0.55f, caseMax = 1.0f;
    float stack = 0.45f;

    const Recipe* recipe = nullptr;
    float density = 0.0f;
    juce::String densityLabel;

    int caseSize = 1;
    std::vector<uint8_t> occupied;
    std::vector<std::pair<juce::String, int>> placements;
    std::map<juce::String, std::vector<int>> usedInstances;
    std::map<std::pair<int, int>, int> inputCounts;
    int planCables = 0; // cables connectPorts laid; the run starts from none

    int voiceOutputCount = 0;
    int routerCables = 0;

    // Every draw of a range goes through here: an empty range answers 0
    // without a draw instead of asserting.
    int nextInt (int size) { return size > 0 ? rng.nextInt (size) : 0; }

    //==========================================================================
    // The run's state and small helpers.
    const juce::ValueTree& state() const { return parameters.state; }
    float option (const NumberOption& o) const { return readOption (state(), o); }
    bool flag (const FlagOption& o) const { return readFlag (state(), o); }

    int count (const juce::String& kind) const
    {
        const auto found = usedInstances.find (kind);
        return found == usedInstances.end() ? 0 : (int) found->second.size();
    }
    bool present (const juce::String& kind) const { return count (kind) > 0; }

    void setKnob (const juce::String& id, float value);
    int moduleIndexFor (const juce::String& kind, int n) const;
    // The key of the n-th listed instance of a kind, for channel parameter IDs.
    juce::String keyFor (const juce::String& kind, int n) const;
    void connectPorts (int srcModule, int srcPort, int dstModule, int dstPort);
    void connect (End from, End to) { connectPorts (from.first, from.second, to.first, to.second); }

    void takeLocks();
    void removeCables();
    void resetModulesAndKnobs();
    void readOptions();
    void finish (juce::String& name);

    //==========================================================================
    // Placement.
    bool fits (const std::vector<uint8_t>& cells, int slot, int width) const;
    int lowestFit (const std::vector<uint8_t>& cells, int width) const;
    bool tryPlace (const juce::String& kind);

    void chooseCase();
    // Re-patch mode keeps the case: its contents, optionally re-packed in a
    // new order, and the instance lists found from their keys.
    void takeCase();
    void placeRecipe();
    void drawDensity();
    void fillCase();

    //==========================================================================
    // Knobs.

    // Module presets first, then the draws that make each kind play: sequences,
    // clock rates, oscillator octaves. Every parameter is at its default here.
    void setRandomKnobs();
    void rollSequence (const juce::String& base, float rateFrom, float rateSpan, int stepChoices, int stages);
    void varyKnobs();

    //==========================================================================
    // Wiring: the cables of the voice plan, their knobs and, in re-patch mode,
    // the router's growth.
    void wire();

private:
    void repatchShuffles (WiringPlan& plan);
    void gatherSources (WiringPlan& plan);
    void gatherVoices (WiringPlan& plan);
    End pickModSource (WiringPlan& plan);
    End nextFilter (const WiringPlan& plan) const;

    void wireVoice (WiringPlan& plan, int i);
    void wirePitch (WiringPlan& plan, int i, End pitchIn, bool melodicVoice);
    End throughGate (WiringPlan& plan, int i, End e);
    void envelopeIntoGate (WiringPlan& plan, int i, End gateCv);
    End maybeThroughFilter (WiringPlan& plan, End e);

    void extraModulation (WiringPlan& plan);
    void stackModulation (WiringPlan& plan);
    void chooseOutputs (WiringPlan& plan);
    void sendVoicesOut (WiringPlan& plan);
    void sendToEffects (WiringPlan& plan);
    void growThroughRouter (const WiringPlan& plan);
};

} // namespace velunk::randomizer
