// The LV2 plug-in in a host of our own built on lilv, as LV2 hosts run it:
// the atom ports connected, blocks run, and the host's view of every
// parameter kept only from the patch:Set messages the plug-in sends. The
// host's view starts empty (NaN) before each case, so a value counts only if
// a message brought it; it must then agree with the plug-in's own record of
// its values, the state it saves.

#include <lilv/lilv.h>

// The LV2 headers' iteration macros declare their variables in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr size_t processorParameters = 4149;

const char* bundlePath()
{
    return VELUNK_LV2_BUNDLE;
}

//==============================================================================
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

//==============================================================================
// The framework's text form of a memory block: "<size>." and six bits a
// character, low bits first.
std::string decodeFrameworkBase64 (const std::string& text)
{
    static const std::string table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == std::string::npos)
        return {};
    const auto size = (size_t) std::strtoull (text.substr (0, dot).c_str(), nullptr, 10);
    std::string bytes (size, '\0');
    for (size_t i = dot + 1, bit = 0; i < text.size(); ++i, bit += 6)
    {
        const auto v = table.find (text[i]);
        if (v == std::string::npos)
            return {};
        for (size_t b = 0; b < 6; ++b)
            if (((v >> b) & 1) != 0 && (bit + b) / 8 < size)
                bytes[(bit + b) / 8] = (char) (bytes[(bit + b) / 8] | (1 << ((bit + b) % 8)));
    }
    return bytes;
}

