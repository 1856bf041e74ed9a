#pragma once

// The host's side of the LV2 plug-in in the hosts of our own built on the
// system's lilv: the URID map, the bundle found in a world, and one instance
// with every port connected, run block by block with the host's messages
// forged into its atom input and its atom output read back.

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

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace velunk::test
{
// Maps and unmaps from any thread: the plug-in maps on its own threads too.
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

// The plug-in `uri` of the bundle at `bundlePath`, loaded into `world` and its
// description read; nullptr when lilv does not find it there.
inline const LilvPlugin* findPlugin (LilvWorld* world, const char* bundlePath, const char* uri)
{
    const auto bundleUri = std::string ("file://") + bundlePath + "/";
    auto* bundle = lilv_new_uri (world, bundleUri.c_str());
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);
    auto* pluginUri = lilv_new_uri (world, uri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
    lilv_node_free (pluginUri);
    // lilv reads a plug-in's description on the first question about it.
    if (plugin != nullptr)
        lilv_plugin_get_num_ports (plugin);
    return plugin;
}

// One activated instance: audio ports on buffers of their own, control ports
// at their defaults, the atom input and an output of `outputCapacity` bytes.
class LilvRig
{
public:
    LilvRig (LilvWorld* w, const LilvPlugin* p, UridMap& m, double rate, uint32_t blockFrames, uint32_t outputCapacity)
        : world (w),
          plugin (p),
          urids (m),
          capacity (outputCapacity),
          frames (blockFrames)
    {
        atomSequence = urids.map (LV2_ATOM__Sequence);
        atomChunk = urids.map (LV2_ATOM__Chunk);
        atomObject = urids.map (LV2_ATOM__Object);
        atomUrid = urids.map (LV2_ATOM__URID);
        atomFloat = urids.map (LV2_ATOM__Float);
        atomInt = urids.map (LV2_ATOM__Int);
        patchSet = urids.map (LV2_PATCH__Set);
        patchGet = urids.map (LV2_PATCH__Get);
        patchProperty = urids.map (LV2_PATCH__property);
        patchValue = urids.map (LV2_PATCH__value);

        maxBlock = (int32_t) frames;
        sequenceSize = (int32_t) capacity;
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

        input.assign (8192 / 8, 0);
        output.assign ((capacity + 7) / 8, 0);
        const auto ports = lilv_plugin_get_num_ports (plugin);
        audio.assign (ports, std::vector<float> (frames, 0.0f));
        controls.assign (ports, 0.0f);

        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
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

    ~LilvRig()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    LilvRig (const LilvRig&) = delete;
    LilvRig& operator= (const LilvRig&) = delete;

    bool ok() const { return instance != nullptr; }

    // One block; `send` (when given) forges the events of the block's input.
    // Returns the block's output, as the plug-in left it.
    const LV2_Atom_Sequence& runBlock (const std::function<void (LV2_Atom_Forge&)>& send = {})
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (send)
            send (forge);
        lv2_atom_forge_pop (&forge, &sequence);

        // The host sets its output's size to the room it gives, before each block.
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = atomChunk;
        out->atom.size = capacity;
        lilv_instance_run (instance, frames);
        return *out;
    }

    // Whether an output event is a patch:Set, and its property and value
    // (either may be missing: null).
    bool isSet (const LV2_Atom_Event& event, const LV2_Atom*& property, const LV2_Atom*& value) const
    {
        property = value = nullptr;
        if (event.body.type != atomObject)
            return false;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);
        if (object->body.otype != patchSet)
            return false;
        lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
        return true;
    }

    void forgeSet (LV2_Atom_Forge& forge, LV2_URID property, float value) const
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

    // A patch:Get of one parameter, or (property 0) of all.
    void forgeGet (LV2_Atom_Forge& forge, LV2_URID property) const
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, patchGet);
        if (property != 0)
        {
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, property);
        }
        lv2_atom_forge_pop (&forge, &frame);
    }

    // The host's save: a snapshot of the plug-in's state.
    LilvState* save()
    {
        return lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    }

    const LV2_Feature* const* hostFeatures() const { return features; }

    LilvWorld* world;
    const LilvPlugin* plugin;
    UridMap& urids;
    LilvInstance* instance = nullptr;
    const uint32_t capacity;

    LV2_URID atomSequence, atomChunk, atomObject, atomUrid, atomFloat, atomInt;
    LV2_URID patchSet, patchGet, patchProperty, patchValue;

private:
    const uint32_t frames;
    int32_t maxBlock = 0, minBlock = 1, sequenceSize = 0;
    LV2_Options_Option options[4] {};
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    std::vector<uint64_t> input, output;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
};
} // namespace velunk::test
