#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/Animator.h"
#include "processor/Morpher.h"
#include "frame/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::String letteredKey (const char* code, int n)
{
    return juce::String (code) + juce::String::charToString ((juce::juce_wchar) (65 + n));
}

juce::String numberedKey (const char* code, int n)
{
    return juce::String (code) + juce::String (n + 1);
}

// "seq" and "kbd": the first instance has no mark, the others are numbered from 2.
juce::String firstUnmarkedKey (const char* code, int n)
{
    return n == 0 ? juce::String (code) : numberedKey (code, n);
}

juce::String oscKey (int n) { return numberedKey ("osc", n); }
juce::String envKey (int n) { return letteredKey ("env", n); }
juce::String lpgKey (int n) { return letteredKey ("lpg", n); }
juce::String mmKey (int n)  { return letteredKey ("mm", n); }
juce::String prgKey (int n) { return letteredKey ("prg", n); }

// Creates every instance of one kind in instance order, adds each to the graph
// and records its object and graph index.
template <typename Kind, size_t N>
void addInstances (velunk::PatchGraph& graph,
                   juce::AudioProcessorValueTreeState& parameters,
                   std::array<Kind*, N>& modules,
                   std::array<int32_t, N>& indices,
                   juce::String (*makeKey) (int))
{
    for (size_t i = 0; i < N; ++i)
    {
        auto module = std::make_unique<Kind> (parameters, makeKey ((int) i));
        modules[i] = module.get();
        indices[i] = graph.addModule (std::move (module));
    }
}
} // namespace

//==============================================================================
juce::String VelunkProcessor::shfPrefix (int n)  { return letteredKey ("shf", n); }
juce::String VelunkProcessor::rotPrefix (int n)  { return letteredKey ("rot", n); }
juce::String VelunkProcessor::spcPrefix (int n)  { return letteredKey ("spc", n); }
juce::String VelunkProcessor::mixPrefix (int n)  { return letteredKey ("mix", n); }
juce::String VelunkProcessor::penPrefix (int n)  { return letteredKey ("pen", n); }
juce::String VelunkProcessor::fltPrefix (int n)  { return letteredKey ("flt", n); }
juce::String VelunkProcessor::dlyPrefix (int n)  { return letteredKey ("dly", n); }
juce::String VelunkProcessor::revPrefix (int n)  { return letteredKey ("rev", n); }
juce::String VelunkProcessor::souPrefix (int n)  { return letteredKey ("sou", n); }
juce::String VelunkProcessor::rtrPrefix (int n)  { return letteredKey ("rtr", n); }
juce::String VelunkProcessor::twsPrefix (int n)  { return letteredKey ("tws", n); }
juce::String VelunkProcessor::loopPrefix (int n) { return letteredKey ("loop", n); }
juce::String VelunkProcessor::seqPrefix (int n)  { return firstUnmarkedKey ("seq", n); }
juce::String VelunkProcessor::kbdPrefix (int n)  { return firstUnmarkedKey ("kbd", n); }

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout VelunkProcessor::createLayout()
{
    return velunk::createParameterLayout();
}

