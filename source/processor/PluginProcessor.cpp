#include "processor/PluginProcessor.h"

#include "frame/ParameterLayout.h"
#include "frame/StateKeys.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
juce::String keyOf (std::string_view code, int n)
{
    return velunk::kinds::moduleKey (velunk::kinds::get (code), n);
}

} // namespace

//==============================================================================
juce::String VelunkProcessor::shfPrefix (int n)
{
    return keyOf ("shf", n);
}
juce::String VelunkProcessor::rotPrefix (int n)
{
    return keyOf ("rot", n);
}
juce::String VelunkProcessor::spcPrefix (int n)
{
    return keyOf ("spc", n);
}
juce::String VelunkProcessor::mixPrefix (int n)
{
    return keyOf ("mix", n);
}
juce::String VelunkProcessor::penPrefix (int n)
{
    return keyOf ("pen", n);
}
juce::String VelunkProcessor::fltPrefix (int n)
{
    return keyOf ("flt", n);
}
juce::String VelunkProcessor::dlyPrefix (int n)
{
    return keyOf ("dly", n);
}
juce::String VelunkProcessor::revPrefix (int n)
{
    return keyOf ("rev", n);
}
juce::String VelunkProcessor::souPrefix (int n)
{
    return keyOf ("sou", n);
}
juce::String VelunkProcessor::rtrPrefix (int n)
{
    return keyOf ("rtr", n);
}
juce::String VelunkProcessor::twsPrefix (int n)
{
    return keyOf ("tws", n);
}
juce::String VelunkProcessor::loopPrefix (int n)
{
    return keyOf ("loop", n);
}
juce::String VelunkProcessor::seqPrefix (int n)
{
    return keyOf ("seq", n);
}
juce::String VelunkProcessor::kbdPrefix (int n)
{
    return keyOf ("kbd", n);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout VelunkProcessor::createLayout()
{
    return velunk::createParameterLayout();
}

//==============================================================================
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
const juce::String VelunkProcessor::getName() const
{
    return "QORV Z-90";
}

double VelunkProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool VelunkProcessor::acceptsMidi() const
{
    return true;
}
bool VelunkProcessor::producesMidi() const
{
    return false;
}
bool VelunkProcessor::isMidiEffect() const
{
    return false;
}

bool VelunkProcessor::hasEditor() const
{
    return true;
}

//==============================================================================
bool VelunkProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto set = layouts.getMainOutputChannelSet();
    return set == juce::AudioChannelSet::stereo() || set == juce::AudioChannelSet::mono();
}

void VelunkProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The block size changes together with the buffers: a block never sees
    // one without the other. A host prepares while no block runs; editLock
    // keeps a renewal of the modules (a restore on another thread) from
    // preparing them at the same time.
    const juce::ScopedLock edit (graph.editLock);
    const juce::SpinLock::ScopedLockType live (graph.liveLock);

    preparedSampleRate.store (sampleRate);
    preparedBlockSize.store (samplesPerBlock);

    graph.prepareModules (sampleRate, samplesPerBlock);

    // A host prepares (activates) the plug-in before it plays a session or
    // bounces it: the blocks it ran before, however many its timing gave,
    // must not decide what is heard. So the oscillators' phases, the
    // envelopes and the held voltages start again too.
    for (auto& module : graph.modules)
        module->restart();
}

void VelunkProcessor::renewModules (bool restart)
{
    // The rate and size read under editLock, which prepareToPlay takes too.
    const juce::ScopedLock edit (graph.editLock);
    if (const int block = preparedBlockSize.load(); block > 0)
    {
        graph.renewModules (preparedSampleRate.load(), block, restart);
    }
    else if (restart)
    {
        // Never prepared: the blocks are empty and there is nothing to prepare.
        const juce::SpinLock::ScopedLockType live (graph.liveLock);
        for (auto& module : graph.modules)
            module->restart();
    }
}

void VelunkProcessor::releaseResources() {}

void VelunkProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    reportRestoredDifferences();

    // Asked before the lock is taken: the host's play head is outside code.
    const double bpm = hostTempo();

    buffer.clear();

    // A host block longer than the prepared size is rendered as consecutive
    // blocks of at most that size, so it sounds exactly as those blocks would.
    const int total = buffer.getNumSamples();
    const int prepared = preparedBlockSize.load();
    int done = 0;
    do
    {
        const int n = juce::jmax (0, juce::jmin (total - done, prepared));

        // One hold of the live lock from the MIDI through the copy of the
        // output: a cable commit or a re-preparation never lands between the
        // graph run and the read of The Bridge's buses.
        const juce::SpinLock::ScopedLockType live (graph.liveLock);

        if (done == 0)
        {
            for (const auto event : midi)
                applyMidi (event.data, event.numBytes);
            midi.clear();

            for (auto* rift : dlyModules)
                rift->hostBpm.store (bpm);
            for (auto* core : loopModules)
                core->hostBpm.store (bpm);
        }

        graph.processLocked (n);
        copyBridgeToOutput (buffer, done, n);
        done += n;
    } while (done > 0 && done < total);
}

