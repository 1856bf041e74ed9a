/*
 * Adds cables to an existing patch graph in seven seeded passes. Idle modules are branched into
 * the audio path and on to the output bridge; then control sources and worthwhile control inputs
 * are collected, sources already in use are made to move, free inputs are modulated, untouched
 * modules send a signal, and extra cables are stacked. Routing keeps its own copy of the cable
 * list and appends to it only after the graph accepts a cable, so every count, loop and duplicate
 * check reads that copy. All randomness comes from the shared juce::Random, so the call order
 * fixes the result, and parameter writes go through set.
 */
#include "Repatch.h"
#include "frame/KnobWrites.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "modules/MemoryCore.h"

#include <algorithm>
#include <cmath>

namespace repatch
{

namespace
{
namespace ports = velunk::ports;

// A gate, filter or delay channel's audio input and output share an index.
static_assert ((int) ports::lpg::in::in1 == (int) ports::lpg::out::out1
               && (int) ports::flt::in::in1 == (int) ports::flt::out::out1
               && (int) ports::dly::in::inA == (int) ports::dly::out::outA
               && (int) ports::dly::in::inB == (int) ports::dly::out::outB);

// Maps the density, stack and melodic knobs into 0..1: +inf gives 1, while -inf or NaN gives 0.
float clampUnit (float v) noexcept
{
    // NaN fails both comparisons of a plain clamp; treat it as nothing.
    if (! std::isfinite (v))
        return v > 0.0f ? 1.0f : 0.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

bool startsWith (const juce::String& text, const char* prefix)
{
    return text.startsWith (prefix);
}
} // namespace

// The graph, parameter tree and random source are held by reference and locks by pointer, so all
// four must outlive the Routing.
Routing::Routing (velunk::PatchGraph& patchGraph, juce::AudioProcessorValueTreeState& parameterTree,
                  juce::Random& random, const std::vector<std::pair<juce::String, int>>& placements, float densityIn,
                  float stackIn, float melodicIn, bool allModulesIn, bool allowMidi, bool allowReverb, bool allowDelay,
                  const velunk::KnobLocks& lockSet)
    : graph (patchGraph),
      parameters (parameterTree),
      rng (random),
      density (clampUnit (densityIn)),
      stack (clampUnit (stackIn)),
      melodic (clampUnit (melodicIn)),
      allModules (allModulesIn),
      locks (&lockSet)
{
    // Copied under the edit lock, not the live lock: the copy allocates, and
    // the audio thread must never wait on that.
    cables = graph.copyCables();

    // Builds the module list from the case placements. MIDI/keyboard, reverb and delay keys are
    // skipped when disallowed, prg keys always, and keys with no known index are dropped.
    for (const auto& placement : placements)
    {
        const auto& key = placement.first;

        if (! allowMidi && (key == "midi" || key.startsWith ("kbd")))
            continue;
        if (! allowReverb && key.startsWith ("rev"))
            continue;
        if (! allowDelay && key.startsWith ("dly"))
            continue;
        if (key.startsWith ("prg"))
            continue;

        const int index = velunk::kinds::indexOfKey (key);
        // A case list naming a module twice must not make it count twice.
        if (index >= 0 && std::find (modules.begin(), modules.end(), index) == modules.end())
            modules.push_back (index);
    }
}

//==============================================================================
int Routing::expand()
{
    // The order of these calls is the order of the draws: a seed and a starting
    // state give the same patch only while every step draws where it did.
    auto order = modules;
    // Passes 1 and 2 share this reshuffled copy; later steps walk modules in placement order.
    branchIdleModules (order);
    branchFurther (order);
    findControlEnds();
    wakeSourcesInUse();
    modulateFreeInputs();
    sendFromUntouchedModules();
    stackCables();
    // Only successful branches raise the count; control cables from later steps are not included.
    return added;
}

// 1. Idle modules join the audio path, all of them or by chance.
void Routing::branchIdleModules (std::vector<int>& order)
{
    shuffle (order);

    for (const int m : order)
    {
        // Every loop checks full() before adding, so no pass adds cables once it reports true.
        if (full())
            break;
        if (touched (m))
            continue;

        // With density 0.6 each untouched module joins with chance 0.3; allModules skips the draw,
        // so it consumes no random number.
        if (allModules)
            branchInto (m);
        else if (rng.nextFloat() < density * 0.5f)
            branchInto (m);
    }
}

// 2. A few more branches, each from a fresh order.
void Routing::branchFurther (std::vector<int>& order)
{
    // Density 0.5 gives lround(1.5) = 2 rounds, density 0.1 gives none.
    const auto rounds = std::lround (density * 3.0f);

    for (long round = 0; round < rounds && ! full(); ++round)
    {
        shuffle (order);

        // A round stops at the first module that accepts a branch, so each round adds at most one.
        for (const int m : order)
            if (branchInto (m))
                break;
    }
}

// 3. What can modulate and what is worth modulating.
void Routing::findControlEnds()
{
    // Runs after branching, so the readiness and usefulness checks see the new audio cables.
    for (const int m : modules)
    {
        const auto& module = *graph.modules[(size_t) m];

        for (int o = 0; o < (int) module.outputs.size(); ++o)
            if (module.outputs[(size_t) o].kind != velunk::Port::audio && controlSourceReady (m, o))
                controlSources.push_back ({ m, o });

        for (int i = 0; i < (int) module.inputs.size(); ++i)
        {
            if (module.inputs[(size_t) i].kind == velunk::Port::audio || ! usefulControlInput (m, i))
                continue;

            // Pitch inputs of osc and tws are kept with probability melodic; every other input
            // qualifies without a draw.
            if ((type (m, "osc") || type (m, "tws")) && isPitchInput ({ m, i }))
            {
                if (rng.nextFloat() < melodic)
                    controlInputs.push_back ({ m, i });
            }
            else
            {
                controlInputs.push_back ({ m, i });
            }
        }
    }
}

// 4. Sources already in use must actually move.
void Routing::wakeSourcesInUse()
{
    // Walks a copy because wakeSource may call modulate, which appends to cables.
    const auto existing = cables;

    for (const auto& cable : existing)
    {
        const End source { cable.srcModule, cable.srcPort };
        const auto* port = outputPort (source);
        if (port != nullptr && port->kind != velunk::Port::audio)
            wakeSource (source);
    }
}

// 5. Modulate a share of the free control inputs.
void Routing::modulateFreeInputs()
{
    shuffle (controlInputs);
    // For example, 10 inputs at density 0.5 target lround(4.0) = 4 new cables; inputs that are
    // already fed are skipped without counting.
    const auto target = std::lround ((double) controlInputs.size() * 0.8 * (double) density);
    long successes = 0;

    for (const auto& input : controlInputs)
    {
        if (successes >= target || full())
            break;
        if (cablesInto (input) > 0)
            continue;
        if (modulate (input, false))
            ++successes;
    }
}

// 6. Every module still without a cable sends one control signal somewhere.
void Routing::sendFromUntouchedModules()
{
    if (! allModules)
        return;

    for (const int m : modules)
    {
        if (full())
            break;
        if (touched (m))
            continue;

        bool sent = false;

        // Tries this module's own sources in collection order and stops at the first cable that
        // lands.
        for (const auto& source : controlSources)
        {
            if (source.first != m)
                continue;

            for (const auto& input : controlInputs)
            {
                if (! compatible (source, input) || cablesInto (input) > 0)
                    continue;

                if (add (source, input))
                {
                    wakeSource (source);
                    sent = true;
                    break;
                }
            }

            if (sent)
                break;
        }
    }
}

// 7. Stack further cables onto inputs, one pass or two.
void Routing::stackCables()
{
    // The pool is capped at 20: 12 sources and 15 inputs at stack 0.5 and density 0.8 give
    // lround(20 × 0.4) = 8.
    auto budget = std::lround ((double) std::min<size_t> (controlSources.size() + controlInputs.size(), 20)
                               * (double) stack * (double) density);

    if (budget < 1 || full())
        return;

    // With stack at most 0.7 only p = 1 runs; above it p = 1 and p = 2 run, in step with
    // modulate's stacking limits of 2 and 3.
    const int passes = stack > 0.7f ? 3 : 2;
    int p = 1;

    do
    {
        shuffle (controlInputs);

        for (const auto& input : controlInputs)
        {
            if (budget <= 0 || full())
                break;

            const auto* port = inputPort (input);
            // Pulse inputs are never stacked.
            if (port == nullptr || port->kind == velunk::Port::pulse)
                continue;
            // A non-pitch input is skipped once it has more than p cables; pitch inputs are
            // bounded only by modulate's limit.
            if (! isPitchInput (input) && cablesInto (input) > p)
                continue;

            if (modulate (input, true))
                --budget;
        }

        ++p;
    } while (p < passes && budget != 0 && ! full());
}

//==============================================================================
bool Routing::branchInto (int m)
{
    // The bridge is never branched into; it receives the module's output on one of in1..in1+3.
    const int bridge = bridgeIndex();

    if (m == bridge || m < 0 || m >= (int) graph.modules.size() || full())
        return false;

    const auto& module = *graph.modules[(size_t) m];

    std::vector<int> freeInputs;
    for (int i = 0; i < (int) module.inputs.size(); ++i)
    {
        // For spc only the main input is a candidate.
        if (type (m, "spc") && i != ports::spc::in::in)
            continue;
        if (module.inputs[(size_t) i].kind == velunk::Port::audio && cablesInto ({ m, i }) == 0)
            freeInputs.push_back (i);
    }

    if (freeInputs.empty())
        return false;

    // Candidates come from modules that are already cabled, carry sound and are not downstream of
    // m, so the feed cannot close a loop.
    auto candidates = liveAudioFor (m);
    if (candidates.empty())
        return false;

    shuffle (freeInputs);
    shuffle (candidates);

    std::vector<int> outs;
    for (int o = 0; o < (int) module.outputs.size(); ++o)
        if (module.outputs[(size_t) o].kind == velunk::Port::audio)
            outs.push_back (o);

    if (outs.empty())
        return false;

    const int input = freeInputs.front();
    int output = 0;

    // Relies on the static_assert above, under which channel k's input and output share index k.
    if (type (m, "lpg") || type (m, "flt") || type (m, "dly"))
    {
        // The channel's own output.
        output = input;
    }
    else
    {
        const int pick = rng.nextInt ((int) outs.size());
        output = outs[(size_t) pick];
    }

    // If the feed fails the graph is unchanged, though the output draw has already been spent.
    if (! add (candidates.front(), { m, input }))
        return false;

    // Opens the gate channel's level to 5.5; the channel number is the input's offset from in1
    // plus one, so in1 + 1 writes "2.level".
    if (type (m, "lpg"))
        set (velunk::kinds::keyAt (m) + juce::String (input - ports::lpg::in::in1 + 1) + ".level", 5.5f);

    const int bridgeInput = ports::out::in::in1 + rng.nextInt (4);
    // The bridge cable's result is not checked; the branch counts once the feed lands.
    add ({ m, output }, { bridge, bridgeInput });
    ++added;
    return true;
}

std::vector<Routing::End> Routing::liveAudioFor (int m) const
{
    std::vector<End> candidates;
    for (const int c : modules)
    {
        if (c == m || ! touched (c) || reaches (m, c))
            continue;

        const auto& source = *graph.modules[(size_t) c];
        const bool channelled = type (c, "lpg") || type (c, "flt") || type (c, "dly");
        // Modules with no inputs, or of kind osc, tws or sou, count as sounding on their own.
        const bool generator = source.inputs.empty() || type (c, "osc") || type (c, "tws") || type (c, "sou");

        bool fed = false;
        // Any other module is live once one of its audio inputs is fed.
        if (! channelled && ! generator)
            for (int i = 0; i < (int) source.inputs.size() && ! fed; ++i)
                fed = source.inputs[(size_t) i].kind == velunk::Port::audio && cablesInto ({ c, i }) > 0;

        for (int o = 0; o < (int) source.outputs.size(); ++o)
        {
            if (source.outputs[(size_t) o].kind != velunk::Port::audio)
                continue;

            // A channel of a gate, filter or delay only carries sound when its own input does.
            const bool live = channelled ? cablesInto ({ c, o }) > 0 : (generator || fed);
            if (live)
                candidates.push_back ({ c, o });
        }
    }
    return candidates;
}

bool Routing::controlSourceReady (int m, int output) const
{
    // A mix gives a control signal only once some audio input is cabled.
    if (type (m, "mix"))
    {
        const auto& module = *graph.modules[(size_t) m];
        for (int i = 0; i < (int) module.inputs.size(); ++i)
            if (module.inputs[(size_t) i].kind == velunk::Port::audio && cablesInto ({ m, i }) > 0)
                return true;
        return false;
    }

    if (type (m, "loop"))
    {
        const auto key = velunk::kinds::keyAt (m);
        // A loop whose play and rec both read below 0.5 is idle; a missing parameter reads as 0.
        if (currentValue (key + ".play") < 0.5f && currentValue (key + ".rec") < 0.5f)
            return false;

        // Pitch and gate carry something only once the take holds a note.
        if (output == ports::loop::out::pitch || output == ports::loop::out::gate)
        {
            const auto* core = dynamic_cast<const velunk::MemoryCore*> (graph.modules[(size_t) m].get());
            return core != nullptr && core->noteCount.load() > 0;
        }
        return true;
    }

    return true;
}

bool Routing::usefulControlInput (int m, int input) const
{
    // What a control input steers must itself carry sound.
    if (type (m, "lpg"))
        return cablesInto ({ m, ports::lpg::in::in1 + input - ports::lpg::in::cv1 }) > 0;
    if (type (m, "flt"))
        return cablesInto ({ m, ports::flt::in::in1 + input - ports::flt::in::cv1 }) > 0;
    if (type (m, "dly"))
        return cablesInto ({ m, ports::dly::in::inA + input - ports::dly::in::tcvA }) > 0;
    if (type (m, "rtr"))
        return cablesInto ({ m, ports::rtr::in::in1 + (input - ports::rtr::in::xcv1) % 4 }) > 0;
    if (type (m, "mix"))
        return cablesInto ({ m, ports::mix::in::in1 + input - ports::mix::in::panCv1 }) > 0;
    // These modules' control inputs are worth feeding once the module has any cable at all.
    if (type (m, "osc") || type (m, "tws") || type (m, "shf") || type (m, "spc"))
        return touched (m);
    return true;
}

bool Routing::type (int m, const char* prefix) const
{
    return startsWith (velunk::kinds::keyAt (m), prefix);
}

void Routing::wakeSource (End output)
{
    // The insert comes before any modulate call, so an output reached again while it is being
    // woken returns at once.
    if (! woken.insert (output).second)
        return;

    const auto [m, p] = output;

    if (type (m, "env"))
    {
        // An envelope nothing triggers would sit at zero: let it cycle.
        if (cablesInto ({ m, p }) == 0)
        {
            const auto channel = velunk::kinds::keyAt (m) + juce::String (p - ports::env::out::env1 + 1);
            // Mode 2 here, while modulate treats a mode of 1.5 or more as cycling and leaves it
            // alone.
            set (channel + ".mode", 2.0f);
            // Keeps the existing attack and decay, clamped to 0.02..1.5 and 0.08..3.
            set (channel + ".attack", juce::jlimit (0.02f, 1.5f, currentValue (channel + ".attack")));
            set (channel + ".decay", juce::jlimit (0.08f, 3.0f, currentValue (channel + ".decay")));
        }
        return;
    }

    // A sample-and-hold output only moves when its pulse input is clocked.
    if (type (m, "sou") && p >= ports::sou::out::qrv)
        modulate ({ m, ports::sou::in::qrvPulse + p - ports::sou::out::qrv }, false);
}

bool Routing::modulate (End input, bool stacking)
{
    const int n = cablesInto (input);
    // Plain modulation allows one cable per input; stacking allows 2, or 3 when stack exceeds 0.7.
    const int limit = stacking ? (stack > 0.7f ? 3 : 2) : 1;

    if (n >= limit || controlSources.empty() || full())
        return false;

    const auto* inPort = inputPort (input);
    if (inPort == nullptr)
        return false;

    // Kinds of the outputs that already feed this input.
    std::vector<velunk::Port::Kind> feedingKinds;
    if (stacking)
        for (const auto& cable : cables)
            if (cable.dstModule == input.first && cable.dstPort == input.second)
                if (const auto* port = outputPort ({ cable.srcModule, cable.srcPort }))
                    feedingKinds.push_back (port->kind);

    bool found = false;
    End best {};
    double bestScore = -1.0;

    for (const auto& source : controlSources)
    {
        if (! compatible (source, input) || hasCable (source, input))
            continue;

        const auto* outPort = outputPort (source);
        const int c = cablesFrom (source);
        const double r = rng.nextFloat();

        // Score is a draw in 0..1, plus 1.5 for an unused source, minus 0.1 per existing cable: r
        // = 0.4 with 2 cables scores 0.2, an unused source with r = 0.1 scores 1.6.
        double score = r + (c == 0 ? 1.5 : 0.0) - 0.1 * c;

        if (stacking)
        {
            // When stacking, a source already in use gains 2 and one whose kind differs from an
            // existing feeder gains 1.5.
            if (c > 0)
                score += 2.0;
            if (std::any_of (feedingKinds.begin(), feedingKinds.end(),
                             [&] (velunk::Port::Kind k) { return k != outPort->kind; }))
                score += 1.5;
        }

        // A matching port kind adds 0.75.
        if (inPort->kind == outPort->kind)
            score += 0.75;

        // A strict comparison keeps the earliest of equal scores; every compatible source draws
        // one number, so the draw count depends on the pool.
        if (score > bestScore)
        {
            bestScore = score;
            best = source;
            found = true;
        }
    }

    if (! found || ! add (best, input))
        return false;

    // The chosen source is woken only after its cable lands.
    wakeSource (best);

    if (type (input.first, "env"))
    {
        // A triggered envelope should answer each trigger, unless it already cycles.
        const auto channel = velunk::kinds::keyAt (input.first)
                           + juce::String (input.second - ports::env::in::trig1 + 1);
        // A missing mode reads as 0 and so counts as not cycling.
        if (currentValue (channel + ".mode") < 1.5f)
        {
            // Triggered mode, with attack held at no more than 0.2.
            set (channel + ".mode", 0.0f);
            set (channel + ".attack", std::min (currentValue (channel + ".attack"), 0.2f));
        }
    }

    return true;
}

bool Routing::compatible (End output, End input) const
{
    // No module cables into itself.
    if (output.first == input.first)
        return false;

    const auto* out = outputPort (output);
    const auto* in = inputPort (input);
    if (out == nullptr || in == nullptr || ! velunk::portKindsCompatible (out->kind, in->kind))
        return false;

    // Pitch inputs accept only outputs named pitch*, cv, cvA or cvB.
    if (isPitchInput (input))
        return isPitchLike (output);

    if (in->kind != velunk::Port::pulse)
        return true;

    // Triggers take pulses, or an envelope's shape; never through a loop.
    if (out->kind != velunk::Port::pulse && ! type (output.first, "env"))
        return false;

    // If the input's module already reaches the source, a pulse cable would close a loop.
    return ! reaches (input.first, output.first);
}

bool Routing::add (End output, End input)
{
    if (output.first == input.first || full())
        return false;

    const auto* out = outputPort (output);
    const auto* in = inputPort (input);
    if (out == nullptr || in == nullptr || ! velunk::portKindsCompatible (out->kind, in->kind))
        return false;

    const velunk::Cable cable { output.first, output.second, input.first, input.second };

    if (std::find (cables.begin(), cables.end(), cable) != cables.end())
        return false;

    // The local list grows only when the graph accepts, which keeps the two in step.
    if (! graph.addCable (cable))
        return false;

    cables.push_back (cable);
    return true;
}

// A depth-first walk over the local cable list from source to destination; seen stops revisits
// around cycles, and a module counts as reaching itself.
bool Routing::reaches (int from, int to) const
{
    if (from == to)
        return true;

    std::vector<int> pending { from };
    std::set<int> seen { from };

    while (! pending.empty())
    {
        const int m = pending.back();
        pending.pop_back();

        for (const auto& cable : cables)
        {
            if (cable.srcModule != m)
                continue;
            if (cable.dstModule == to)
                return true;
            if (seen.insert (cable.dstModule).second)
                pending.push_back (cable.dstModule);
        }
    }

    return false;
}

void Routing::set (const juce::String& paramId, float value)
{
    auto* param = parameters.getParameter (paramId);
    if (param == nullptr)
        return;

    // Only float parameters honour locks; other parameter types are written regardless.
    if (dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr && locks->isLocked (paramId))
        return;

    // Callers pass values in the parameter's real range, converted to 0..1 here before writing.
    velunk::setNotifyingHost (*param, param->convertTo0to1 (value));
}

//==============================================================================
const velunk::Port* Routing::inputPort (End input) const
{
    // An out-of-range module or port yields null, so callers can pass unchecked ends.
    const auto [m, i] = input;
    if (m < 0 || m >= (int) graph.modules.size())
        return nullptr;
    const auto& ports = graph.modules[(size_t) m]->inputs;
    return i >= 0 && i < (int) ports.size() ? &ports[(size_t) i] : nullptr;
}

const velunk::Port* Routing::outputPort (End output) const
{
    const auto [m, o] = output;
    if (m < 0 || m >= (int) graph.modules.size())
        return nullptr;
    const auto& ports = graph.modules[(size_t) m]->outputs;
    return o >= 0 && o < (int) ports.size() ? &ports[(size_t) o] : nullptr;
}

// This and the counts below scan the whole local list, so they include cables added earlier in the
// same run.
bool Routing::touched (int m) const
{
    return std::any_of (cables.begin(), cables.end(),
                        [m] (const velunk::Cable& c) { return c.srcModule == m || c.dstModule == m; });
}

int Routing::cablesInto (End input) const
{
    return (int) std::count_if (cables.begin(), cables.end(),
                                [input] (const velunk::Cable& c)
                                { return c.dstModule == input.first && c.dstPort == input.second; });
}

int Routing::cablesFrom (End output) const
{
    return (int) std::count_if (cables.begin(), cables.end(),
                                [output] (const velunk::Cable& c)
                                { return c.srcModule == output.first && c.srcPort == output.second; });
}

bool Routing::hasCable (End output, End input) const
{
    const velunk::Cable cable { output.first, output.second, input.first, input.second };
    return std::find (cables.begin(), cables.end(), cable) != cables.end();
}

bool Routing::isPitchInput (End input) const
{
    const auto* port = inputPort (input);
    return port != nullptr && port->name.startsWith ("pitch");
}

bool Routing::isPitchLike (End output) const
{
    const auto* port = outputPort (output);
    return port != nullptr
        && (port->name.startsWith ("pitch") || port->name == "cvA" || port->name == "cvB" || port->name == "cv");
}

float Routing::currentValue (const juce::String& paramId) const
{
    auto* param = parameters.getParameter (paramId);
    if (param == nullptr)
        return 0.0f;
    // An unknown id reads as 0, which callers treat as off or minimum.
    return param->convertFrom0to1 (param->getValue());
}

int Routing::bridgeIndex() const
{
    return velunk::kinds::indexOfKey ("out");
}

template <typename T>
void Routing::shuffle (std::vector<T>& list)
{
    // Fisher–Yates from the back: n elements consume n − 1 draws, and none for 0 or 1 elements.
    for (int i = (int) list.size() - 1; i >= 1; --i)
    {
        const int j = rng.nextInt (i + 1);
        std::swap (list[(size_t) i], list[(size_t) j]);
    }
}

} // namespace repatch
