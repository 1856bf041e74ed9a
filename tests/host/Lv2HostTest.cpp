// The LV2 plug-in in a host of our own built on lilv, as LV2 hosts run it:
// the atom ports connected, blocks run, and the host's view of every
// parameter kept only from the patch:Set messages the plug-in sends. The
// host's view starts empty (NaN) before each case, so a value counts only if
// a message brought it; it must then agree with the plug-in's own record of
// its values, the state it saves.

#include "LilvRig.h"

// The LV2 headers' iteration macros declare their variables in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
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
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
using velunk::test::LilvRig;
using velunk::test::UridMap;

constexpr double rate = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr size_t processorParameters = 4149;

const char* bundlePath()
{
    return VELUNK_LV2_BUNDLE;
}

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
class Host : public LilvRig
{
public:
    Host (LilvWorld* w, const LilvPlugin* p, UridMap& m, uint32_t outputCapacity)
        : LilvRig (w, p, m, rate, blockSize, outputCapacity)
    {
        midiEvent = urids.map (LV2_MIDI__MidiEvent);

        for (const auto& [name, def] : declared())
        {
            indexOf[urids.map ((std::string (VELUNK_LV2_URI) + ":" + name).c_str())] = names.size();
            names.push_back (name);
            defaults.push_back (def);
        }
        seen.assign (names.size(), NAN);
    }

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
        const auto& out = runBlock (send);
        ++blocks;

        ASSERT_EQ (out.atom.type, atomSequence);
        ASSERT_LE (out.atom.size + sizeof (LV2_Atom), capacity) << "the plug-in wrote past the room it was given";
        int64_t lastFrame = 0;
        LV2_ATOM_SEQUENCE_FOREACH (&out, event)
        {
            EXPECT_GE (event->time.frames, lastFrame) << "events out of time order";
            lastFrame = event->time.frames;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            if (! isSet (*event, property, value))
                continue;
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
        forgeGet (forge, property != nullptr ? urids.map (property) : 0);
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
            &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, hostFeatures());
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

    std::vector<std::string> names;
    std::vector<float> defaults;
    std::vector<float> seen;
    std::vector<size_t> received;
    std::unordered_map<LV2_URID, size_t> indexOf;
    int blocks = 0;

private:
    LV2_URID midiEvent;
};

//==============================================================================
class LilvHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        world = lilv_world_new();
        plugin = velunk::test::findPlugin (world, bundlePath(), VELUNK_LV2_URI);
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
