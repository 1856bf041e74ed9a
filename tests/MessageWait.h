#pragma once

// Waiting on the message loop for a condition, and a host's call made on a
// thread of its own meanwhile, for any test binary and the benchmarks: the one
// clock read bounds a hang, never how long the work may take.

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

// Not in the framework's headers: the Linux message loop's single step, which
// its own modal loops call. Returns false when nothing was pending.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace velunk::rig
{
// Runs the message loop until done() holds, waiting for the next event when
// none is pending (timers). False when hangLimitSeconds passed first: the
// bound only catches a hang, so it is minutes, for a machine busy with others.
inline constexpr int defaultHangLimitSeconds = 120;

inline bool dispatchUntil (const std::function<bool()>& done, int hangLimitSeconds = defaultHangLimitSeconds)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (hangLimitSeconds);

    while (! done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        // A timer posts its message from the timer thread when it is due; until
        // then nothing is pending, and a short nap keeps this loop off the CPU.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Runs the call on a thread of its own, as a host calls a plug-in, while this
// thread, the message thread, goes on dispatching its messages (the timers
// fire meanwhile), until the call has returned. A call that never returns
// ends the run with a message instead of stalling it: its thread holds
// references into this frame.
inline void callOnHostThread (const std::function<void()>& call)
{
    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            call();
            done.store (true);
        });

    if (! dispatchUntil ([&done] { return done.load(); }))
    {
        std::fputs ("a host call made on another thread never returned\n", stderr);
        std::abort();
    }
    host.join();
}
} // namespace velunk::rig
