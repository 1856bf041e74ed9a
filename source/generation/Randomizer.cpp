#include "Randomizer.h"
#include "frame/KnobWrites.h"

#include "KnobSets.h"
#include "KnobVariation.h"
#include "PatchHost.h"
#include "PatchNames.h"
#include "Repatch.h"
#include "frame/CaseLayout.h"
#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "frame/StateKeys.h"
#include "modules/MemoryCore.h"
#include "modules/UncertaintyDrive.h"
#include "presets/ModulePresets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace velunk::randomizer
{

const std::vector<Recipe>& recipes()
{
    static const std::vector<Recipe> table {
        { "Sequenced Voice",  { "midi", "seq", "osc", "env", "lpg", "out" },        { "rev", "dly", "flt", "osc", "sou", "shf" } },
        { "West Coast Bloom", { "midi", "osc", "env", "lpg", "out" },               { "rev", "kbd", "osc", "sou", "flt", "dly" } },
        { "Generative Drone", { "osc", "osc", "env", "lpg", "sou", "out" },         { "flt", "rev", "shf", "dly", "spc" } },
        { "Pendulum Rhythm",  { "midi", "pen", "seq", "osc", "env", "lpg", "out" }, { "dly", "rev", "osc", "flt", "sou" } },
        { "Rotary Melody",    { "rot", "osc", "env", "lpg", "out" },                { "dly", "rev", "flt", "tws", "sou" } },
        { "Spectral Study",   { "sou", "osc", "spc", "env", "lpg", "out" },         { "rev", "seq", "dly", "flt" } },
        { "Twisted Machine",  { "seq", "tws", "env", "lpg", "out" },                { "shf", "dly", "rev", "flt", "sou", "osc" } },
        { "Quad Spatial",     { "seq", "osc", "osc", "env", "lpg", "rtr", "out" },  { "rev", "sou", "dly" } },
        { "Noise Laboratory", { "sou", "pen", "flt", "lpg", "env", "out" },         { "rev", "dly", "shf", "osc", "spc" } },
        { "Mixed Ensemble",   { "seq", "osc", "osc", "env", "lpg", "mix", "out" },  { "rev", "dly", "flt", "sou", "tws" } },
    };
    return table;
}

juce::String instancePrefix (const juce::String& kind, int n)
{
    // The generator places what the drawer offers: every kind but the Flight Computer.
    const auto* row = kinds::find (kind);
    return row != nullptr && row->drawerPosition >= 0 ? kinds::moduleKey (*row, n) : juce::String();
}

int instanceCap (const juce::String& kind)
{
    const auto* row = kinds::find (kind);
    return row != nullptr ? row->instances : 0;
}

int flowRank (const juce::String& key)
{
    const auto* row = kinds::find (kinds::codeOfKey (key));
    return row != nullptr ? row->flowRank : kinds::noFlowRank;
}

} // namespace velunk::randomizer

//==============================================================================
namespace
{
using namespace velunk::randomizer;

namespace ports = velunk::ports;

using End = std::pair<int, int>; // (graph index, port index)
const End noEnd { -1, -1 };      // refused by every cable

struct Fill
{
    const char* kind;
    int cap;
    int weight;
};

constexpr Fill fillTable[] = {
    { "osc", 6, 5 }, { "tws", 3, 2 }, { "lpg", 3, 4 }, { "env", 3, 4 }, { "flt", 3, 3 }, { "sou", 2, 3 },
    { "pen", 2, 2 }, { "seq", 2, 2 }, { "mm", 2, 1 },  { "dly", 2, 1 }, { "rev", 2, 1 }, { "mix", 1, 1 },
};

// The kinds the wiring plan knows: a Utility Bay or a Flight Computer in the
// case is never wired by the generator.
bool isWiredKind (const velunk::ModuleKind& kind)
{
    for (const char* code : { "midi", "out", "osc", "env", "lpg", "flt", "dly", "rev", "sou", "pen",
                              "mix",  "rtr", "tws", "shf", "rot", "spc", "seq", "kbd", "loop" })
        if (std::strcmp (kind.code, code) == 0)
            return true;
    return false;
}

constexpr int transposeSteps[] = { -24, -12, -12, 0, 0, 0, 7, 12 };

struct Voice
{
    int32_t module = -1;
    int32_t audioOut = 0;
    int32_t pitchIn = -1;
    int32_t modIn = -1;
};

float clamp01 (float v) { return juce::jlimit (0.0f, 1.0f, v); }

// Calls fn on every module of one kind in the pool, as its class.
template <typename Kind, typename Fn>
void forEachModuleOf (velunk::PatchGraph& graph, std::string_view code, Fn&& fn)
{
    const auto& kind = velunk::kinds::get (code);
    for (int i = 0; i < kind.instances; ++i)
    {
        const auto index = (size_t) (velunk::kinds::firstIndex (kind) + i);
        if (index < graph.modules.size())
            if (auto* module = dynamic_cast<Kind*> (graph.modules[index].get()))
                fn (*module);
    }
}

template <typename T>
void shuffle (std::vector<T>& list, juce::Random& rng)
{
    for (int i = (int) list.size() - 1; i >= 1; --i)
    {
        const int j = rng.nextInt (i + 1);
        std::swap (list[(size_t) i], list[(size_t) j]);
    }
}

// The state of one generator run and the local operations that share it.
class Run
{
public:
    Run (velunk::PatchHost& patchHost, int seed, bool repatchMode)
        : host (patchHost),
          parameters (patchHost.parameterTree()),
          graph (patchHost.patchGraph()),
          rng ((juce::int64) seed),
          repatch (repatchMode)
    {
    }