// What the wrapper holds after a host thread's program: each parameter's
// last reported value. The program reported the values it was given, which a
// parameter may keep a hair apart (its range snaps them); reported again as
// they stand, they are what is kept here to compare a restore with.
void VelunkProcessor::holdWrapperValues()
{
    const auto& all = getParameters();
    for (int i = 0; i < all.size() && i < (int) wrapperHeld.size(); ++i)
    {
        auto* parameter = all.getUnchecked (i);
        const auto value = parameter->getValue();
        wrapperHeld[(size_t) i] = value;
        parameter->sendValueChangedMessageToListeners (value);
    }
}

// The parameters the restored state set to other values than the wrapper
// holds, for the next block to report. Waits (briefly) only for a block that
// is reading the previous list.
void VelunkProcessor::listRestoredDifferences()
{
    for (;;)
    {
        auto expected = restoredReport.load();
        if (expected != Report::reading
            && restoredReport.compare_exchange_weak (expected, Report::writing, std::memory_order_acquire))
            break;
        std::this_thread::yield();
    }

    const auto& all = getParameters();
    size_t count = 0;
    for (int i = 0; i < all.size() && i < (int) wrapperHeld.size(); ++i)
        if (all.getUnchecked (i)->getValue() != wrapperHeld[(size_t) i])
            restoredDifferences[count++] = i;
    restoredDifferenceCount = count;
    restoredReport.store (Report::ready, std::memory_order_release);
}

// Tells the processor's listeners (the plug-in wrappers) the listed
// parameters' values as they stand, as the framework does when a host's
// automation moves a parameter, but without its locks: the list of listeners
// is our copy, and when it is being changed the report waits for the next
// block. The parameters' own listeners (the parameter tree) heard the restore.
void VelunkProcessor::reportRestoredDifferences() noexcept
{
    auto expected = Report::ready;
    if (! restoredReport.compare_exchange_strong (expected, Report::reading, std::memory_order_acquire))
        return;

    const juce::SpinLock::ScopedTryLockType listenerList (processorListenersLock);
    if (! listenerList.isLocked())
    {
        restoredReport.store (Report::ready, std::memory_order_release);
        return;
    }

    const auto& all = getParameters();
    for (size_t k = 0; k < restoredDifferenceCount; ++k)
    {
        auto* parameter = all.getUnchecked (restoredDifferences[k]);
        const auto value = parameter->getValue();
        for (auto it = processorListeners.rbegin(); it != processorListeners.rend(); ++it)
            (*it)->audioProcessorParameterChanged (this, parameter->getParameterIndex(), value);
    }
    restoredReport.store (Report::idle, std::memory_order_release);
}

void VelunkProcessor::addListener (juce::AudioProcessorListener* listener)
{
    juce::AudioProcessor::addListener (listener);
    const juce::SpinLock::ScopedLockType lock (processorListenersLock);
    if (std::find (processorListeners.begin(), processorListeners.end(), listener) == processorListeners.end())
        processorListeners.push_back (listener);
}

void VelunkProcessor::removeListener (juce::AudioProcessorListener* listener)
{
    {
        const juce::SpinLock::ScopedLockType lock (processorListenersLock);
        processorListeners.erase (std::remove (processorListeners.begin(), processorListeners.end(), listener),
                                  processorListeners.end());
    }
    juce::AudioProcessor::removeListener (listener);
}

// A host's program or restored state before any editor was built is the
// user's choice; the editor's first open then shows it rather than a roll.
// After that, a plug-in host restores a state never opened only as its reset
// to the default state, which rolls. The stand-alone app is its own host, and
// every state it restores is the user's patch (the one it kept at quit, a
// state file the user loads), whatever became of its mark; its reset makes a
// new processor, and a first start restores nothing.
void VelunkProcessor::markHostPatchOpened()
{
    if (wrapperType != wrapperType_Standalone && editorHasOpened.load())
        return;
    // A host's thread writes the tree only with the message thread held; a
    // hold its caller took already is not taken again.
    const velunk::MessageThreadHold hold;
    parameters.state.setProperty (velunk::stateKeys::opened, true, nullptr);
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

void VelunkProcessor::copyBridgeToOutput (juce::AudioBuffer<float>& buffer, int startSample,
                                          int numSamples) const noexcept
{
    const int totalChannels = getTotalNumOutputChannels();
    const int channels = juce::jmin (totalChannels, buffer.getNumChannels());
    const int n = juce::jmin (numSamples, (int) bridge->left.size(), (int) bridge->right.size(),
                              buffer.getNumSamples() - startSample);

    if (channels < 1 || n < 1 || startSample < 0)
        return;

    const float* left = bridge->left.data();
    const float* right = bridge->right.data();

    if (totalChannels == 1)
    {
        auto* out = buffer.getWritePointer (0, startSample);
        for (int i = 0; i < n; ++i)
            out[i] = (left[i] + right[i]) * 0.5f;
        return;
    }

    buffer.copyFrom (0, startSample, left, n);
    if (channels >= 2)
        buffer.copyFrom (1, startSample, right, n);
}

//==============================================================================
// Change notifications: at once on the message thread, else through the
// asynchronous update, which calls both.

void VelunkProcessor::notifyPatchChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (onPatchChanged)
            onPatchChanged();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void VelunkProcessor::notifyCabinetChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (onCabinetChanged)
            onCabinetChanged();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void VelunkProcessor::handleAsyncUpdate()
{
    if (onPatchChanged)
        onPatchChanged();
    if (onCabinetChanged)
        onCabinetChanged();
}
