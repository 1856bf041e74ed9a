// The LV2 plug-in saved again and again while the host sets its parameters,
// as a host saves a session while it plays: the host's patch:Set messages
// reach the plug-in in the blocks an audio thread of the host runs, and the
// host's own thread takes the plug-in's state (lilv_state_new_from_instance)
// meanwhile. Built also with AddressSanitizer and ThreadSanitizer around a
// bundle built with the same sanitizer (scripts/test.sh). The work is counted
// in iterations, never in time.

#include <lilv/lilv.h>

// The LV2 headers' iteration macros declare their variables in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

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

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.emplace_back (uri);
        return it->second;
    }

    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri)
                              { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID u)
                                  { return static_cast<UridMap*> (h)->unmap (u); } };

private:
    std::mutex mutex;
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// A writable parameter as the bundle declares it.
struct Property
{
    LV2_URID urid;
    float minimum, maximum, byDefault;
};

// One instance, its ports, and the host's side of its atom ports.
class Instance
{
public:
    Instance (const LilvPlugin* p, LilvWorld* world, UridMap& m) : plugin (p), urids (m)
    {
        atomInt = urids.map (LV2_ATOM__Int);
        atomChunk = urids.map (LV2_ATOM__Chunk);
        atomObject = urids.map (LV2_ATOM__Object);
        atomFloat = urids.map (LV2_ATOM__Float);
        atomUrid = urids.map (LV2_ATOM__URID);
        patchSet = urids.map (LV2_PATCH__Set);
        patchGet = urids.map (LV2_PATCH__Get);
        patchProperty = urids.map (LV2_PATCH__property);
        patchValue = urids.map (LV2_PATCH__value);

        sequenceSize = (int32_t) (output.size() * sizeof (uint64_t));
        options[0] = { LV2_OPTIONS_INSTANCE, 0,       urids.map (LV2_BUF_SIZE__maxBlockLength),
                       sizeof (int32_t),     atomInt, &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0,       urids.map (LV2_BUF_SIZE__minBlockLength),
                       sizeof (int32_t),     atomInt, &minBlock };
        options[2] = { LV2_OPTIONS_INSTANCE, 0,       urids.map (LV2_BUF_SIZE__sequenceSize),
                       sizeof (int32_t),     atomInt, &sequenceSize };
        options[3] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        instance = lilv_plugin_instantiate (plugin, rate, features);
        if (instance == nullptr)
            return;

        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        const auto ports = lilv_plugin_get_num_ports (plugin);
        audio.assign (ports, std::vector<float> (blockSize, 0.0f));
        controls.assign (ports, 0.0f);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, audioClass))
                lilv_instance_connect_port (instance, i, audio[i].data());
            else if (lilv_port_is_a (plugin, port, atomClass))
                lilv_instance_connect_port (instance, i,
                                            lilv_port_is_a (plugin, port, inputClass) ? input.data() : output.data());
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                LilvNode* def = nullptr;
                lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
                controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
                lilv_node_free (def);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // One block; `send` forges the events of the block's input. Returns the
    // values the plug-in reported with patch:Set, by property.
    template <typename Send>
    std::unordered_map<LV2_URID, float> run (Send&& send)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        send (forge);
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = atomChunk;
        out->atom.size = (uint32_t) (output.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
        lilv_instance_run (instance, blockSize);

        std::unordered_map<LV2_URID, float> reported;
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != atomObject)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != patchSet)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
            if (property != nullptr && value != nullptr && property->type == atomUrid && value->type == atomFloat)
                reported[reinterpret_cast<const LV2_Atom_URID*> (property)->body] =
                    reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return reported;
    }

    void set (LV2_Atom_Forge& forge, LV2_URID property, float value) const
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, property);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &frame);
    }

    void get (LV2_Atom_Forge& forge, LV2_URID property) const
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, patchGet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, property);
        lv2_atom_forge_pop (&forge, &frame);
    }

    // The host's save: a snapshot of the plug-in's state.
    LilvState* save()
    {
        return lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    }

    const LilvPlugin* plugin;
    UridMap& urids;
    LilvInstance* instance = nullptr;

private:
    LV2_URID atomInt, atomChunk, atomObject, atomFloat, atomUrid, patchSet, patchGet, patchProperty, patchValue;
    int32_t maxBlock = (int32_t) blockSize, minBlock = 1, sequenceSize = 0;
    LV2_Options_Option options[4] {};
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    // The plug-in reports every parameter after instantiation: room for all.
    std::vector<uint64_t> input = std::vector<uint64_t> (8192 / 8, 0);
    std::vector<uint64_t> output = std::vector<uint64_t> ((4200 * 72 + 8192) / 8, 0);
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
};

class Lv2SaveLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = lilv_world_new();
        const auto uri = std::string ("file://") + VELUNK_LV2_BUNDLE + "/";
        auto* bundle = lilv_new_uri (world, uri.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* pluginUri = lilv_new_uri (world, VELUNK_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        ASSERT_NE (plugin, nullptr) << "lilv finds no " << VELUNK_LV2_URI << " in " << VELUNK_LV2_BUNDLE;
        // lilv reads a plug-in's description on the first question about it.
        lilv_plugin_get_num_ports (plugin);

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
                                plugin.set (forge, property, value);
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
        plugin.run ([&] (LV2_Atom_Forge& forge) { plugin.set (forge, lastSet.first, lastSet.second); });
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
        reported = restored.run ([&] (LV2_Atom_Forge& forge) { restored.get (forge, lastSet.first); });
    ASSERT_EQ (reported.count (lastSet.first), 1u) << "no value came for " << urids.unmap (lastSet.first);
    EXPECT_NEAR (reported[lastSet.first], lastSet.second, 1.0e-3f * std::max (1.0f, std::abs (lastSet.second)))
        << urids.unmap (lastSet.first);
}
} // namespace
