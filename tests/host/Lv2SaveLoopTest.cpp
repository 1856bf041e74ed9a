// The LV2 plug-in saved again and again while the host sets its parameters,
// as a host saves a session while it plays: the host's patch:Set messages
// reach the plug-in in the blocks an audio thread of the host runs, and the
// host's own thread takes the plug-in's state (lilv_state_new_from_instance)
// meanwhile. Built also with AddressSanitizer and ThreadSanitizer around a
// bundle built with the same sanitizer (scripts/test.sh). The work is counted
// in iterations, never in time.

#include "LilvRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
using velunk::test::LilvRig;
using velunk::test::UridMap;

constexpr double rate = 48000.0;
constexpr uint32_t blockSize = 256;

// Iterations of the whole loop (a fresh instance each), and saves in each.
int iterations()
{
    const char* text = std::getenv ("VELUNK_LV2_SAVE_LOOPS");
    const int n = text != nullptr ? std::atoi (text) : 0;
    return n > 0 ? n : 12;
}
constexpr int savesPerIteration = 6;
constexpr int setsPerBlock = 4;

// Waits for a condition the other thread brings about: one generous bound.
constexpr auto patience = std::chrono::seconds (120);

// A writable parameter as the bundle declares it.
struct Property
{
    LV2_URID urid;
    float minimum, maximum, byDefault;
};

// One instance, run with the parameter values it reports in each block.
class Instance : public LilvRig
{
public:
    Instance (const LilvPlugin* p, LilvWorld* world, UridMap& m)
        : LilvRig (world, p, m, rate, blockSize, 4200 * 72 + 8192) // room for every parameter's report
    {
    }

    // One block; `send` forges the events of the block's input. Returns the
    // values the plug-in reported with patch:Set, by property.
    std::unordered_map<LV2_URID, float> run (const std::function<void (LV2_Atom_Forge&)>& send)
    {
        const auto& out = runBlock (send);
        std::unordered_map<LV2_URID, float> reported;
        LV2_ATOM_SEQUENCE_FOREACH (&out, event)
        {
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            if (isSet (*event, property, value) && property != nullptr && value != nullptr && property->type == atomUrid
                && value->type == atomFloat)
                reported[reinterpret_cast<const LV2_Atom_URID*> (property)->body] =
                    reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return reported;
    }
};

class Lv2SaveLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = lilv_world_new();
        plugin = velunk::test::findPlugin (world, VELUNK_LV2_BUNDLE, VELUNK_LV2_URI);
        ASSERT_NE (plugin, nullptr) << "lilv finds no " << VELUNK_LV2_URI << " in " << VELUNK_LV2_BUNDLE;
        auto* pluginUri = lilv_new_uri (world, VELUNK_LV2_URI);

        // Every writable parameter with its range: knobs, switches and choices.
        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        auto* minimum = lilv_new_uri (world, LV2_CORE__minimum);
        auto* maximum = lilv_new_uri (world, LV2_CORE__maximum);
        auto* byDefault = lilv_new_uri (world, LV2_CORE__default);
        auto* nodes = lilv_world_find_nodes (world, pluginUri, writable, nullptr);
        LILV_FOREACH (nodes, i, nodes)
        {
            const auto* node = lilv_nodes_get (nodes, i);
            auto* low = lilv_world_get (world, node, minimum, nullptr);
            auto* high = lilv_world_get (world, node, maximum, nullptr);
            auto* def = lilv_world_get (world, node, byDefault, nullptr);
            // The Flight Computers are left alone: set running, they step
            // and the plug-in morphs its own knobs towards other patches.
            const std::string name = lilv_node_as_uri (node);
            const bool flightComputer = name.find (":prg") != std::string::npos;
            if (low != nullptr && high != nullptr && def != nullptr && ! flightComputer)
                properties.push_back ({ urids.map (lilv_node_as_uri (node)), lilv_node_as_float (low),
                                        lilv_node_as_float (high), lilv_node_as_float (def) });
            lilv_node_free (low);
            lilv_node_free (high);
            lilv_node_free (def);
        }
        lilv_nodes_free (nodes);
        lilv_node_free (byDefault);
        lilv_node_free (maximum);
        lilv_node_free (minimum);
        lilv_node_free (writable);
        lilv_node_free (pluginUri);
        ASSERT_GT (properties.size(), 4000u) << "the bundle declares too few writable parameters";
    }

    void TearDown() override { lilv_world_free (world); }

    // The k-th value the host sets: every parameter in turn, across its range.
    std::pair<LV2_URID, float> nthSet (uint64_t k) const
    {
        const auto& p = properties[(size_t) ((k * 2654435761u) % properties.size())];
        const auto t = (float) ((k * 40503u) % 1000u) / 999.0f;
        return { p.urid, p.minimum + (p.maximum - p.minimum) * t };
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
    std::vector<Property> properties;
};