VelunkProcessor::VelunkProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createLayout())
{
    // The pool, in the fixed kind order: a module's graph index is its place here.
    {
        auto midi = std::make_unique<velunk::Translator>();
        translator = midi.get();
        midiIndex = graph.addModule (std::move (midi));
    }
    addInstances (graph, parameters, oscModules, oscIndex, oscKey);
    addInstances (graph, parameters, envModules, envIndex, envKey);
    addInstances (graph, parameters, lpgModules, lpgIndex, lpgKey);
    addInstances (graph, parameters, dlyModules, dlyIndex, dlyPrefix);
    addInstances (graph, parameters, revModules, revIndex, revPrefix);
    addInstances (graph, parameters, souModules, souIndex, souPrefix);
    addInstances (graph, parameters, seqModules, seqIndex, seqPrefix);
    addInstances (graph, parameters, kbdModules, kbdIndex, kbdPrefix);
    addInstances (graph, parameters, mixModules, mixIndex, mixPrefix);
    addInstances (graph, parameters, rtrModules, rtrIndex, rtrPrefix);
    addInstances (graph, parameters, loopModules, loopIndex, loopPrefix);
    addInstances (graph, parameters, twsModules, twsIndex, twsPrefix);
    addInstances (graph, parameters, shfModules, shfIndex, shfPrefix);
    addInstances (graph, parameters, fltModules, fltIndex, fltPrefix);
    addInstances (graph, parameters, penModules, penIndex, penPrefix);
    addInstances (graph, parameters, mmModules, mmIndex, mmKey);
    addInstances (graph, parameters, prgModules, prgIndex, prgKey);
    addInstances (graph, parameters, rotModules, rotIndex, rotPrefix);
    addInstances (graph, parameters, spcModules, spcIndex, spcPrefix);
    {
        auto out = std::make_unique<velunk::Bridge> (parameters);
        bridge = out.get();
        outIndex = graph.addModule (std::move (out));
    }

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
template <typename Fn>
void VelunkProcessor::forEachModuleKey (Fn&& fn) const
{
    const auto each = [&fn] (const auto& indices, juce::String (*makeKey) (int))
    {
        for (size_t i = 0; i < indices.size(); ++i)
            fn (makeKey ((int) i), indices[i]);
    };

    fn (juce::String ("midi"), midiIndex);
    each (oscIndex, oscKey);
    each (envIndex, envKey);
    each (lpgIndex, lpgKey);
    each (dlyIndex, dlyPrefix);
    each (revIndex, revPrefix);
    each (souIndex, souPrefix);
    each (seqIndex, seqPrefix);
    each (kbdIndex, kbdPrefix);
    each (mixIndex, mixPrefix);
    each (rtrIndex, rtrPrefix);
    each (loopIndex, loopPrefix);
    each (twsIndex, twsPrefix);
    each (shfIndex, shfPrefix);
    each (fltIndex, fltPrefix);
    each (penIndex, penPrefix);
    each (mmIndex, mmKey);
    each (prgIndex, prgKey);
    each (rotIndex, rotPrefix);
    each (spcIndex, spcPrefix);
    fn (juce::String ("out"), outIndex);
}

void VelunkProcessor::buildKeyMap()
{
    keys.assign (graph.modules.size(), juce::String());
    keyMap.clear();
    longestKeyLength = 0;

    forEachModuleKey ([this] (const juce::String& key, int32_t index)
    {
        if (index >= 0 && index < (int32_t) keys.size())
        {
            keys[(size_t) index] = key;
            keyMap[key] = index;
            longestKeyLength = juce::jmax (longestKeyLength, key.length());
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
    const auto it = keyMap.find (key);
    return it != keyMap.end() ? it->second : -1;
}

juce::String VelunkProcessor::keyForIndex (int index) const
{
    if (index < 0 || index >= (int) keys.size())
        return {};
    return keys[(size_t) index];
}

juce::String VelunkProcessor::ownerKeyForParam (const juce::String& paramId) const
{
    // Keys are short, so trying the ID's own prefixes, longest first, finds the
    // owner with a handful of map look-ups.
    for (int length = juce::jmin (longestKeyLength, paramId.length() - 1); length >= 1; --length)
    {
        auto prefix = paramId.substring (0, length);
        if (keyMap.find (prefix) != keyMap.end())
            return prefix;
    }
    return {};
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
                releaseNote (data[1] & 0x7f);
            return;

        case 0x80:
            if (numBytes >= 3)
                releaseNote (data[1] & 0x7f);
            return;

        case 0xc0:
            if (numBytes >= 2)
                changeProgram (data[1] & 0x7f);
            return;

        default:
            return;
    }
}

void VelunkProcessor::releaseNote (int noteNumber) noexcept
{
    auto& t = *translator;
    const juce::SpinLock::ScopedLockType sl (t.lock);
    t.heldNotes.erase (std::remove (t.heldNotes.begin(), t.heldNotes.end(), noteNumber), t.heldNotes.end());

    if (! t.heldNotes.empty())
        t.note = t.heldNotes.back();
    else
        t.gate = false;
}

void VelunkProcessor::changeProgram (int program) noexcept
{
    auto* computer = prgModules[0];
    if (computer == nullptr)
        return;

    const int chosen = juce::jmin (computer->slotCount() - 1, program);

    computer->step = chosen;
    computer->slot.store (chosen);
    computer->changeCount.fetch_add (1);
    computer->pulseLeft = computer->pulseLength;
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