    velunk::PatchHost& host;
    juce::AudioProcessorValueTreeState& parameters;
    velunk::PatchGraph& graph;
    juce::Random rng;
    const bool repatch;

    velunk::KnobLocks locks;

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
    const juce::ValueTree& state() const { return parameters.state; }
    float option (const velunk::NumberOption& o) const { return velunk::readOption (state(), o); }
    bool flag (const velunk::FlagOption& o) const { return velunk::readFlag (state(), o); }

    int count (const juce::String& kind) const
    {
        const auto found = usedInstances.find (kind);
        return found == usedInstances.end() ? 0 : (int) found->second.size();
    }
    bool present (const juce::String& kind) const { return count (kind) > 0; }

    //==========================================================================
    bool fits (const std::vector<uint8_t>& cells, int slot, int width) const
    {
        if (slot < 0 || slot > caseSize - width || (slot % 6) + width > 6)
            return false;
        for (int s = slot; s < slot + width; ++s)
            if (cells[(size_t) s] != 0)
                return false;
        return true;
    }

    int lowestFit (const std::vector<uint8_t>& cells, int width) const
    {
        if (width > caseSize)
            return -1;
        for (int s = 0; s + width <= caseSize; ++s)
            if (fits (cells, s, width))
                return s;
        return -1;
    }

    bool tryPlace (const juce::String& kind)
    {
        if (repatch)
            return false;
        if (! allowMidi && (kind == "midi" || kind == "kbd"))
            return false;
        if ((! allowReverb && kind == "rev") || (! allowDelay && kind == "dly"))
            return false;

        auto& list = usedInstances[kind];
        const int n = (int) list.size();
        if (n >= instanceCap (kind))
            return false;

        const auto key = instancePrefix (kind, n);
        if (key.isEmpty())
            return false;

        const int width = velunk::caseLayout::moduleWidth (key);
        const int slot = lowestFit (occupied, width);
        if (slot < 0)
            return false;

        for (int s = slot; s < slot + width; ++s)
            occupied[(size_t) s] = 1;
        placements.emplace_back (key, slot);
        list.push_back (n);
        return true;
    }

    void setKnob (const juce::String& id, float value)
    {
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            return;
        if (repatch && dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr && locks.isLocked (id))
            return;
        velunk::setNotifyingHost (*parameter, parameter->convertTo0to1 (value));
    }

    int moduleIndexFor (const juce::String& kind, int n) const
    {
        const auto found = usedInstances.find (kind);
        if (found == usedInstances.end() || n < 0 || n >= (int) found->second.size())
            return -1;
        const int instance = found->second[(size_t) n];

        const auto* row = velunk::kinds::find (kind);
        if (row == nullptr || ! isWiredKind (*row) || instance < 0 || instance >= row->instances)
            return -1;
        return velunk::kinds::firstIndex (*row) + instance;
    }

    // The key of the n-th listed instance of a kind, for channel parameter IDs.
    juce::String keyFor (const juce::String& kind, int n) const
    {
        const auto found = usedInstances.find (kind);
        if (found == usedInstances.end() || n < 0 || n >= (int) found->second.size())
            return {};
        return instancePrefix (kind, found->second[(size_t) n]);
    }

    void connectPorts (int srcModule, int srcPort, int dstModule, int dstPort)
    {
        auto& modules = graph.modules;
        const int numModules = (int) modules.size();
        if (srcModule < 0 || dstModule < 0 || srcModule >= numModules || dstModule >= numModules)
            return;
        const auto& src = *modules[(size_t) srcModule];
        const auto& dst = *modules[(size_t) dstModule];
        if (srcPort < 0 || dstPort < 0 || srcPort >= (int) src.outputs.size() || dstPort >= (int) dst.inputs.size())
            return;

        const bool srcAudio = src.outputs[(size_t) srcPort].kind == velunk::Port::audio;
        const bool dstAudio = dst.inputs[(size_t) dstPort].kind == velunk::Port::audio;
        if (srcAudio != dstAudio)
            return;

        // A re-patch keeps whatever case it finds, however crowded, so its plan
        // stops where the router would: at the most cables a patch may hold.
        if (repatch && planCables >= repatch::Routing::maxCables)
            return;

        auto& added = inputCounts[{ dstModule, dstPort }];
        if (! dstAudio && repatch)
        {
            const int limit = stack > 0.7f ? 3 : (stack > 0.0f ? 2 : 1);
            if (added >= limit)
                return;
        }

        if (graph.addCable ({ srcModule, srcPort, dstModule, dstPort }))
        {
            ++added;
            ++planCables;
        }
    }