TEST_F (Lv2SaveLoop, SavesWhileTheHostSetsParametersInTheBlocks)
{
    uint64_t sets = 0;
    LilvState* last = nullptr;
    std::pair<LV2_URID, float> lastSet {};

    for (int iteration = 0; iteration < iterations(); ++iteration)
    {
        Instance plugin (this->plugin, world, urids);
        ASSERT_NE (plugin.instance, nullptr);

        std::mutex mutex;
        std::condition_variable moved;
        uint64_t blocks = 0;
        bool stop = false;

        // The host's audio thread: blocks, each carrying a few patch:Sets.
        std::thread audio (
            [&]
            {
                for (;;)
                {
                    {
                        const std::lock_guard<std::mutex> lock (mutex);
                        if (stop)
                            return;
                    }
                    plugin.run (
                        [&] (LV2_Atom_Forge& forge)
                        {
                            for (int s = 0; s < setsPerBlock; ++s)
                            {
                                const auto [property, value] = nthSet (sets++);
                                plugin.forgeSet (forge, property, value);
                            }
                        });
                    {
                        const std::lock_guard<std::mutex> lock (mutex);
                        ++blocks;
                    }
                    moved.notify_all();
                }
            });

        // The host's own thread saves, each time after a few more blocks.
        for (int save = 0; save < savesPerIteration; ++save)
        {
            {
                std::unique_lock<std::mutex> lock (mutex);
                const auto target = blocks + 2;
                EXPECT_TRUE (moved.wait_for (lock, patience, [&] { return blocks >= target; }))
                    << "the blocks stopped at " << blocks;
            }
            auto* state = plugin.save();
            ASSERT_NE (state, nullptr) << "iteration " << iteration << ", save " << save;
            lilv_state_free (last);
            last = state;
        }

        {
            const std::lock_guard<std::mutex> lock (mutex);
            stop = true;
        }
        audio.join();

        // One set more with the blocks stopped, and one save, which must hold
        // it: an end of the parameter's range (exact for every kind of
        // parameter), the one away from its default.
        const auto& p = properties[(size_t) (sets++ % properties.size())];
        lastSet = { p.urid, p.maximum != p.byDefault ? p.maximum : p.minimum };
        plugin.run ([&] (LV2_Atom_Forge& forge) { plugin.forgeSet (forge, lastSet.first, lastSet.second); });
        lilv_state_free (last);
        last = plugin.save();
        ASSERT_NE (last, nullptr);
    }

    // The last save, restored into a fresh instance, holds the last value set.
    Instance restored (plugin, world, urids);
    ASSERT_NE (restored.instance, nullptr);
    restored.run ([] (LV2_Atom_Forge&) {});
    lilv_state_restore (last, restored.instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (last);
    std::unordered_map<LV2_URID, float> reported;
    for (int b = 0; b < 4 && reported.count (lastSet.first) == 0; ++b)
        reported = restored.run ([&] (LV2_Atom_Forge& forge) { restored.forgeGet (forge, lastSet.first); });
    ASSERT_EQ (reported.count (lastSet.first), 1u) << "no value came for " << urids.unmap (lastSet.first);
    EXPECT_NEAR (reported[lastSet.first], lastSet.second, 1.0e-3f * std::max (1.0f, std::abs (lastSet.second)))
        << urids.unmap (lastSet.first);
}
} // namespace
