// Host calls made on a thread of the host's, as plug-in hosts make them: the
// plug-in's message thread is its own and goes on running the parameter
// tree's timer, which writes into the same state tree. A value tree tells its
// listeners without a lock, so every change such a call makes to the tree must
// come while the call holds the message thread. Also run under
// AddressSanitizer by the test script.

#include "MessageWait.h"
#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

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