    void connect (End from, End to) { connectPorts (from.first, from.second, to.first, to.second); }

    //==========================================================================
    void takeLocks()
    {
        if (repatch)
            locks = velunk::KnobLocks (state(), flag (velunk::options::rpUseAnimLocks));
        else
            locks.ids = velunk::knobOptOut::excluded();
    }

    void removeCables()
    {
        const juce::ScopedLock sl (graph.editLock);
        graph.commit ({});
    }

    void resetModulesAndKnobs()
    {
        forEachModuleOf<velunk::UncertaintyDrive> (graph, "sou", [] (auto& drive) { drive.resetRequest.store (true); });
        forEachModuleOf<velunk::MemoryCore> (graph, "loop", [] (auto& core) { core.clearTake(); });

        host.resetAllParameters();
    }

    void readOptions()
    {
        const bool rpReverb = flag (velunk::options::rpReverb);
        const bool rpDelay = flag (velunk::options::rpDelay);
        allOsc = flag (velunk::options::rpAllOsc);
        allModules = flag (velunk::options::rpAllModules);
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

    void chooseCase()
    {
        if (! repatch && flag (velunk::options::randCaseSize))
        {
            const int pick = nextInt ((int) std::size (velunk::caseLayout::offeredSizes));
            host.setCaseSize (velunk::caseLayout::offeredSizes[pick]);
        }

        caseSize = juce::jlimit (1, velunk::caseLayout::maxSize, host.getCaseSize());
        occupied.assign ((size_t) caseSize, 0);
        placements.clear();
        usedInstances.clear();
    }

    // Re-patch mode keeps the case: its contents, optionally re-packed in a
    // new order, and the instance lists found from their keys.
    void takeCase()
    {
        placements = host.getPlacements();

        if (flag (velunk::options::rpReorder))
        {
            auto reordered = placements;
            if (flag (velunk::options::rpFlowOrder))
                std::stable_sort (reordered.begin(), reordered.end(), [] (const auto& a, const auto& b) {
                    return flowRank (a.first) < flowRank (b.first);
                });
            else
                shuffle (reordered, rng);

            std::vector<uint8_t> cells ((size_t) caseSize, 0);
            std::vector<std::pair<juce::String, int>> packed;
            for (const auto& entry : reordered)
            {
                const int width = velunk::caseLayout::moduleWidth (entry.first);
                const int slot = lowestFit (cells, width);
                if (slot < 0)
                    continue;
                for (int s = slot; s < slot + width; ++s)
                    cells[(size_t) s] = 1;
                packed.emplace_back (entry.first, slot);
            }
            // A module that no longer fits would drop out of the case: keep the case as it was.
            if (packed.size() == placements.size())
                placements = std::move (packed);
        }

        for (const auto& [key, slot] : placements)
        {
            const int width = velunk::caseLayout::moduleWidth (key);
            // A stored slot can be as large as an int holds: the end is counted in 64 bits.
            for (int64_t s = juce::jmax (0, slot); s < (int64_t) slot + width && s < caseSize; ++s)
                occupied[(size_t) s] = 1;
        }

        for (const auto& entry : placements)
        {
            const int index = velunk::kinds::indexOfKey (entry.first);
            if (const auto* kind = velunk::kinds::kindAt (index); kind != nullptr && isWiredKind (*kind))
                usedInstances[kind->code].push_back (index - velunk::kinds::firstIndex (*kind));
        }
    }

    void placeRecipe()
    {
        if (caseSize <= 7)
            for (const char* kind : { "osc", "lpg", "env", "out" })
                tryPlace (kind);

        for (const char* kind : recipe->core)
            tryPlace (kind);

        std::vector<const char*> extras (recipe->extras);
        shuffle (extras, rng);
        for (const char* kind : extras)
        {
            const float roll = rng.nextFloat();
            if (roll < 0.8f)
                tryPlace (kind);
        }
    }

    void drawDensity()
    {
        const float lo = juce::jmin (densityLow, densityHigh);
        const float hi = juce::jmax (densityLow, densityHigh);
        const float roll = rng.nextFloat();
        density = lo + roll * (hi - lo);
        densityLabel = density < 0.36f ? "lightly patched" : (density < 0.72f ? "moderately patched" : "densely patched");
    }

    void fillCase()
    {
        long target = caseSize;
        if (caseVary)
        {
            const float lo = juce::jmin (caseMin, caseMax);
            const float hi = juce::jmax (caseMin, caseMax);
            const float roll = rng.nextFloat();
            target = std::lround ((lo + roll * (hi - lo)) * (float) caseSize);
            target = juce::jmin (target, (long) caseSize);
            if (target <= 0)
                target = 1;
        }

        std::vector<const Fill*> bag;
        for (int pass = 0; pass < 64; ++pass)
        {
            const long taken = (long) std::count (occupied.begin(), occupied.end(), (uint8_t) 1);
            if (taken >= target)
                break;

            bag.clear();
            for (const auto& row : fillTable)
            {
                const int placed = count (row.kind);
                if (placed < row.cap)
                    for (int k = 0; k < juce::jmax (1, row.weight - placed); ++k)
                        bag.push_back (&row);
            }
            if (bag.empty())
                break;

            const auto* pick = bag[(size_t) nextInt ((int) bag.size())];
            if (tryPlace (pick->kind))
                continue;

            bool placedAny = false;
            for (const auto* row : bag)
                if (tryPlace (row->kind))
                {
                    placedAny = true;
                    break;
                }
            if (! placedAny)
                break;
        }
    }

    // Module presets first, then the draws that make each kind play: sequences,
    // clock rates, oscillator octaves. Every parameter is at its default here.
    void setRandomKnobs()
    {
        for (const auto& placement : placements)
        {
            const auto& key = placement.first;
            const auto kind = velunk::kinds::codeOfKey (key);
            if (kind == "midi" || kind == "out")
                continue;

            const auto& presets = qorv::modulePresetsFor (kind);
            if (! presets.empty())
            {
                const auto& preset = presets[(size_t) nextInt ((int) presets.size())];
                for (const auto& [suffix, value] : preset.values)
                    setKnob (key + suffix, value);
            }

            if (kind == "seq")
            {
                for (const char* lane : { "A", "B" })
                {
                    const auto base = key + lane;
                    setKnob (base + ".run", 1.0f);
                    setKnob (base + ".quant", 1.0f);
                    const int root = nextInt (12);
                    setKnob (base + ".root", (float) root);
                    const int scale = nextInt (16);
                    setKnob (base + ".scale", (float) scale);
                    const float rate = 1.0f + 7.0f * rng.nextFloat();
                    setKnob (base + ".rate", rate);
                    const int steps = 4 + nextInt (13);
                    setKnob (base + ".steps", (float) steps);
                    for (int stage = 1; stage <= 16; ++stage)
                    {
                        const float v = 6.0f * rng.nextFloat();
                        setKnob (base + ".s" + juce::String (stage), v);
                    }
                }
            }
            else if (kind == "rot")
            {
                setKnob (key + ".run", 1.0f);
                setKnob (key + ".quant", 1.0f);
                const int root = nextInt (12);
                setKnob (key + ".root", (float) root);
                const int scale = nextInt (16);
                setKnob (key + ".scale", (float) scale);
                const float rate = 0.8f + 5.2f * rng.nextFloat();
                setKnob (key + ".rate", rate);
                const int steps = 4 + nextInt (9);
                setKnob (key + ".steps", (float) steps);
                for (int stage = 1; stage <= 12; ++stage)
                {
                    const float v = 6.0f * rng.nextFloat();
                    setKnob (key + ".s" + juce::String (stage), v);
                }
            }
            else if (kind == "pen")
            {
                setKnob (key + ".run", 1.0f);
                const float rate = 1.5f + 6.5f * rng.nextFloat();
                setKnob (key + ".rate", rate);
                const float r = rng.nextFloat();
                float swing = 0.0f;
                if (r < 0.4f)
                    swing = 2.0f + 5.0f * rng.nextFloat();
                setKnob (key + ".swing", swing);
            }
            else if (kind == "osc" || kind == "tws")
            {
                const int step = nextInt ((int) std::size (transposeSteps));
                setKnob (key + ".transpose", (float) transposeSteps[step]);
            }
        }
    }

    void varyKnobs()
    {
        const float amount = repatch ? clamp01 (option (velunk::options::rpKnobVar)) : clamp01 (option (velunk::options::randKnobVar));
        const bool musical = repatch ? melodic > 0.5f : true;

        juce::StringArray keys;
        for (const auto& placement : placements)
            keys.add (placement.first);

        velunk::perturbKnobs (parameters.processor.getParameters(), &velunk::kinds::ownerOfParameter, rng, keys, amount,
                              musical, locks);
    }

    //==========================================================================
    void wire();

    void finish (juce::String& name);
};

//==============================================================================
void Run::wire()
{
    std::array<int, 4> lpgOrder { 0, 1, 2, 3 };
    std::array<int, 4> envOrder { 0, 1, 2, 3 };
    std::array<int, 3> fltOrder { 0, 1, 2 };

    if (repatch)
    {
        if (! allowMidi)
        {
            usedInstances["midi"].clear();
            usedInstances["kbd"].clear();
        }
        if (! allowReverb)
            usedInstances["rev"].clear();
        if (! allowDelay)
            usedInstances["dly"].clear();

        for (auto& entry : usedInstances) // std::map: ascending kind code
            shuffle (entry.second, rng);

        for (auto* order : { &lpgOrder, &envOrder })
            for (int i = 3; i >= 1; --i)
                std::swap ((*order)[(size_t) i], (*order)[(size_t) nextInt (i + 1)]);
        for (int i = 2; i >= 1; --i)
            std::swap (fltOrder[(size_t) i], fltOrder[(size_t) nextInt (i + 1)]);
    }

    stack = clamp01 (option (velunk::options::rpStack));

    std::vector<End> pitchSources, gateSources, modSources;
    for (int n = 0; n < count ("seq"); ++n)
    {
        const int m = moduleIndexFor ("seq", n);
        pitchSources.insert (pitchSources.end(), { { m, ports::seq::out::cvA }, { m, ports::seq::out::cvB } });
        gateSources.insert (gateSources.end(), { { m, ports::seq::out::pulseA }, { m, ports::seq::out::pulseB } });
    }
    for (int n = 0; n < count ("rot"); ++n)
    {
        const int m = moduleIndexFor ("rot", n);
        pitchSources.push_back ({ m, ports::rot::out::cv });
        gateSources.push_back ({ m, ports::rot::out::pulse });
    }
    for (int n = 0; n < count ("pen"); ++n)
    {
        const int m = moduleIndexFor ("pen", n);
        gateSources.insert (gateSources.end(), { { m, ports::pen::out::tick }, { m, ports::pen::out::tock }, { m, ports::pen::out::ratchet } });
        if (repatch)
            gateSources.insert (gateSources.end(), { { m, ports::pen::out::divA }, { m, ports::pen::out::divB } });
    }
    for (int n = 0; n < count ("sou"); ++n)
    {
        const int m = moduleIndexFor ("sou", n);
        modSources.insert (modSources.end(), { { m, ports::sou::out::fluct1 }, { m, ports::sou::out::fluct2 }, { m, ports::sou::out::qrv } });
        if (! repatch)
            pitchSources.push_back ({ m, ports::sou::out::srv1 });
    }

    if (repatch)
    {
        shuffle (pitchSources, rng);
        shuffle (gateSources, rng);
        shuffle (modSources, rng);
    }

    const bool clocked = present ("seq") || present ("rot") || present ("pen") || present ("loop");

    std::vector<Voice> voices;
    for (int n = 0; n < count ("osc"); ++n)
        voices.push_back ({ moduleIndexFor ("osc", n), ports::osc::out::final, ports::osc::in::pitch, ports::osc::in::timbre });
    for (int n = 0; n < count ("tws"); ++n)
        voices.push_back ({ moduleIndexFor ("tws", n), ports::tws::out::final, ports::tws::in::pitch, ports::tws::in::twist });
    if (voices.empty() && present ("sou"))
        voices.push_back ({ moduleIndexFor ("sou", 0), ports::sou::out::pink, -1, -1 });

    if (repatch)
    {
        shuffle (voices, rng);
        for (auto& voice : voices)
        {
            if (! velunk::kinds::keyAt (voice.module).startsWith ("osc"))
                continue;
            if (rng.nextBool())
                voice.audioOut = ports::osc::out::sine;
        }
    }

    const int numVoices = (int) voices.size();
    int wired = numVoices;
    if (! (repatch && (allOsc || allModules)))
    {
        const long n = std::lround ((0.75f * density + 0.25f) * (float) numVoices);
        wired = (int) juce::jlimit (1L, (long) juce::jmax (1, numVoices), n);
        wired = juce::jmin (wired, numVoices);
    }

    const float pMidi = 0.35f + 0.5f * density;
    const float pMod = 0.15f + 0.8f * density;
    const float pFilter = 0.1f + 0.75f * density;
    const float pFilterMod = 0.15f + 0.75f * density;

    const int midi = moduleIndexFor ("midi", 0);
    const bool hasMidi = present ("midi");
    const int lpgCount = count ("lpg"), envCount = count ("env"), fltCount = count ("flt");

    int pitchCounter = 0, gateCounter = 0, gateChannel = 0, envChannel = 0, fltChannel = 0;
    bool cyclicMade = false;
    std::vector<End> voiceOutputs;

    auto pickModSource = [&]() { return modSources[(size_t) nextInt ((int) modSources.size())]; };

    // The next free Prism channel (module, channel), in use order.
    auto nextFilter = [&]() -> End {
        const int k = juce::jmax (1, fltCount);
        const int fch = fltOrder[(size_t) ((fltChannel / k) % 3)];
        return { moduleIndexFor ("flt", fltChannel % k), fch };
    };

    for (int i = 0; i < wired; ++i)
    {
        const auto& v = voices[(size_t) i];
        End e { v.module, v.audioOut };

        bool melodicVoice = true;
        if (repatch)
            melodicVoice = rng.nextFloat() < melodic;

        if (v.pitchIn >= 0)
        {
            const End pitchIn { v.module, v.pitchIn };
            if (melodicVoice && ! pitchSources.empty())
            {
                connect (pitchSources[(size_t) (pitchCounter % (int) pitchSources.size())], pitchIn);
                ++pitchCounter;
            }
            else if (! modSources.empty() && (i > 0 || ! repatch))
            {
                connect (pickModSource(), pitchIn);
            }

            if (hasMidi)
            {
                const float roll = rng.nextFloat();
                if (roll < pMidi)
                    connect ({ midi, ports::midi::out::pitch }, pitchIn);
            }

            if (present ("kbd"))
                connect ({ moduleIndexFor ("kbd", 0), ports::kbd::out::pitch }, pitchIn);
        }

        if (v.modIn >= 0 && ! modSources.empty())
        {
            const End modIn { v.module, v.modIn };
            const float roll = rng.nextFloat();
            if (roll < pMod)
            {
                connect (pickModSource(), modIn);
                if (! repatch && density > 0.8f && modSources.size() >= 2)
                    connect (pickModSource(), modIn);
            }
        }

        if (lpgCount > 0 && gateChannel < 4 * lpgCount)
        {
            const int k = juce::jmax (1, lpgCount);
            const int position = gateChannel % k;
            const int ch = lpgOrder[(size_t) ((gateChannel / k) % 4)];
            const int gate = moduleIndexFor ("lpg", position);
            const auto gateName = keyFor ("lpg", position) + juce::String (ch + 1);
            connect (e, { gate, ports::lpg::in::in1 + ch });

            if (envCount > 0 && envChannel < 4 * envCount)
            {
                const int k2 = juce::jmax (1, envCount);
                const int position2 = envChannel % k2;
                const int ech = envOrder[(size_t) ((envChannel / k2) % 4)];
                const int env = moduleIndexFor ("env", position2);
                const auto envName = keyFor ("env", position2) + juce::String (ech + 1);
                connect ({ env, ports::env::out::env1 + ech }, { gate, ports::lpg::in::cv1 + ch });

                if (repatch && i == 0)
                {
                    // The first voice of a re-patch breathes on its own.
                    setKnob (envName + ".mode", 2.0f);
                    const float attack = 0.02f + 0.78f * rng.nextFloat();
                    setKnob (envName + ".attack", attack);
                    cyclicMade = true;
                }
                else if (! gateSources.empty())
                {
                    connect (gateSources[(size_t) (gateCounter % (int) gateSources.size())], { env, ports::env::in::trig1 + ech });
                    ++gateCounter;
                    const float r = rng.nextFloat();
                    setKnob (envName + ".mode", r < 0.75f ? 0.0f : 1.0f);
                    const float a = rng.nextFloat();
                    setKnob (envName + ".attack", 0.001f + a * (r < 0.75f ? 0.249f : 0.019f));
                }
                else
                {
                    if (hasMidi)
                        connect ({ midi, ports::midi::out::pulse }, { env, ports::env::in::trig1 + ech });
                    if ((clocked || cyclicMade) && hasMidi)
                    {
                        setKnob (envName + ".mode", 1.0f);
                        const float attack = 0.001f + 0.399f * rng.nextFloat();
                        setKnob (envName + ".attack", attack);
                    }
                    else
                    {
                        setKnob (envName + ".mode", 2.0f);
                        const float attack = 0.2f + 2.3f * rng.nextFloat();
                        setKnob (envName + ".attack", attack);
                        cyclicMade = true;
                    }
                }

                const float decay = 0.08f + 2.12f * rng.nextFloat();
                setKnob (envName + ".decay", decay);
                const int gateMode = nextInt (3);
                setKnob (gateName + ".mode", (float) gateMode);
                setKnob (gateName + ".level", 0.0f);
                ++envChannel;
            }
            else
            {
                setKnob (gateName + ".mode", 1.0f);
                const float level = 5.0f + 3.0f * rng.nextFloat();
                setKnob (gateName + ".level", level);
            }

            ++gateChannel;
            e = { gate, ports::lpg::out::out1 + ch };
        }
        else if (fltCount > 0 && fltChannel < 3 * fltCount)
        {
            const auto filter = nextFilter();
            connect (e, { filter.first, ports::flt::in::in1 + filter.second });
            ++fltChannel;
            e = { filter.first, ports::flt::out::out1 + filter.second };
        }

        if (fltCount > 0 && fltChannel < 3 * fltCount)
        {
            const float roll = rng.nextFloat();
            if (roll < pFilter)
            {
                const auto filter = nextFilter();
                connect (e, { filter.first, ports::flt::in::in1 + filter.second });
                if (! modSources.empty())
                {
                    const float modRoll = rng.nextFloat();
                    if (modRoll < pFilterMod)
                        connect (pickModSource(), { filter.first, ports::flt::in::cv1 + filter.second });
                }
                ++fltChannel;
                e = { filter.first, ports::flt::out::out1 + filter.second };
            }
        }

        if (i == 0 && present ("spc"))
        {
            const int spectra = moduleIndexFor ("spc", 0);
            connect (e, { spectra, ports::spc::in::in });
            if (present ("sou"))
                connect ({ moduleIndexFor ("sou", 0), ports::sou::out::pink }, { spectra, ports::spc::in::mod });
            e = { spectra, ports::spc::out::all };
        }

        if (present ("shf") && i == numVoices - 1)
        {
            const int shifter = moduleIndexFor ("shf", 0);
            connect (e, { shifter, ports::shf::in::in });
            e = { shifter, ports::shf::out::up };
        }

        voiceOutputs.push_back (e);
    }

    // Extra modulation for dense patches: into filter and gate CVs, or onto voices.
    if (! repatch && density > 0.55f && ! modSources.empty())
    {
        const long n = std::lround ((density - 0.5f) * 12.0f);
        for (long t = 0; t < n; ++t)
        {
            const auto m = pickModSource();
            if (voices.empty() || ! rng.nextBool())
            {
                if (fltCount > 0)
                {
                    const int k = nextInt (fltCount);
                    const int port = ports::flt::in::cv1 + nextInt (3);
                    connect (m, { moduleIndexFor ("flt", k), port });
                }
                else if (lpgCount > 0)
                {
                    const int k = nextInt (lpgCount);
                    const int port = ports::lpg::in::cv1 + nextInt (4);
                    connect (m, { moduleIndexFor ("lpg", k), port });
                }
            }
            else
            {
                const auto& v = voices[(size_t) nextInt (numVoices)];
                if (v.modIn >= 0)
                    connect (m, { v.module, v.modIn });
            }
        }
    }

    // Stacked modulation on the voices' modulation inputs.
    if (! repatch)
    {
        const float s = clamp01 (option (velunk::options::randStack));
        if (s > 0.01f && ! modSources.empty() && ! voices.empty())
        {
            const long n = std::lround (s * (float) numVoices * 3.0f);
            for (long t = 0; t < n; ++t)
            {
                const auto& v = voices[(size_t) nextInt (numVoices)];
                if (v.modIn >= 0)
                    connect (pickModSource(), { v.module, v.modIn });
            }
        }
    }

    // Output stage.
    const int out = moduleIndexFor ("out", 0) >= 0 ? moduleIndexFor ("out", 0) : velunk::kinds::firstIndex (velunk::kinds::get ("out"));
    std::vector<End> sinks, returns;
    int returnFirst = 1, returnSecond = 2;

    if (present ("rtr"))
    {
        const int r = moduleIndexFor ("rtr", 0);
        sinks = { { r, ports::rtr::in::in1 }, { r, ports::rtr::in::in2 } };
        returns = { { r, ports::rtr::in::in3 }, { r, ports::rtr::in::in4 } };
        for (int k = 0; k < 4; ++k)
            connect ({ r, ports::rtr::out::frontL + k }, { out, ports::out::in::in1 + k });
        setKnob ("out.pan1", -0.7f);
        setKnob ("out.pan2", 0.7f);
        setKnob ("out.pan3", -0.35f);
        setKnob ("out.pan4", 0.35f);
        returnFirst = 0;
        returnSecond = 1;
    }
    else if (present ("mix"))
    {
        const int x = moduleIndexFor ("mix", 0);
        const auto mixKey = keyFor ("mix", 0);
        sinks = { { x, ports::mix::in::in1 }, { x, ports::mix::in::in2 }, { x, ports::mix::in::in3 }, { x, ports::mix::in::in4 } };
        returns = { { x, ports::mix::in::in5 }, { x, ports::mix::in::in6 } };
        connect ({ x, ports::mix::out::outL }, { out, ports::out::in::in1 });
        connect ({ x, ports::mix::out::outR }, { out, ports::out::in::in2 });
        setKnob ("out.pan1", -0.8f);
        setKnob ("out.pan2", 0.8f);
        for (int ch = 1; ch <= 6; ++ch)
        {
            setKnob (mixKey + juce::String (ch) + ".level", 6.0f);
            const float pan = -0.8f + 1.6f * rng.nextFloat();
            setKnob (mixKey + juce::String (ch) + ".pan", pan);
        }
        returnFirst = 0;
        returnSecond = 1;
    }
    else
    {
        sinks = { { out, ports::out::in::in1 }, { out, ports::out::in::in2 } };
        returns = { { out, ports::out::in::in2 }, { out, ports::out::in::in3 }, { out, ports::out::in::in4 } };
        setKnob ("out.pan1", -0.25f);
        setKnob ("out.pan2", 0.25f);
    }

    if (repatch)
        shuffle (sinks, rng);
    for (size_t j = 0; j < voiceOutputs.size(); ++j)
        connect (voiceOutputs[j], sinks[j % sinks.size()]);

    if (density > 0.18f)
    {
        const End a = voiceOutputs.empty() ? noEnd : voiceOutputs[0];
        const End b = voiceOutputs.size() >= 2 ? voiceOutputs[1] : a;
        const bool hasDelay = present ("dly"), hasReverb = present ("rev");
        const int delay = moduleIndexFor ("dly", 0), reverb = moduleIndexFor ("rev", 0);
        const int numReturns = (int) returns.size();

        if (hasDelay && hasReverb && numReturns <= 2)
        {
            connect (a, { delay, ports::dly::in::inA });
            connect ({ delay, ports::dly::out::outA }, { reverb, ports::rev::in::inL });
            connect ({ delay, ports::dly::out::outB }, { reverb, ports::rev::in::inR });
            connect ({ reverb, ports::rev::out::outL }, returns[0]);
            connect ({ reverb, ports::rev::out::outR }, returns[numReturns > 1 ? 1 : 0]);
        }
        else
        {
            int p = returnFirst;
            if (hasDelay)
            {
                connect (a, { delay, ports::dly::in::inA });
                if (voiceOutputs.size() >= 2)
                    connect (b, { delay, ports::dly::in::inB });
                if (p < numReturns)
                {
                    connect ({ delay, ports::dly::out::outA }, returns[(size_t) p]);
                    p = returnSecond;
                }
            }
            if (hasReverb)
            {
                connect (a, { reverb, ports::rev::in::inL });
                connect (b, { reverb, ports::rev::in::inR });
                if (p < numReturns)
                {
                    connect ({ reverb, ports::rev::out::outL }, returns[(size_t) p]);
                    connect ({ reverb, ports::rev::out::outR }, returns[(size_t) juce::jmin (p + 1, numReturns - 1)]);
                }
            }
        }
    }

    voiceOutputCount = (int) voiceOutputs.size();

    // A re-patch grows the plan with the router; what it adds counts into the
    // master level.
    routerCables = 0;
    if (repatch)
    {
        repatch::Routing router (graph, parameters, rng, placements, density, stack, melodic, allModules,
                                 allowMidi, allowReverb, allowDelay, locks);
        routerCables = router.expand();
    }
}

void Run::finish (juce::String& name)
{
    const int n = routerCables + voiceOutputCount;
    float master = juce::jmin (7.0f, 7.0f / std::sqrt ((float) juce::jmax (1, n)));
    if (master < 2.5f)
        master = 2.5f;
    setKnob ("out.master", master);

    if (! repatch)
    {
        // Every sequencer and clock of the pool runs, placed or not.
        const auto& flightPath = velunk::kinds::get ("seq");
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

    host.ensureCabinetDefaults();
    host.writeCablesToState();
    host.writePlacements (placements);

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
        size_t cables = 0;
        {
            const juce::SpinLock::ScopedLockType sl (graph.liveLock);
            cables = graph.cables.size();
        }
        tree.setProperty (velunk::stateKeys::rpLastCableCount, (int) cables, nullptr);
    }
    else
    {
        tree.setProperty (velunk::stateKeys::patchName, name, nullptr);
        tree.setProperty (velunk::stateKeys::patchIdea, juce::String (recipe->name) + "  -  " + densityLabel, nullptr);
    }

    host.reanchorAnimation();
    host.notifyPatchChanged();
    if (! repatch)
        host.stopPatchMorph();
}

} // namespace

//==============================================================================
juce::String velunk::randomizer::rollPatch (PatchHost& host, int seed, bool repatch)
{
    Run run (host, seed, repatch);

    run.takeLocks();
    run.removeCables();
    if (! repatch)
        run.resetModulesAndKnobs();
    run.readOptions();

    run.recipe = &recipes()[(size_t) run.nextInt ((int) recipes().size())];

    run.chooseCase();
    if (repatch)
        run.takeCase();

    run.placeRecipe(); // refuses every kind in re-patch mode, but takes the same draws
    run.drawDensity();
    run.fillCase();

    if (! repatch)
        run.setRandomKnobs();
    run.varyKnobs();

    run.wire();

    juce::String name;
    run.finish (name);
    return name;
}