// A parameter's name in the bundle: its ID with what a Turtle name may not
// hold written as '_'.
std::string turtleName (std::string id)
{
    for (size_t i = 0; i < id.size(); ++i)
    {
        const auto c = id[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (! (letter || (i > 0 && (c == '-' || (c >= '0' && c <= '9')))))
            id[i] = '_';
    }
    return id;
}

// Every <PARAM id=".." value=".."/> of the patch state's XML text, by name.
std::map<std::string, double> parameterValuesOf (const std::string& xml)
{
    std::map<std::string, double> values;
    const auto attribute = [] (const std::string& element, const char* name) -> std::string
    {
        const auto key = std::string (" ") + name + "=\"";
        const auto at = element.find (key);
        if (at == std::string::npos)
            return {};
        const auto from = at + key.size();
        return element.substr (from, element.find ('"', from) - from);
    };

    for (size_t at = xml.find ("<PARAM "); at != std::string::npos; at = xml.find ("<PARAM ", at + 1))
    {
        const auto element = xml.substr (at, xml.find ('>', at) - at);
        const auto value = attribute (element, "value");
        if (! value.empty())
            values[turtleName (attribute (element, "id"))] = std::strtod (value.c_str(), nullptr);
    }
    return values;
}

bool near (double a, double b)
{
    return std::abs (a - b) <= 1.0e-4 * std::max (1.0, std::abs (b));
}

//==============================================================================
// One instance of the plug-in, and the host's view of its parameters.
class Host
{
public:
    Host (LilvWorld* w, const LilvPlugin* p, UridMap& m, uint32_t outputCapacity)
        : world (w),
          plugin (p),
          urids (m),
          capacity (outputCapacity)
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
        midiEvent = urids.map (LV2_MIDI__MidiEvent);

        for (const auto& [name, def] : declared())
        {
            indexOf[urids.map ((std::string (VELUNK_LV2_URI) + ":" + name).c_str())] = names.size();
            names.push_back (name);
            defaults.push_back (def);
        }
        seen.assign (names.size(), NAN);

        maxBlock = (int32_t) blockSize;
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
        audio.assign (lilv_plugin_get_num_ports (plugin), std::vector<float> (blockSize, 0.0f));
        controls.assign (lilv_plugin_get_num_ports (plugin), 0.0f);

        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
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

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool ok() const { return instance != nullptr; }

    // The parameters the bundle declares, in the plug-in's order (that of its
    // patch:writable list), with their defaults.
    std::vector<std::pair<std::string, float>> declared() const
    {
        std::ifstream file (std::string (bundlePath()) + "/dsp.ttl");
        const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        const auto from = text.find ("\tpatch:writable");
        const auto to = text.find (" ;", from);
        std::vector<std::pair<std::string, float>> result;
        if (from == std::string::npos || to == std::string::npos)
            return result;

        auto* defaultNode = lilv_new_uri (world, LV2_CORE__default);
        for (auto at = text.find ("plug:", from); at < to; at = text.find ("plug:", at + 1))
        {
            const auto begin = at + 5;
            const auto end = text.find_first_of (" ,;\n", begin);
            const auto name = text.substr (begin, end - begin);
            auto* node = lilv_new_uri (world, (std::string (VELUNK_LV2_URI) + ":" + name).c_str());
            auto* def = lilv_world_get (world, node, defaultNode, nullptr);
            result.emplace_back (name, def != nullptr ? lilv_node_as_float (def) : NAN);
            lilv_node_free (def);
            lilv_node_free (node);
        }
        lilv_node_free (defaultNode);
        return result;
    }

    // One block; `send` writes the events of the block's input.
    void run (const std::function<void (LV2_Atom_Forge&)>& send = {})
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * 8);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (send)
            send (forge);
        lv2_atom_forge_pop (&forge, &sequence);

        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = atomChunk;
        out->atom.size = capacity;

        lilv_instance_run (instance, blockSize);
        ++blocks;

        ASSERT_EQ (out->atom.type, atomSequence);
        ASSERT_LE (out->atom.size + sizeof (LV2_Atom), capacity) << "the plug-in wrote past the room it was given";
        int64_t lastFrame = 0;
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            EXPECT_GE (event->time.frames, lastFrame) << "events out of time order";
            lastFrame = event->time.frames;
            if (event->body.type != atomObject)
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != patchSet)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
            ASSERT_NE (property, nullptr);
            ASSERT_NE (value, nullptr);
            ASSERT_EQ (property->type, atomUrid);
            ASSERT_EQ (value->type, atomFloat);
            const auto it = indexOf.find (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            ASSERT_NE (it, indexOf.end()) << "a patch:Set of an undeclared parameter: "
                                          << urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            seen[it->second] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            received.push_back (it->second);
        }
    }

    // Runs blocks until the host has a value for every parameter, or a
    // generous count of blocks has gone by.
    bool runUntilEveryValueIsKnown (int maxBlocks = 2000)
    {
        for (int b = 0; b < maxBlocks && unknown() > 0; ++b)
        {
            run();
            if (::testing::Test::HasFatalFailure())
                return false;
        }
        return unknown() == 0;
    }

    size_t unknown() const
    {
        return (size_t) std::count_if (seen.begin(), seen.end(), [] (float v) { return std::isnan (v); });
    }

    void forget()
    {
        seen.assign (names.size(), NAN);
        received.clear();
    }

    void sendGet (LV2_Atom_Forge& forge, const char* property = nullptr)
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &frame, 0, patchGet);
        if (property != nullptr)
        {
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, urids.map (property));
        }
        lv2_atom_forge_pop (&forge, &frame);
    }

    void sendMidi (LV2_Atom_Forge& forge, std::vector<uint8_t> bytes)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_atom (&forge, (uint32_t) bytes.size(), midiEvent);
        lv2_atom_forge_write (&forge, bytes.data(), (uint32_t) bytes.size());
    }

    // The plug-in's own record of its parameters: the state it saves.
    std::map<std::string, double> savedValues()
    {
        const auto* iface = static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (iface == nullptr)
            return {};
        std::string text;
        iface->save (
            lilv_instance_get_handle (instance),
            [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
            {
                auto& t = *static_cast<std::string*> (h);
                t.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
                return LV2_STATE_SUCCESS;
            },
            &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        const auto block = decodeFrameworkBase64 (text);
        return block.size() > 8 ? parameterValuesOf (block.substr (8)) : std::map<std::string, double> {};
    }

    // Where the host's view disagrees with the plug-in's saved state, by name.
    std::vector<std::string> disagreements()
    {
        const auto saved = savedValues();
        std::vector<std::string> wrong;
        if (saved.size() != names.size())
            wrong.push_back ("the saved state holds " + std::to_string (saved.size()) + " parameters");
        for (size_t i = 0; i < names.size(); ++i)
        {
            const auto it = saved.find (names[i]);
            if (it == saved.end() || std::isnan (seen[i]) || ! near (seen[i], it->second))
                wrong.push_back (names[i] + ": host " + std::to_string (seen[i]) + ", plug-in "
                                 + (it == saved.end() ? std::string ("none") : std::to_string (it->second)));
        }
        return wrong;
    }

    size_t differingFromDefaults() const
    {
        size_t n = 0;
        for (size_t i = 0; i < names.size(); ++i)
            n += (! std::isnan (seen[i]) && ! near (seen[i], defaults[i])) ? 1 : 0;
        return n;
    }

    float value (const std::string& name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return seen[i];
        return NAN;
    }

    LilvWorld* world;
    const LilvPlugin* plugin;
    UridMap& urids;
    LilvInstance* instance = nullptr;
    uint32_t capacity;

    std::vector<std::string> names;
    std::vector<float> defaults;
    std::vector<float> seen;
    std::vector<size_t> received;
    std::unordered_map<LV2_URID, size_t> indexOf;
    int blocks = 0;

private:
    LV2_URID atomSequence, atomChunk, atomObject, atomUrid, atomFloat, atomInt;
    LV2_URID patchSet, patchGet, patchProperty, patchValue, midiEvent;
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

//==============================================================================
class LilvHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        world = lilv_world_new();
        const auto uri = std::string ("file://") + bundlePath() + "/";
        auto* bundle = lilv_new_uri (world, uri.c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* pluginUri = lilv_new_uri (world, VELUNK_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        lilv_node_free (pluginUri);
        // lilv reads a plug-in's description on the first question about it.
        if (plugin != nullptr)
            lilv_plugin_get_num_ports (plugin);
    }

    static void TearDownTestSuite()
    {
        lilv_world_free (world);
        world = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE (plugin, nullptr) << "lilv finds no " << VELUNK_LV2_URI << " in " << bundlePath();
    }

    // The room the bundle asks its host to give its atom output.
    static uint32_t minimumOutputSize()
    {
        auto* minimumSize = lilv_new_uri (world, LV2_RESIZE_PORT__minimumSize);
        auto* symbol = lilv_new_string (world, "out");
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        auto* size = port != nullptr ? lilv_port_get (plugin, port, minimumSize) : nullptr;
        const auto bytes = size != nullptr ? (uint32_t) lilv_node_as_int (size) : 0u;
        lilv_node_free (size);
        lilv_node_free (symbol);
        lilv_node_free (minimumSize);
        return bytes;
    }

    // Applies a preset through lilv, as a host's preset menu does.
    static void applyPreset (Host& host, const std::string& label, UridMap& urids)
    {
        auto* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        auto* labelNode = lilv_new_uri (world, LILV_NS_RDFS "label");
        auto* presets = lilv_plugin_get_related (plugin, presetClass);
        LilvState* state = nullptr;
        LILV_FOREACH (nodes, i, presets)
        {
            const auto* preset = lilv_nodes_get (presets, i);
            lilv_world_load_resource (world, preset);
            auto* name = lilv_world_get (world, preset, labelNode, nullptr);
            if (name != nullptr && label == lilv_node_as_string (name))
                state = lilv_state_new_from_world (world, &urids.mapFeature, preset);
            lilv_node_free (name);
        }
        lilv_nodes_free (presets);
        lilv_node_free (labelNode);
        lilv_node_free (presetClass);
        ASSERT_NE (state, nullptr) << "no preset \"" << label << "\"";
        lilv_state_restore (state, host.instance, nullptr, nullptr, 0, nullptr);
        lilv_state_free (state);
    }

    static LilvWorld* world;
    static const LilvPlugin* plugin;
    UridMap urids;
};

LilvWorld* LilvHost::world = nullptr;
const LilvPlugin* LilvHost::plugin = nullptr;

//==============================================================================
// A release by the LV2 rules (hosts may hide others): the project's last two
// version numbers, both even, the minor not 0; and an author a host can show.
TEST_F (LilvHost, IsAReleaseWithItsAuthor)
{
    const auto number = [] (const char* predicate)
    {
        auto* p = lilv_new_uri (world, predicate);
        auto* n = lilv_world_get (world, lilv_plugin_get_uri (plugin), p, nullptr);
        const int value = n != nullptr && lilv_node_is_int (n) ? lilv_node_as_int (n) : -1;
        lilv_node_free (n);
        lilv_node_free (p);
        return value;
    };
    const auto minor = number (LV2_CORE__minorVersion);
    const auto micro = number (LV2_CORE__microVersion);
    EXPECT_GT (minor, 0);
    EXPECT_EQ (minor % 2, 0);
    EXPECT_EQ (micro % 2, 0);
    const std::string version (VELUNK_VERSION);
    EXPECT_EQ (version.substr (version.find ('.') + 1), std::to_string (minor) + "." + std::to_string (micro));

    const auto text = [] (LilvNode* n)
    {
        std::string s = n != nullptr ? lilv_node_as_string (n) : "";
        lilv_node_free (n);
        return s;
    };
    EXPECT_EQ (text (lilv_plugin_get_author_name (plugin)), "VELUNK");
    const auto email = text (lilv_plugin_get_author_email (plugin));
    EXPECT_EQ (email.rfind ("mailto:", 0), 0u) << "the author's e-mail reads as " << email;
    EXPECT_EQ (email.find ("file:"), std::string::npos);
}

TEST_F (LilvHost, LearnsEveryValueAfterInstantiationAndOnAsking)
{
    // Room for a hundred messages a block, far short of one for every
    // parameter: what does not fit comes in the blocks after, in order.
    Host host (world, plugin, urids, 100 * 72 + 64);
    ASSERT_TRUE (host.ok());
    ASSERT_EQ (host.names.size(), processorParameters);

    ASSERT_TRUE (host.runUntilEveryValueIsKnown()) << host.unknown() << " values never came";
    EXPECT_GE (host.blocks, (int) (processorParameters / 100)) << "more messages came in a block than fit";
    for (size_t i = 1; i < host.received.size(); ++i)
        ASSERT_LT (host.received[i - 1], host.received[i]) << "values out of parameter order at message " << i;
    EXPECT_EQ (host.received.size(), processorParameters) << "a value sent more than once";

    // A fresh instance holds the declared defaults, and says so.
    for (size_t i = 0; i < host.names.size(); ++i)
        ASSERT_TRUE (near (host.seen[i], host.defaults[i]))
            << host.names[i] << ": host learnt " << host.seen[i] << ", the bundle declares " << host.defaults[i];
    EXPECT_EQ (host.value ("osc1_coarse"), 261.63f) << "not the value as the plug-in holds it";
    const auto wrong = host.disagreements();
    EXPECT_TRUE (wrong.empty()) << wrong.size() << " disagree, e.g. " << wrong.front();

    // Nothing more is sent unasked; a patch:Get for all brings them all again,
    // and one for a single parameter brings that one alone.
    host.forget();
    for (int b = 0; b < 8; ++b)
        host.run();
    EXPECT_TRUE (host.received.empty());

    host.run ([&] (LV2_Atom_Forge& forge) { host.sendGet (forge); });
    ASSERT_TRUE (host.runUntilEveryValueIsKnown());
    EXPECT_EQ (host.received.size(), processorParameters);

    host.forget();
    const auto one = std::string (VELUNK_LV2_URI) + ":osc1_fine";
    host.run ([&] (LV2_Atom_Forge& forge) { host.sendGet (forge, one.c_str()); });
    host.run();
    ASSERT_EQ (host.received.size(), 1u);
    EXPECT_EQ (host.names[host.received[0]], "osc1_fine");
    EXPECT_EQ (host.value ("osc1_fine"), 0.0f);
}

TEST_F (LilvHost, LearnsEveryValueAfterAPresetAStateRestoreAndAProgramChange)
{
    const auto room = minimumOutputSize();
    ASSERT_GE (room, processorParameters * 72) << "the bundle asks for too little room for its messages";

    Host host (world, plugin, urids, room);
    ASSERT_TRUE (host.ok());
    ASSERT_TRUE (host.runUntilEveryValueIsKnown());

    // A preset: every value, as the plug-in now holds it.
    host.forget();
    applyPreset (host, "Melodic / Mass Driver", urids);
    ASSERT_TRUE (host.runUntilEveryValueIsKnown()) << host.unknown() << " values never came after the preset";
    auto wrong = host.disagreements();
    EXPECT_TRUE (wrong.empty()) << wrong.size() << " disagree after the preset, e.g. " << wrong.front();
    EXPECT_GE (host.differingFromDefaults(), 5u) << "the preset changed too little to tell";
    std::map<std::string, float> presetValues;
    for (size_t i = 0; i < host.names.size(); ++i)
        presetValues[host.names[i]] = host.seen[i];

    // A state restore into a fresh instance: every value of the saved state.
    auto* saved = lilv_state_new_from_instance (plugin, host.instance, &urids.mapFeature, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                nullptr);
    ASSERT_NE (saved, nullptr);
    Host other (world, plugin, urids, room);
    ASSERT_TRUE (other.ok());
    ASSERT_TRUE (other.runUntilEveryValueIsKnown());
    other.forget();
    lilv_state_restore (saved, other.instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (saved);
    ASSERT_TRUE (other.runUntilEveryValueIsKnown()) << other.unknown() << " values never came after the restore";
    for (size_t i = 0; i < other.names.size(); ++i)
        ASSERT_TRUE (near (other.seen[i], presetValues[other.names[i]]))
            << other.names[i] << " after the restore: " << other.seen[i] << ", saved " << presetValues[other.names[i]];
    wrong = other.disagreements();
    EXPECT_TRUE (wrong.empty()) << wrong.size() << " disagree after the restore, e.g. " << wrong.front();

    // A program change through MIDI: the plug-in moves its own knobs to
    // another patch (on its own timer); the host must follow every one of them.
    host.received.clear();
    host.run ([&] (LV2_Atom_Forge& forge) { host.sendMidi (forge, { 0xc0, 3 }); });
    // The plug-in moves its knobs on its own timer, gliding over the morph
    // time: the host's view must come to agree with the plug-in's whole state,
    // with the changes in it, at some point of the glide or after it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (180);
    size_t changed = 0;
    bool agreed = false;
    while (! agreed && std::chrono::steady_clock::now() < deadline)
    {
        host.run();
        ASSERT_FALSE (HasFatalFailure());
        changed = 0;
        for (size_t i = 0; i < host.names.size(); ++i)
            changed += near (host.seen[i], presetValues[host.names[i]]) ? 0 : 1;
        agreed = changed > 20 && host.blocks % 16 == 0 && host.disagreements().empty();
        std::this_thread::yield();
    }
    wrong = host.disagreements();
    EXPECT_TRUE (agreed) << changed << " values changed; " << wrong.size()
                         << " disagree after the program change, e.g. "
                         << (wrong.empty() ? std::string() : wrong.front());
}
} // namespace
