#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/Animator.h"
#include "processor/Morpher.h"
#include "frame/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::String keyOf (std::string_view code, int n)
{
    return velunk::kinds::moduleKey (velunk::kinds::get (code), n);
}

// Creates every instance of one kind in instance order, adds each to the graph
// and records its object and graph index.
template <typename Kind, size_t N>
void addInstances (velunk::PatchGraph& graph,
                   juce::AudioProcessorValueTreeState& parameters,
                   const velunk::ModuleKind& kind,
                   std::array<Kind*, N>& modules,
                   std::array<int32_t, N>& indices)
{
    for (size_t i = 0; i < N; ++i)
    {
        auto module = std::make_unique<Kind> (parameters, velunk::kinds::moduleKey (kind, (int) i));
        modules[i] = module.get();
        indices[i] = graph.addModule (std::move (module));
        jassert (indices[i] == velunk::kinds::firstIndex (kind) + (int) i);
    }
}
} // namespace

//==============================================================================
juce::String VelunkProcessor::shfPrefix (int n)  { return keyOf ("shf", n); }
juce::String VelunkProcessor::rotPrefix (int n)  { return keyOf ("rot", n); }
juce::String VelunkProcessor::spcPrefix (int n)  { return keyOf ("spc", n); }
juce::String VelunkProcessor::mixPrefix (int n)  { return keyOf ("mix", n); }
juce::String VelunkProcessor::penPrefix (int n)  { return keyOf ("pen", n); }
juce::String VelunkProcessor::fltPrefix (int n)  { return keyOf ("flt", n); }
juce::String VelunkProcessor::dlyPrefix (int n)  { return keyOf ("dly", n); }
juce::String VelunkProcessor::revPrefix (int n)  { return keyOf ("rev", n); }
juce::String VelunkProcessor::souPrefix (int n)  { return keyOf ("sou", n); }
juce::String VelunkProcessor::rtrPrefix (int n)  { return keyOf ("rtr", n); }
juce::String VelunkProcessor::twsPrefix (int n)  { return keyOf ("tws", n); }
juce::String VelunkProcessor::loopPrefix (int n) { return keyOf ("loop", n); }
juce::String VelunkProcessor::seqPrefix (int n)  { return keyOf ("seq", n); }
juce::String VelunkProcessor::kbdPrefix (int n)  { return keyOf ("kbd", n); }

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout VelunkProcessor::createLayout()
{
    return velunk::createParameterLayout();
}

VelunkProcessor::VelunkProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createLayout())
{
    // The pool, in the kind table's order: a module's graph index is its place here.
    for (const auto& kind : velunk::kinds::table)
        addKind (kind);

    buildKeyMap();

    graph.setAlwaysOn (midiIndex);
    graph.setAlwaysOn (outIndex);

    installDefaultPatch();
    ensureCabinetDefaults();
    refreshPlacedHints();
}

// Members go in reverse order of declaration: the animator and the morpher
// (stopping their timers) before the graph deletes the modules they watch.
VelunkProcessor::~VelunkProcessor() = default;

//==============================================================================
void VelunkProcessor::addKind (const velunk::ModuleKind& kind)
{
    const std::string_view code (kind.code);

    if (code == "midi")
    {
        auto midi = std::make_unique<velunk::Translator>();
        translator = midi.get();
        midiIndex = graph.addModule (std::move (midi));
    }
    else if (code == "out")
    {
        auto out = std::make_unique<velunk::Bridge> (parameters);
        bridge = out.get();
        outIndex = graph.addModule (std::move (out));
    }
    else if (code == "osc")  addInstances (graph, parameters, kind, oscModules, oscIndex);
    else if (code == "env")  addInstances (graph, parameters, kind, envModules, envIndex);
    else if (code == "lpg")  addInstances (graph, parameters, kind, lpgModules, lpgIndex);
    else if (code == "dly")  addInstances (graph, parameters, kind, dlyModules, dlyIndex);
    else if (code == "rev")  addInstances (graph, parameters, kind, revModules, revIndex);
    else if (code == "sou")  addInstances (graph, parameters, kind, souModules, souIndex);
    else if (code == "seq")  addInstances (graph, parameters, kind, seqModules, seqIndex);
    else if (code == "kbd")  addInstances (graph, parameters, kind, kbdModules, kbdIndex);
    else if (code == "mix")  addInstances (graph, parameters, kind, mixModules, mixIndex);
    else if (code == "rtr")  addInstances (graph, parameters, kind, rtrModules, rtrIndex);
    else if (code == "loop") addInstances (graph, parameters, kind, loopModules, loopIndex);
    else if (code == "tws")  addInstances (graph, parameters, kind, twsModules, twsIndex);
    else if (code == "shf")  addInstances (graph, parameters, kind, shfModules, shfIndex);
    else if (code == "flt")  addInstances (graph, parameters, kind, fltModules, fltIndex);
    else if (code == "pen")  addInstances (graph, parameters, kind, penModules, penIndex);
    else if (code == "mm")   addInstances (graph, parameters, kind, mmModules, mmIndex);
    else if (code == "prg")  addInstances (graph, parameters, kind, prgModules, prgIndex);
    else if (code == "rot")  addInstances (graph, parameters, kind, rotModules, rotIndex);
    else if (code == "spc")  addInstances (graph, parameters, kind, spcModules, spcIndex);
    else                     jassertfalse; // a kind without a module class
}

