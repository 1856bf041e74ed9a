// Host calls made on a thread of the host's, as plug-in hosts make them: the
// plug-in's message thread is its own and goes on running the parameter
// tree's timer, which writes into the same state tree. A value tree tells its
// listeners without a lock, so every change such a call makes to the tree must
// come while the call holds the message thread. Also run under
// AddressSanitizer by the test script.

#include "MessageWait.h"
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Counts the state tree's notifications that come on another thread than the
// message thread, and of those the ones that came while that thread held the
// message thread.
struct OffThreadChanges : juce::ValueTree::Listener
{
    std::atomic<int> changes { 0 }, held { 0 };

    void note()
    {
        auto* messageManager = juce::MessageManager::getInstance();
        if (messageManager->isThisTheMessageThread())
            return;
        ++changes;
        if (messageManager->currentThreadHasLockedMessageManager())
            ++held;
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { note(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { note(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { note(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { note(); }
    void valueTreeRedirected (juce::ValueTree&) override { note(); }
};

using velunk::rig::callOnHostThread;
} // namespace

TEST (HostThread, StateAndProgramCallsChangeTheStateTreeOnlyWhileHoldingTheMessageThread)
{
    VelunkProcessor p;
    p.prepareToPlay (48000.0, 512);

    juce::MemoryBlock otherState;
    {
        VelunkProcessor other;
        other.applyPreset (other.getNumPrograms() - 1);
        other.getStateInformation (otherState);
    }

    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        { "a program change", [&] { p.setCurrentProgram (1); } },
        { "a state taken",
          [&]
          {
              juce::MemoryBlock block;
              p.getStateInformation (block);
          } },
        { "a state loaded", [&] { p.setStateInformation (otherState.getData(), (int) otherState.getSize()); } },
    };

    for (const auto& c : cases)
    {
        OffThreadChanges seen;
        p.parameters.state.addListener (&seen);
        callOnHostThread (c.call);
        p.parameters.state.removeListener (&seen);

        // The call does change the tree (so the check below checks something).
        EXPECT_GT (seen.changes.load(), 0) << c.name;
        EXPECT_EQ (seen.held.load(), seen.changes.load()) << c.name;
    }
}

TEST (HostThread, AProcessorIsBuiltAndDeletedOnAHostThreadWhileTheMessageThreadRuns)
{
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<VelunkProcessor> p;
        callOnHostThread ([&] { p = std::make_unique<VelunkProcessor>(); });
        ASSERT_NE (p, nullptr);

        // New values for the parameter tree's timer to write on the message
        // thread while the processor is being deleted.
        p->applyPreset (round + 1);

        callOnHostThread ([&] { p.reset(); });
        EXPECT_EQ (p, nullptr);
    }
}

// A host that restores a state, or chooses a program, while the patch glides
// towards a program slot: the glide ends there, from whichever thread the host
// calls, so no knob drifts off the value the host just set once the glide's
// time is over; and a slot chosen after that glides as before. The morpher's
// timer is stopped and its ticks counted out by hand.
TEST (HostThread, AHostsRestoreOrProgramStopsTheGlideUnderWay)
{
    constexpr int block = 256;
    constexpr float morphSeconds = 1.5f;
    constexpr int glideTicks = (int) (morphSeconds * 30.0f) + 1;
    constexpr int restoredProgram = 30;
    constexpr int slotAfter = 2;

    const auto setPlain = [] (VelunkProcessor& processor, const juce::String& id, float value)
    {
        auto* prm = processor.parameters.getParameter (id);
        ASSERT_NE (prm, nullptr) << id;
        prm->setValueNotifyingHost (prm->convertTo0to1 (value));
    };
    // What a MIDI program change does to the first Flight Computer.
    const auto programChange = [] (VelunkProcessor& processor, int slot)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, slot), 0);
        processor.processBlock (buffer, midi);
    };
    const auto values = [] (VelunkProcessor& processor)
    {
        std::vector<float> v;
        for (auto* prm : processor.getParameters())
            v.push_back (prm->getValue());
        return v;
    };

    // The state the host restores: another program, with a slot to glide to
    // afterwards and the same morph time.
    juce::MemoryBlock hostState;
    std::vector<float> hostValues, hostProgramValues;
    {
        VelunkProcessor other;
        other.morpher->stopTimer();
        other.applyPreset (restoredProgram);
        hostProgramValues = values (other);
        setPlain (other, "prgA.morph", morphSeconds);
        other.setSlotRef (slotAfter, "f:9");
        other.getStateInformation (hostState);
        hostValues = values (other);
    }

    const struct
    {
        const char* name;
        bool onHostThread;
        bool program; // the host chooses the program rather than restoring the state
    } cases[] = {
        { "a restore on the message thread", false, false },
        { "a restore on a host's thread", true, false },
        { "a program chosen on the message thread", false, true },
        { "a program chosen on a host's thread", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelunkProcessor p;
        p.morpher->stopTimer();
        p.prepareToPlay (48000.0, block);
        p.applyPreset (50);
        setPlain (p, "prgA.morph", morphSeconds);
        p.setSlotRef (1, "f:12");
        p.setSlotRef (slotAfter, "f:9");

        // A glide towards slot 1, a third of a second under way.
        programChange (p, 1);
        p.morpher->timerCallback();
        ASSERT_TRUE (p.morpher->running);
        for (int i = 0; i < 10; ++i)
            p.morpher->timerCallback();

        const auto hostCall = [&]
        {
            if (c.program)
                p.setCurrentProgram (restoredProgram);
            else
                p.setStateInformation (hostState.getData(), (int) hostState.getSize());
        };
        if (c.onHostThread)
            velunk::rig::callOnHostThread (hostCall);
        else
            hostCall();

        // The host's values, as they come back through the state's text.
        const auto expected = values (p);
        const auto& host = c.program ? hostProgramValues : hostValues;
        ASSERT_EQ (expected.size(), host.size());
        for (size_t i = 0; i < host.size(); ++i)
            ASSERT_NEAR (expected[i], host[i], 1.0e-5f) << p.getParameters()[(int) i]->getName (64);

        // The glide's time, and more, passes.
        for (int i = 0; i < 2 * glideTicks; ++i)
            p.morpher->timerCallback();
        EXPECT_FALSE (p.morpher->running);
        const auto now = values (p);
        int moved = 0;
        for (size_t i = 0; i < now.size(); ++i)
            moved += now[i] != expected[i] ? 1 : 0;
        EXPECT_EQ (moved, 0) << "parameters moved off the host's values";

        // A slot chosen afterwards glides to its patch.
        if (c.program)
            setPlain (p, "prgA.morph", morphSeconds);
        programChange (p, slotAfter);
        p.morpher->timerCallback();
        ASSERT_TRUE (p.morpher->running);
        const auto targets = p.morpher->to;
        ASSERT_FALSE (targets.empty());
        int ticks = 0;
        for (; p.morpher->running && ticks < 10 * glideTicks; ++ticks)
            p.morpher->timerCallback();
        EXPECT_FALSE (p.morpher->running);
        EXPECT_GE (ticks, glideTicks - 1) << "it switched rather than glided";
        int off = 0;
        for (const auto& [param, target] : targets)
            off += param->getValue() != target ? 1 : 0;
        EXPECT_EQ (off, 0) << "knobs short of the slot's patch";
        EXPECT_EQ (p.getCurrentProgram(), 9);
    }
}
