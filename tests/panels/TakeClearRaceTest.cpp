// CLEAR on the Memory Core panel while another thread plays the take: the
// take goes under the module's lock, and the note it was sounding stops with
// it. Built into the ThreadSanitizer step too (scripts/test.sh), with only the
// module, the panel and what they stand on.

#include "../frame/ParameterHost.h"
#include "NullPanelHost.h"

#include <frame/Ports.h>
#include <modules/MemoryCore.h>
#include <panels/MemoryCorePanel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

using namespace velunk;

namespace
{

// Spins until done() holds; false when the hang limit passed first.
template <typename Done, typename Meanwhile>
bool waitFor (Done&& done, Meanwhile&& meanwhile)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        meanwhile();
        std::this_thread::yield();
    }
    return true;
}

TEST (MemoryCoreClear, ClearWhileAnotherThreadPlaysTheTakeSilencesItsNote)
{
    test::ParameterHost host;
    host.set ("loopA.bars", 0.0f); // one bar at 300 bpm: 38400 samples
    host.set ("loopA.tempo", 300.0f);
    host.set ("loopA.play", 1.0f);

    constexpr int block = 256;
    MemoryCore core (host.params, "loopA");
    core.prepare (48000.0, block);

    test::NullPanelHost cables;
    MemoryCorePanel panel (host.params, cables, 0, "loopA", "A", core);

    // One block's outcome per entry, written by the player before it bumps `finished`.
    constexpr int maxBlocks = 1 << 17;
    std::vector<uint8_t> gateHigh ((size_t) maxBlocks, 0);
    std::atomic<int> started { 0 }, finished { 0 };
    std::atomic<bool> stop { false };

    std::thread player (
        [&]
        {
            const auto& gate = core.outputs[ports::loop::out::gate].buffer;
            while (! stop.load())
            {
                const int b = started.fetch_add (1);
                if (b >= maxBlocks)
                    break;
                core.process (block);
                uint8_t high = 0;
                for (float g : gate)
                    high |= g > 0.0f ? 1 : 0;
                gateHigh[(size_t) b] = high;
                finished.store (b + 1);
            }
        });
    // Stops the player however the test ends.
    const auto joinPlayer = [&] (std::thread* t)
    {
        stop.store (true);
        t->join();
    };
    const std::unique_ptr<std::thread, decltype (joinPlayer)> joined (&player, joinPlayer);

    // The display timer reads the module's transport meanwhile.
    const auto tick = [&] { MemoryCorePanel::feed (panel, core); };

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);

        // A take whose one note never ends: its gate sounds until the take goes.
        core.decode ("0:1.0:1,");
        const int loaded = started.load();
        ASSERT_TRUE (waitFor (
            [&]
            {
                const int f = finished.load();
                return f > loaded + 1 && gateHigh[(size_t) f - 1] != 0;
            },
            tick))
            << "the note never sounded";

        panel.clearButton.onClick();
        const int cleared = started.load(); // every block from here began after CLEAR

        EXPECT_TRUE (core.takeSnapshot().empty());
        EXPECT_EQ (core.noteCount.load(), 0);

        constexpr int after = 200; // longer than the loop
        ASSERT_TRUE (waitFor ([&] { return finished.load() >= cleared + after; }, tick));
        for (int b = cleared; b < cleared + after; ++b)
            ASSERT_EQ (gateHigh[(size_t) b], 0) << "block " << b - cleared << " after CLEAR";
    }

    EXPECT_LT (started.load(), maxBlocks);
}

} // namespace
