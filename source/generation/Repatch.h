#pragma once

#include "frame/KnobSets.h"
#include "frame/PatchGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <juce_core/juce_core.h>

#include <set>
#include <utility>
#include <vector>

class VelunkProcessor;

namespace repatch
{

// Grows a re-patched case after the generator's voice wiring: branches idle
// modules into the audio path, gives control inputs that can do something a
// source, wakes sources that would otherwise sit still (untriggered envelopes
// become free-running, sample-and-holds get a clock) and, with a high stack
// amount, layers further cables onto inputs.
//
// Every decision is drawn from the generator's own juce::Random in a fixed
// order, so a seed and a starting state always give the same patch. Cables go
// into the graph one commit at a time; the router keeps its own copy of the
// list in step so it never has to read the graph back. It works on the pool's
// graph and parameter tree; modules are named by their pool keys.
class Routing
{
public:
    using End = std::pair<int, int>; // (graph index, port index)

    // The graph never meters more cables than this, and the router never grows
    // a patch beyond it.
    static constexpr int maxCables = 192;

    Routing (velunk::PatchGraph& graph, juce::AudioProcessorValueTreeState& parameters, juce::Random& rng,
             const std::vector<std::pair<juce::String, int>>& placements, float density, float stack, float melodic,
             bool allModules, bool allowMidi, bool allowReverb, bool allowDelay, const velunk::KnobLocks& locks);

    // The same on the processor's graph and parameters.
    Routing (VelunkProcessor& proc, juce::Random& rng, const std::vector<std::pair<juce::String, int>>& placements,
             float density, float stack, float melodic, bool allModules, bool allowMidi, bool allowReverb,
             bool allowDelay, const velunk::KnobLocks& locks);

    // The whole pass; returns the number of modules branched into the output.
    int expand();

    // Patches an audio input of m from live audio elsewhere and sends m's own
    // audio to The Bridge.
    bool branchInto (int module);

    bool controlSourceReady (int module, int output) const;
    bool usefulControlInput (int module, int input) const;

    // The module's key starts with prefix.
    bool type (int module, const char* prefix) const;

    void wakeSource (End output);
    bool modulate (End input, bool stacking);
    bool compatible (End output, End input) const;
    bool add (End output, End input);

    // Some chain of cables leads from `from` to `to` (a module reaches itself).
    bool reaches (int from, int to) const;

    // Sets a parameter to a plain value unless it is a locked float knob.
    void set (const juce::String& paramId, float value);

    const std::vector<int>& moduleList() const noexcept { return modules; }
    const std::vector<velunk::Cable>& cableList() const noexcept { return cables; }
    const std::vector<End>& sources() const noexcept { return controlSources; }
    const std::vector<End>& inputs() const noexcept { return controlInputs; }

private:
    // The seven steps of expand, in the order of their draws.
    void branchIdleModules (std::vector<int>& order);
    void branchFurther (std::vector<int>& order);
    void findControlEnds();
    void wakeSourcesInUse();
    void modulateFreeInputs();
    void sendFromUntouchedModules();
    void stackCables();

    // The audio outputs that could feed m without a loop and carry sound now.
    std::vector<End> liveAudioFor (int m) const;

    const velunk::Port* inputPort (End input) const;
    const velunk::Port* outputPort (End output) const;
    // Once the patch holds maxCables nothing more can be added, so every pass
    // stops there instead of drawing for cables it cannot lay.
    bool full() const noexcept { return (int) cables.size() >= maxCables; }
    bool touched (int module) const;
    int cablesInto (End input) const;
    int cablesFrom (End output) const;
    bool hasCable (End output, End input) const;
    bool isPitchInput (End input) const;
    bool isPitchLike (End output) const;
    float currentValue (const juce::String& paramId) const;
    int bridgeIndex() const;
    template <typename T>
    void shuffle (std::vector<T>& list);

    velunk::PatchGraph& graph;
    juce::AudioProcessorValueTreeState& parameters;
    juce::Random& rng;
    float density = 0.0f;
    float stack = 0.0f;
    float melodic = 0.0f;
    bool allModules = false;
    const velunk::KnobLocks* locks = nullptr;
    int added = 0;

    std::vector<int> modules;
    std::vector<velunk::Cable> cables;
    std::vector<End> controlSources;
    std::vector<End> controlInputs;
    std::set<End> woken;
};

} // namespace repatch
