#pragma once

#include <juce_events/juce_events.h>

namespace velunk
{
// Keeps the message thread parked between two of its messages while a host
// call made on another thread works on the processor's state tree.
//
// A plug-in's message thread is its own, not the host's: hosts build the
// processor, take and load its state and change its program on threads of
// their own, while the message thread runs the parameter tree's timer (which
// writes every changed value into the same tree), the morpher and the
// animator. A value tree tells its listeners without a lock, and two threads
// inside one tree's listener list at once leave the list pointing into a call
// that has returned; the processor then crashes when it is deleted. Held, the
// message thread runs nothing until the host's call is done.
//
// On the message thread, on a thread that already holds it (the VST3 wrapper
// deletes the processor so), or without a message manager, a hold does
// nothing. A message manager that no longer takes messages is not waited for.
class MessageThreadHold
{
public:
    MessageThreadHold()
    {
        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        if (messageManager != nullptr && ! messageManager->currentThreadHasLockedMessageManager())
            lock.enter();
    }

private:
    // Let go when the hold goes; letting go of a lock never gained does nothing.
    juce::MessageManager::Lock lock;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
    JUCE_DECLARE_NON_MOVEABLE (MessageThreadHold)
};
} // namespace velunk
