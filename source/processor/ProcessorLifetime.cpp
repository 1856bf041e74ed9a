#include "processor/PluginProcessor.h"

#include "frame/StateKeys.h"
#include "processor/Animator.h"
#include "processor/Morpher.h"

// Construction and destruction: the pool in the kind table's order, the key
// map, the always-on marks, the default patch and the case defaults.

namespace
{
// Creates every instance of one kind in instance order, adds each to the graph
// and records its object and graph index. The graph commits once the pool is
// whole (the default patch's commit), not once per module.
template <typename Kind, size_t N>
void addInstances (velunk::PatchGraph& graph, juce::AudioProcessorValueTreeState& parameters,
                   const velunk::ModuleKind& kind, std::array<Kind*, N>& modules, std::array<int32_t, N>& indices)
{
    for (size_t i = 0; i < N; ++i)
    {
        auto module = std::make_unique<Kind> (parameters, velunk::kinds::moduleKey (kind, (int) i));
        modules[i] = module.get();
        indices[i] = graph.addModule (std::move (module), false);
        jassert (indices[i] == velunk::kinds::firstIndex (kind) + (int) i);
    }
}

// The framework makes its desktop object for the first window of a process.
// On Linux, where the X server publishes no theme name (a bare X server, a
// window manager without a settings daemon), the desktop then asks gsettings
// for it: a fork, which write-protects every page of the process, the host's
// included, until the child has started the program. An audio thread that
// writes its memory meanwhile first waits for the fork to copy the memory map,
// then copies each page it writes: a block of tens of milliseconds, when a
// plug-in's first editor opens in a process while it plays. So a plug-in's
// processor has the desktop made while it is built, before its blocks run.
// The app makes its window before its audio starts; tests and tools (no
// plug-in wrapper) open windows as they need them.
void makeDesktopBeforeBlocks ([[maybe_unused]] juce::AudioProcessor::WrapperType wrapper)
{
#if JUCE_LINUX || JUCE_BSD
    if (wrapper == juce::AudioProcessor::wrapperType_Undefined
        || wrapper == juce::AudioProcessor::wrapperType_Standalone)
        return;
    // Without a message loop or an X display no editor opens here.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr
        || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;
    juce::Desktop::getInstance();
#endif
}
} // namespace

//==============================================================================
VelunkProcessor::VelunkProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      lifetimeHold (std::in_place),
      parameters (*this, nullptr, velunk::stateKeys::patchRoot, createLayout())
{
    makeDesktopBeforeBlocks (wrapperType);

    // The pool, in the kind table's order: a module's graph index is its place here.
    for (const auto& kind : velunk::kinds::table)
        addKind (kind);

    buildKeyMap();

    // Sized once here: the lists of values a restore has the next block report.
    wrapperHeld.assign ((size_t) getParameters().size(), 0.0f);
    restoredDifferences.assign ((size_t) getParameters().size(), 0);

    // The always-on marks take effect at the default patch's commit; each
    // setAlwaysOn would commit over the whole pool, once per mark.
    {
        const juce::ScopedLock edit (graph.editLock);
        graph.alwaysOn[(size_t) midiIndex] = 1;
        graph.alwaysOn[(size_t) outIndex] = 1;
        // Every Flight Computer steps in every block, patched or not.
        for (auto index : prgIndex)
            graph.alwaysOn[(size_t) index] = 1;
    }

    installDefaultPatch();
    ensureCabinetDefaults();
    refreshPlacedHints();

    lifetimeHold.reset();
}

// Members go in reverse order of declaration: the animator and the morpher
// (stopping their timers) before the graph deletes the modules they watch,
// and the hold last, once the parameter tree has stopped its timer.
VelunkProcessor::~VelunkProcessor()
{
    lifetimeHold.emplace();
    // With the message thread held, no update is being delivered; none is left to come.
    cancelPendingUpdate();
}

//==============================================================================
void VelunkProcessor::addKind (const velunk::ModuleKind& kind)
{
    const std::string_view code (kind.code);

    if (code == "midi")
    {
        auto midi = std::make_unique<velunk::Translator>();
        translator = midi.get();
        midiIndex = graph.addModule (std::move (midi), false);
    }
    else if (code == "out")
    {
        auto out = std::make_unique<velunk::Bridge> (parameters);
        bridge = out.get();
        outIndex = graph.addModule (std::move (out), false);
    }
    else if (code == "osc")
        addInstances (graph, parameters, kind, oscModules, oscIndex);
    else if (code == "env")
        addInstances (graph, parameters, kind, envModules, envIndex);
    else if (code == "lpg")
        addInstances (graph, parameters, kind, lpgModules, lpgIndex);
    else if (code == "dly")
        addInstances (graph, parameters, kind, dlyModules, dlyIndex);
    else if (code == "rev")
        addInstances (graph, parameters, kind, revModules, revIndex);
    else if (code == "sou")
        addInstances (graph, parameters, kind, souModules, souIndex);
    else if (code == "seq")
        addInstances (graph, parameters, kind, seqModules, seqIndex);
    else if (code == "kbd")
        addInstances (graph, parameters, kind, kbdModules, kbdIndex);
    else if (code == "mix")
        addInstances (graph, parameters, kind, mixModules, mixIndex);
    else if (code == "rtr")
        addInstances (graph, parameters, kind, rtrModules, rtrIndex);
    else if (code == "loop")
        addInstances (graph, parameters, kind, loopModules, loopIndex);
    else if (code == "tws")
        addInstances (graph, parameters, kind, twsModules, twsIndex);
    else if (code == "shf")
        addInstances (graph, parameters, kind, shfModules, shfIndex);
    else if (code == "flt")
        addInstances (graph, parameters, kind, fltModules, fltIndex);
    else if (code == "pen")
        addInstances (graph, parameters, kind, penModules, penIndex);
    else if (code == "mm")
        addInstances (graph, parameters, kind, mmModules, mmIndex);
    else if (code == "prg")
        addInstances (graph, parameters, kind, prgModules, prgIndex);
    else if (code == "rot")
        addInstances (graph, parameters, kind, rotModules, rotIndex);
    else if (code == "spc")
        addInstances (graph, parameters, kind, spcModules, spcIndex);
    else
        jassertfalse; // a kind without a module class
}

void VelunkProcessor::buildKeyMap()
{
    keys.assign (graph.modules.size(), juce::String());
    keyMap.clear();

    // The pool's own keys, made once for the process, are shared rather than
    // made again for every processor.
    for (int index = 0; index < (int) keys.size(); ++index)
    {
        const auto key = velunk::kinds::keyAt (index);
        if (key.isNotEmpty())
        {
            keys[(size_t) index] = key;
            keyMap[key] = index;
        }
    }

    morpher = std::make_unique<Morpher> (*this);
    morpher->startTimerHz (30);
}

//==============================================================================
namespace
{
thread_local VelunkProcessor* lastCreated = nullptr;
}

VelunkProcessor* VelunkProcessor::takeLastCreated() noexcept
{
    return std::exchange (lastCreated, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    lastCreated = new VelunkProcessor();
    return lastCreated;
}