void VelunkProcessor::buildKeyMap()
{
    keys.assign (graph.modules.size(), juce::String());
    keyMap.clear();

    velunk::kinds::forEachInstance ([this] (const velunk::ModuleKind&, int, const juce::String& key, int index)
    {
        if (index >= 0 && index < (int) keys.size())
        {
            keys[(size_t) index] = key;
            keyMap[key] = index;
        }
    });

    // Every Flight Computer steps in every block, patched or not.
    for (auto index : prgIndex)
        graph.setAlwaysOn (index);

    morpher = std::make_unique<Morpher> (*this);
    morpher->startTimerHz (30);
}

int VelunkProcessor::indexForKey (const juce::String& key) const
{
    return velunk::kinds::indexOfKey (key);
}

juce::String VelunkProcessor::keyForIndex (int index) const
{
    return velunk::kinds::keyAt (index);
}

juce::String VelunkProcessor::ownerKeyForParam (const juce::String& paramId) const
{
    return velunk::kinds::ownerOfParameter (paramId);
}

//==============================================================================
const juce::String VelunkProcessor::getName() const { return "QORV Z-90"; }

double VelunkProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelunkProcessor::acceptsMidi() const { return true; }
bool VelunkProcessor::producesMidi() const { return false; }
bool VelunkProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VelunkProcessor::createEditor() { return new VelunkEditor (*this); }
bool VelunkProcessor::hasEditor() const { return true; }


//==============================================================================
bool VelunkProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto set = layouts.getMainOutputChannelSet();
    return set == juce::AudioChannelSet::stereo() || set == juce::AudioChannelSet::mono();
}

void VelunkProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The block size changes together with the buffers: a block never sees
    // one without the other.
    const juce::SpinLock::ScopedLockType live (graph.liveLock);

    preparedSampleRate.store (sampleRate);
    preparedBlockSize.store (samplesPerBlock);

    for (auto& module : graph.modules)
        module->prepare (sampleRate, samplesPerBlock);
}

void VelunkProcessor::releaseResources() {}

void VelunkProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Asked before the lock is taken: the host's play head is outside code.
    const double bpm = hostTempo();

    // One hold of the live lock from the MIDI through the copy of the output:
    // a cable commit or a re-preparation never lands between the graph run and
    // the read of The Bridge's buses.
    const juce::SpinLock::ScopedLockType live (graph.liveLock);

    for (const auto event : midi)
        applyMidi (event.data, event.numBytes);
    midi.clear();

    for (auto* rift : dlyModules)
        rift->hostBpm.store (bpm);
    for (auto* core : loopModules)
        core->hostBpm.store (bpm);

    const int n = juce::jmax (0, juce::jmin (buffer.getNumSamples(), preparedBlockSize.load()));
    graph.processLocked (n);

    buffer.clear();
    copyBridgeToOutput (buffer, n);
}

// Positions within the block and MIDI channels are ignored; raw bytes are read
// so that no message object (and no system-exclusive copy) is made here.
void VelunkProcessor::applyMidi (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const int status = data[0];
    if (status < 0x80 || status >= 0xf0)
        return;

    switch (status & 0xf0)
    {
        case 0x90:
            if (numBytes < 3)
                return;
            if ((data[2] & 0x7f) > 0)
                translator->noteOn (data[1] & 0x7f, (float) (data[2] & 0x7f) / 127.0f);
            else
                translator->noteOff (data[1] & 0x7f);
            return;

        case 0x80:
            if (numBytes >= 3)
                translator->noteOff (data[1] & 0x7f);
            return;

        case 0xc0:
            // Program changes go to the first Flight Computer, which the morpher watches.
            if (numBytes >= 2 && prgModules[0] != nullptr)
                prgModules[0]->requestSlot (data[1] & 0x7f);
            return;

        default:
            return;
    }
}

double VelunkProcessor::hostTempo() const
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;
    return 0.0;
}

void VelunkProcessor::copyBridgeToOutput (juce::AudioBuffer<float>& buffer, int numSamples) const noexcept
{
    const int totalChannels = getTotalNumOutputChannels();
    const int channels = juce::jmin (totalChannels, buffer.getNumChannels());
    const int n = juce::jmin (numSamples, (int) bridge->left.size(), (int) bridge->right.size());

    if (channels < 1 || n < 1)
        return;

    const float* left = bridge->left.data();
    const float* right = bridge->right.data();

    if (totalChannels == 1)
    {
        auto* out = buffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            out[i] = (left[i] + right[i]) * 0.5f;
        return;
    }

    buffer.copyFrom (0, 0, left, n);
    if (channels >= 2)
        buffer.copyFrom (1, 0, right, n);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelunkProcessor();
}
