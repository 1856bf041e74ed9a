/*
 * Holds the run's shared helpers and rollPatch, which drives the run. setKnob writes a parameter
 * in its own value range and notifies the host. moduleIndexFor and keyFor map the n-th listed
 * instance of a kind to its graph index or key. connectPorts adds a cable only after checking the
 * ends, the signal type, the re-patch cable cap and the per-input limit. Before placement the run
 * takes its locks, clears all cables, resets a fresh patch and reads the options. finish sets the
 * master level, starts the clocks, writes the state and names the patch.
 */
#include "RandomizerRun.h"

#include "PatchNames.h"
#include "Repatch.h"
#include "frame/KnobWrites.h"
#include "modules/MemoryCore.h"
#include "modules/UncertaintyDrive.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace velunk::randomizer
{

namespace
{
// Calls fn on every module of one kind in the pool, as its class.
template <typename Kind, typename Fn>
void forEachModuleOf (velunk::PatchGraph& graph, std::string_view code, Fn&& fn)
{
    // Walks the whole pool of the kind, placed or not; an index past the graph or a module of
    // another class is skipped.
    const auto& kind = velunk::kinds::get (code);
    for (int i = 0; i < kind.instances; ++i)
    {
        const auto index = (size_t) (velunk::kinds::firstIndex (kind) + i);
        if (index < graph.modules.size())
            if (auto* module = dynamic_cast<Kind*> (graph.modules[index].get()))
                fn (*module);
    }
}

} // namespace

bool isWiredKind (const velunk::ModuleKind& kind)
{
    // Any code outside this list answers false, so that kind is kept out of the instance lists and
    // the wiring.
    for (const char* code : { "midi", "out", "osc", "env", "lpg", "flt", "dly", "rev", "sou", "pen", "mix", "rtr",
                              "tws", "shf", "rot", "spc", "seq", "kbd", "loop" })
        if (std::strcmp (kind.code, code) == 0)
            return true;
    return false;
}

//==============================================================================
void Run::setKnob (const juce::String& id, float value)
{
    // An unknown ID costs nothing. This lets presets, and keys built from an empty keyFor, be
    // applied without checks.
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    // Locks apply only in re-patch mode and only to float parameters; a fresh roll writes
    // regardless, and its lock set reaches only perturbKnobs.
    if (repatch && dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr && locks.isLocked (id))
        return;
    velunk::setNotifyingHost (*parameter, parameter->convertTo0to1 (value));
}

int Run::moduleIndexFor (const juce::String& kind, int n) const
{
    const auto found = usedInstances.find (kind);
    // n indexes the instance list, which a re-patch may have shuffled, so the n-th listed entry
    // need not be instance n.
    if (found == usedInstances.end() || n < 0 || n >= (int) found->second.size())
        return -1;
    const int instance = found->second[(size_t) n];

    const auto* row = velunk::kinds::find (kind);
    if (row == nullptr || ! isWiredKind (*row) || instance < 0 || instance >= row->instances)
        return -1;
    // Graph index is the kind's first index plus the instance; for example, instance 2 of a kind
    // starting at 10 is module 12.
    return velunk::kinds::firstIndex (*row) + instance;
}

juce::String Run::keyFor (const juce::String& kind, int n) const
{
    const auto found = usedInstances.find (kind);
    if (found == usedInstances.end() || n < 0 || n >= (int) found->second.size())
        return {};
    return instancePrefix (kind, found->second[(size_t) n]);
}

void Run::connectPorts (int srcModule, int srcPort, int dstModule, int dstPort)
{
    auto& modules = graph.modules;
    const int numModules = (int) modules.size();
    // Any negative end, including noEnd's -1, is refused here.
    if (srcModule < 0 || dstModule < 0 || srcModule >= numModules || dstModule >= numModules)
        return;
    const auto& src = *modules[(size_t) srcModule];
    const auto& dst = *modules[(size_t) dstModule];
    if (srcPort < 0 || dstPort < 0 || srcPort >= (int) src.outputs.size() || dstPort >= (int) dst.inputs.size())
        return;

    const bool srcAudio = src.outputs[(size_t) srcPort].kind == velunk::Port::audio;
    const bool dstAudio = dst.inputs[(size_t) dstPort].kind == velunk::Port::audio;
    // Audio goes only to audio inputs and control only to control inputs.
    if (srcAudio != dstAudio)
        return;

    // A re-patch keeps whatever case it finds, however crowded, so its plan
    // stops where the router would: at the most cables a patch may hold.
    if (repatch && planCables >= repatch::Routing::maxCables)
        return;

    // The count is per destination input and covers only cables this run added; the first use
    // creates it at 0.
    auto& added = inputCounts[{ dstModule, dstPort }];
    if (! dstAudio && repatch)
    {
        // Only re-patch control inputs are limited: with stack above 0.7 an input takes 3 cables,
        // above 0 it takes 2, else 1; the default 0.45 gives 2.
        const int limit = stack > 0.7f ? 3 : (stack > 0.0f ? 2 : 1);
        if (added >= limit)
            return;
    }

    // addCable may refuse, so the counters grow only for cables actually laid.
    if (graph.addCable ({ srcModule, srcPort, dstModule, dstPort }))
    {
        ++added;
        ++planCables;
    }
}

//==============================================================================
void Run::takeLocks()
{
    // A re-patch takes its locks from the state, optionally including animation locks; a fresh
    // roll takes only the opt-out exclusions.
    if (repatch)
        locks = velunk::KnobLocks (state(), flag (velunk::options::rpUseAnimLocks));
    else
        locks.ids = host.knobSets().optOut.excluded;
}

void Run::removeCables()
{
    // Committing an empty cable set under the graph's edit lock starts every run from no cables.
    const juce::ScopedLock sl (graph.editLock);
    graph.commit ({});
}

void Run::resetModulesAndKnobs()
{
    // Noise drives are asked to reset through an atomic flag and loop cores drop their take before
    // all parameters return to defaults.
    forEachModuleOf<velunk::UncertaintyDrive> (graph, "sou", [] (auto& drive) { drive.resetRequest.store (true); });
    forEachModuleOf<velunk::MemoryCore> (graph, "loop", [] (auto& core) { core.clearTake(); });

    host.resetAllParameters();
}

void Run::readOptions()
{
    const bool rpReverb = flag (velunk::options::rpReverb);
    const bool rpDelay = flag (velunk::options::rpDelay);
    allOsc = flag (velunk::options::rpAllOsc);
    allModules = flag (velunk::options::rpAllModules);
    // This draw happens in both modes even though a fresh patch never reads melodic, so it keeps
    // the draw positions aligned.
    if (flag (velunk::options::rpMelodicRandom))
        melodic = rng.nextFloat();
    else
        melodic = option (velunk::options::rpMelodic);

    if (repatch)
    {
        allowMidi = flag (velunk::options::rpMidi);
        allowReverb = rpReverb;
        allowDelay = rpDelay;
    }
    else
    {
        allowMidi = flag (velunk::options::randomMidi);
        allowReverb = flag (velunk::options::randReverb);
        allowDelay = flag (velunk::options::randDelay);
    }

    caseVary = flag (velunk::options::randCaseVary);
    const float patchMin = clamp01 (option (velunk::options::randPatchMin));
    const float patchMax = clamp01 (option (velunk::options::randPatchMax));

    // A fresh patch uses its own range, a random re-patch uses 0.05 to 1, and a fixed re-patch
    // pins both ends to one value.
    if (! repatch)
    {
        densityLow = patchMin;
        densityHigh = patchMax;
    }
    else if (flag (velunk::options::rpDensityRandom))
    {
        densityLow = 0.05f;
        densityHigh = 1.0f;
    }
    else
    {
        densityLow = densityHigh = clamp01 (option (velunk::options::rpDensity));
    }

    caseMin = clamp01 (option (velunk::options::randCaseMin));
    caseMax = clamp01 (option (velunk::options::randCaseMax));
}

//==============================================================================
void Run::finish (juce::String& name)
{
    const int n = routerCables + voiceOutputCount;
    // Master is 7 / sqrt (n), limited to between 2.5 and 7: 4 cables give 3.5, 10 give 2.21 and
    // are raised to 2.5, and 0 counts as 1 and gives 7.
    float master = juce::jmin (7.0f, 7.0f / std::sqrt ((float) juce::jmax (1, n)));
    if (master < 2.5f)
        master = 2.5f;
    setKnob ("out.master", master);

    if (! repatch)
    {
        // Every sequencer and clock of the pool runs, placed or not.
        const auto& flightPath = velunk::kinds::get ("seq");
        // Both lanes of every seq in the pool run, as well as every pen and rot below.
        for (int i = 0; i < flightPath.instances; ++i)
        {
            const auto key = velunk::kinds::moduleKey (flightPath, i);
            setKnob (key + "A.run", 1.0f);
            setKnob (key + "B.run", 1.0f);
        }
        for (const char* code : { "pen", "rot" })
        {
            const auto& kind = velunk::kinds::get (code);
            for (int i = 0; i < kind.instances; ++i)
                setKnob (velunk::kinds::moduleKey (kind, i) + ".run", 1.0f);
        }
    }

    // Defaults, cables and placements are written before the name, so the state is complete when
    // the host is notified.
    host.ensureCabinetDefaults();
    host.writeCablesToState();
    host.writePlacements (placements);

    // The name is drawn in both modes; a re-patch then keeps a stored name that is not empty.
    name = velunk::drawPatchName (rng);

    auto& tree = parameters.state;
    if (repatch)
    {
        const auto current = tree.getProperty (velunk::stateKeys::patchName).toString();
        if (current.isNotEmpty())
            name = current;
        tree.setProperty (velunk::stateKeys::patchName, name, nullptr);
        tree.setProperty (velunk::stateKeys::patchIdea, "repatched  -  " + densityLabel, nullptr);
        tree.setProperty (velunk::stateKeys::rpLastDensity, (double) density, nullptr);
        // Records how many cables the graph holds after the router's growth.
        tree.setProperty (velunk::stateKeys::rpLastCableCount, (int) graph.copyCables().size(), nullptr);
    }
    else
    {
        tree.setProperty (velunk::stateKeys::patchName, name, nullptr);
        tree.setProperty (velunk::stateKeys::patchIdea, juce::String (recipe->name) + "  -  " + densityLabel, nullptr);
    }

    host.reanchorAnimation();
    host.notifyPatchChanged();
    // Only a fresh patch stops a running morph; a re-patch leaves it.
    if (! repatch)
        host.stopPatchMorph();
}

} // namespace velunk::randomizer

//==============================================================================
juce::String velunk::randomizer::rollPatch (PatchHost& host, int seed, bool repatch)
{
    Run run (host, seed, repatch);

    // Locks come first so the knob resets and writes below can consult them; cables are cleared
    // before the case is read or filled.
    run.takeLocks();
    run.removeCables();
    if (! repatch)
        run.resetModulesAndKnobs();
    run.readOptions();

    // The recipe is drawn in both modes, although only a fresh patch uses it for placement and its
    // idea.
    run.recipe = &recipes()[(size_t) run.nextInt ((int) recipes().size())];

    // chooseCase must run before takeCase, which marks cells in the occupied grid that chooseCase
    // sizes.
    run.chooseCase();
    if (repatch)
        run.takeCase();

    run.placeRecipe(); // refuses every kind in re-patch mode, but takes the same draws
    run.drawDensity();
    run.fillCase();

    if (! repatch)
        run.setRandomKnobs();
    // Knob variation comes after the preset and draws, so it perturbs the values just set; wiring
    // then sets gate, envelope and output knobs on top.
    run.varyKnobs();

    run.wire();

    juce::String name;
    run.finish (name);
    return name;
}
