// The patch state: its XML format, loading with repairs, hostile input, module
// settings, the case operations and the patch history.

#include "MessageWait.h"
#include "StateText.h"

#include <frame/StateKeys.h>
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>
#include <frame/SafeXml.h>

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
// Fixture with one fresh VelunkProcessor per test; the helpers read the parameters' ValueTree
// rather than the live graph, so assertions see what was written to the saved state.
struct PatchState : ::testing::Test
{
    VelunkProcessor p;

    juce::ValueTree& state() { return p.parameters.state; }

    // Joins one "sk:sp>dk:dp" item per child of CABLES, separated by spaces and in tree order; a
    // cable from midi port 1 to envA port 0 reads "midi:1>envA:0".
    juce::String cablesText()
    {
        juce::StringArray items;
        for (auto c : state().getChildWithName ("CABLES"))
            items.add (c["sk"].toString() + ":" + c["sp"].toString() + ">" + c["dk"].toString() + ":"
                       + c["dp"].toString());
        return items.joinIntoString (" ");
    }

    // Reads the CABINET "modules" attribute: comma-separated module keys, each optionally followed
    // by "@slot".
    juce::String caseText() { return state().getChildWithName ("CABINET")["modules"].toString(); }

    // Reads the raw value the parameter holds in its own range, not the normalised 0..1 value.
    float plain (const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

    // An ASSERT in a helper returns only from the helper, so a refused id fails the test but later
    // lines still run; the id names the failure.
    void setPlain (const juce::String& id, float v) { ASSERT_TRUE (p.applyParameterValue (id, v)) << id; }

    // Loads a host state block holding the text.
    void loadText (const std::string& text)
    {
        const auto block = velunk::test::stateBlock (text);
        // Goes through setStateInformation, the same path a host uses.
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Loads a state made from the fresh state's XML after an edit of it.
    void loadEdited (const std::function<void (juce::XmlElement&)>& edit)
    {
        // Starts from the processor's current patch XML, so everything the edit does not touch is
        // valid and only the edited part is under test.
        auto xml = p.createPatchXml();
        edit (*xml);
        p.loadStateFromXml (*xml);
    }

    juce::MemoryBlock take()
    {
        juce::MemoryBlock b;
        // Produces the host block whose layout the first test checks.
        p.getStateInformation (b);
        return b;
    }
};

// The eight cables of a fresh patch, in cablesText form; later tests compare against it to show
// that a refused load left the cables as they were.
const char* defaultCables =
    "midi:0>osc1:0 midi:1>envA:0 envA:0>lpgA:4 osc1:0>lpgA:0 lpgA:0>out:0 lpgA:0>revA:0 revA:0>out:2 revA:1>out:3";
} // namespace

TEST_F (PatchState, FreshStateHoldsEveryDefaultInFileOrderInsideTheHostBlock)
{
    auto xml = p.createPatchXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    // Passing -1 as the fallback separates a missing preset attribute from a real 0.
    EXPECT_EQ (xml->getIntAttribute ("preset", -1), 0);

    // A -1 index means "not seen", so a missing CABLES, CABINET or LOOPS also fails the order
    // checks below.
    int params = 0, index = 0, cablesAt = -1, cabinetAt = -1, loopsAt = -1, lastParamAt = -1;
    for (auto* child : xml->getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            ++params;
            lastParamAt = index;
        }
        if (child->hasTagName ("CABLES"))
            cablesAt = index;
        if (child->hasTagName ("CABINET"))
            cabinetAt = index;
        if (child->hasTagName ("LOOPS"))
            loopsAt = index;
        ++index;
    }
    // Adding or removing any parameter changes this count.
    EXPECT_EQ (params, 4149);
    EXPECT_LT (lastParamAt, cablesAt);
    EXPECT_LT (cablesAt, cabinetAt);
    EXPECT_LT (cabinetAt, loopsAt);
    EXPECT_EQ (xml->getChildByName ("LOOPS")->getNumChildElements(), 0);

    EXPECT_EQ (cablesText(), defaultCables);
    auto* cable = xml->getChildByName ("CABLES")->getFirstChildElement();
    // Checks attribute order within a CABLE, not just that the attributes are present.
    EXPECT_EQ (cable->getAttributeName (0), "sk");
    EXPECT_EQ (cable->getAttributeName (3), "dp");

    auto* cabinet = xml->getChildByName ("CABINET");
    EXPECT_EQ (cabinet->getIntAttribute ("size"), 24);
    EXPECT_EQ (cabinet->getStringAttribute ("modules"),
               "midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA");

    // The host block: magic, text length, the text on one line, a zero byte.
    auto block = take();
    // Layout: a 4-byte little-endian magic, a 4-byte little-endian text length, the text, then one
    // zero byte. A 100-byte text gives a 109-byte block, hence length + 9.
    auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length + 9, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 8, (int) length).containsChar ('\n'), false);
}

TEST_F (PatchState, TakeLoadTakeKeepsCablesCaseAndLoops)
{
    p.addCableAndPersist ({ p.indexForKey ("souA"), 3, p.indexForKey ("osc2"), 1 });
    p.placeModuleAt ("loopB", 22);
    p.loopModules[1]->decode ("0:0.5000:1,11025:0.5000:0,");
    setPlain ("osc1.timbre", 7.25f);

    // Compares whole serialised children, so the order of cables and attributes must also survive
    // the round trip.
    auto first = p.createPatchXml();
    VelunkProcessor other;
    other.loadStateFromXml (*first);
    auto second = other.createPatchXml();

    EXPECT_EQ (second->getChildByName ("CABLES")->toString(), first->getChildByName ("CABLES")->toString());
    EXPECT_EQ (second->getChildByName ("CABINET")->toString(), first->getChildByName ("CABINET")->toString());
    EXPECT_EQ (other.loopModules[1]->encode(), "0:0.5000:1,11025:0.5000:0,");
    EXPECT_FLOAT_EQ (other.parameters.getRawParameterValue ("osc1.timbre")->load(), 7.25f);

    // And through the host's binary block.
    auto block = take();
    // A third processor loads through the binary block instead of the XML.
    VelunkProcessor third;
    third.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (third.createPatchXml()->getChildByName ("CABLES")->toString(),
               first->getChildByName ("CABLES")->toString());
}

TEST_F (PatchState, LoadingRepairsWhatIsMissingOrWrong)
{
    struct Row
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        const char* cables;
    };
    // Returns an edit that drops CABLES and, unless inner is null, adds a new CABLES from inner.
    // Null means no element at all; "" means an empty one.
    auto setCables = [] (const char* inner)
    {
        return [inner] (juce::XmlElement& x)
        {
            x.removeChildElement (x.getChildByName ("CABLES"), true);
            if (inner != nullptr)
                x.addChildElement (juce::parseXML (juce::String ("<CABLES>") + inner + "</CABLES>").release());
        };
    };
    // Outcomes per row: a missing CABLES gives the defaults and an empty one gives none. A CABLES
    // whose only cable has an unknown key also falls back to the defaults. A port beyond range
    // drops just that cable. The child's tag is not checked and a missing sp reads as 0. A kind
    // mismatch drops the cable, and a duplicate is kept once.
    const Row rows[] = {
        { "no CABLES", setCables (nullptr), defaultCables },
        { "empty CABLES", setCables (""), "" },
        { "unknown key", setCables ("<CABLE sk=\"zz9\" sp=\"0\" dk=\"osc1\" dp=\"0\"/>"), defaultCables },
        { "one good, one port beyond",
          setCables (
              "<CABLE sk=\"osc1\" sp=\"0\" dk=\"out\" dp=\"0\"/><CABLE sk=\"osc1\" sp=\"0\" dk=\"out\" dp=\"9\"/>"),
          "osc1:0>out:0" },
        { "missing sp reads 0", setCables ("<X sk=\"midi\" dk=\"osc1\" dp=\"0\"/>"), "midi:0>osc1:0" },
        { "kind mismatch and duplicate",
          setCables (
              "<CABLE sk=\"osc1\" sp=\"0\" dk=\"osc2\" dp=\"0\"/><CABLE sk=\"midi\" sp=\"0\" dk=\"osc2\" dp=\"0\"/><CABLE sk=\"midi\" sp=\"0\" dk=\"osc2\" dp=\"0\"/>"),
          "midi:0>osc2:0" },
    };
    for (auto& r : rows)
    {
        // Each row's edit replaces CABLES entirely, so the previous row's cables cannot leak into
        // this one.
        loadEdited (r.edit);
        // cablesText reads the tree, so the graph's surviving cables are written back first.
        p.writeCablesToState();
        EXPECT_EQ (cablesText(), r.cables) << r.name;
    }

    struct PresetRow
    {
        const char* value;
        int expected;
    };
    // -3 clamps up to 0, and both 500 and a number beyond int range clamp to the last program. The
    // missing row expects the value the row before it left, so it cannot tell a default from
    // keeping the current program.
    const PresetRow presets[] = { { "-3", 0 },
                                  { "500", p.getNumPrograms() - 1 },
                                  { "99999999999999", p.getNumPrograms() - 1 },
                                  { nullptr, p.getNumPrograms() - 1 } };
    for (auto& r : presets)
    {
        loadEdited (
            [&] (juce::XmlElement& x)
            {
                if (r.value != nullptr)
                    x.setAttribute ("preset", r.value);
                else
                    x.removeAttribute ("preset");
            });
        EXPECT_EQ (p.getCurrentProgram(), r.expected) << (r.value ? r.value : "none");
    }

    // Missing PARAM -> default; out of range -> clamped; "nan" -> default; unknown keys kept.
    setPlain ("osc1.timbre", 9.0f);
    loadEdited (
        [] (juce::XmlElement& x)
        {
            for (auto* c : x.getChildWithTagNameIterator ("PARAM"))
            {
                const auto id = c->getStringAttribute ("id");
                if (id == "osc1.timbre")
                    c->setAttribute ("id", "gone");
                // 1e9 clamps to the top of the range, 10, while "nan" and "-inf" both fall back to
                // the default 2.5 instead of being clamped.
                if (id == "osc1.sym")
                    c->setAttribute ("value", "1e9");
                if (id == "osc2.timbre")
                    c->setAttribute ("value", "nan");
                if (id == "osc3.timbre")
                    c->setAttribute ("value", "-inf");
            }
            // An unknown root attribute must survive the load, and a removed CABINET gives the
            // default 24-slot case and module list.
            x.setAttribute ("somethingNew", "kept");
            x.removeChildElement (x.getChildByName ("CABINET"), true);
        });
    EXPECT_FLOAT_EQ (plain ("osc1.timbre"), 2.5f);
    EXPECT_FLOAT_EQ (plain ("osc1.sym"), 10.0f);
    EXPECT_FLOAT_EQ (plain ("osc2.timbre"), 2.5f);
    EXPECT_FLOAT_EQ (plain ("osc3.timbre"), 2.5f);
    EXPECT_EQ (state()["somethingNew"].toString(), "kept");
    EXPECT_EQ (p.getCaseSize(), 24);
    EXPECT_EQ (caseText(), "midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA");
}

TEST_F (PatchState, LoopsLoadByKeyAndLaterEntriesWin)
{
    // Filled before the load so that the empty result at the end shows a load clears loops that
    // LOOPS does not name.
    p.loopModules[5]->decode ("10:1.0000:1,");
    loadEdited (
        [] (juce::XmlElement& x)
        {
            auto* loops = x.getChildByName ("LOOPS");
            loops->deleteAllChildElements();
            loops->addChildElement (juce::parseXML ("<LOOP key=\"loopB\" ev=\"1:0.1000:1,\"/>").release());
            // Two entries for loopB: the later one wins. "loopZ" names no module and "LOOPC" is
            // upper case; neither loads anything.
            loops->addChildElement (juce::parseXML ("<LOOP key=\"loopB\" ev=\"2:0.2000:1,3:0.2000:0,\"/>").release());
            loops->addChildElement (juce::parseXML ("<LOOP key=\"loopZ\" ev=\"4:0.4000:1,\"/>").release());
            loops->addChildElement (juce::parseXML ("<LOOP key=\"LOOPC\" ev=\"4:0.4000:1,\"/>").release());
        });
    EXPECT_EQ (p.loopModules[1]->encode(), "2:0.2000:1,3:0.2000:0,");
    EXPECT_EQ (p.loopModules[2]->encode(), "");
    EXPECT_EQ (p.loopModules[5]->encode(), "");
}

TEST_F (PatchState, HostileStatesAreRefusedOrRepairedWithoutHarm)
{

    // Because 3 and 4 divide 24, i mod 24 fixes the osc number, sp and dp together, so the text
    // holds at most 24 distinct cables however large count is. The preset, size and slots sit at
    // or beyond int limits.
    auto manyCables = [] (int count)
    {
        std::string many ("<PARAMS preset=\"2147483648\"><CABLES>");
        for (int i = 0; i < count; ++i)
            many += "<CABLE sk=\"osc" + std::to_string (1 + i % 24) + "\" sp=\"" + std::to_string (i % 3)
                  + "\" dk=\"out\" dp=\"" + std::to_string (i % 4) + "\"/>";
        many += "</CABLES><CABINET size=\"2000000000\" modules=\"osc1@2147483647,seq@-99999999999,kbd@abc\"/></PARAMS>";
        return juce::String (many);
    };

    // Captured so each refused load can be shown to leave the cables untouched.
    const auto before = cablesText();
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<a>";
    // Each must be refused whole: an expanding entity, 50000 nested tags, an unclosed element, two
    // bytes that form no patch, and 100000 cables.
    const juce::String refused[] = {
        "<!DOCTYPE PARAMS [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><PARAMS preset=\"&b;\"/>",
        juce::String (deep),
        "<PARAMS preset=\"1\"><CABLES>",
        "\xc3\x28",
        manyCables (100000), // more elements than any state holds
    };
    for (auto& text : refused)
    {
        loadText (text.toStdString());
        EXPECT_EQ (cablesText(), before);
    }

    // Wrong magic, too short, length 0.
    const uint8_t shortBlock[] = { 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0, 0 };
    p.setStateInformation (shortBlock, sizeof (shortBlock));
    p.setStateInformation (shortBlock, 4);
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (cablesText(), before);

    // Many cables (within what the reader takes), huge numbers: a sane patch comes back quickly.
    loadText (manyCables (16000).toStdString());
    // The cables kept stay within 2048 and at least one survives. The three slot entries all load,
    // and osc1 keeps int max as its slot.
    EXPECT_LE (p.graph.copyCables().size(), 2048u);
    EXPECT_FALSE (p.graph.copyCables().empty());
    const auto placements = p.getPlacements();
    ASSERT_EQ (placements.size(), 3u);
    EXPECT_EQ (placements[0].second, 2147483647);

    // Whatever was loaded, the audio stays finite.
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int b = 0; b < 8; ++b)
    {
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}

// States found by a hostile search: one that hung the parser, slots that
// overflowed the case arithmetic, states of a few megabytes that took seconds
// to load and numbers that overflowed the framework's reader. Each loads or is
// refused, the case and the generator work on what loaded, and the audio
// that follows is finite.
TEST_F (PatchState, HostileFindingsLoadOrAreRefusedAndThePatchPlaysOn)
{

    p.prepareToPlay (48000.0, 256);
    // Returns false at the first non-finite sample of eight 256-sample blocks, each given a
    // note-on at sample 0.
    auto playsFinite = [this]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        for (int b = 0; b < 8; ++b)
        {
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        return false;
        }
        return true;
    };

    // Refused: the state before them stays.
    setPlain ("osc1.timbre", 6.0f);
    // A processing instruction followed by text, and a million escaped ampersands, distinct
    // attributes or child elements; the builders come from StateText.h.
    const std::string refused[] = {
        "<PARAMS><?x?>e</PARAMS>",
        "<PARAMS patchName=\"" + velunk::test::repeated ("&amp;", 1000000) + "\"/>",
        "<PARAMS" + velunk::test::distinctAttributes (1000000) + "/>",
        "<PARAMS>" + velunk::test::repeated ("<a/>", 1000000) + "</PARAMS>",
    };
    for (const auto& text : refused)
    {
        loadText (text);
        // Only the first 40 characters go into the failure message, since the texts run to
        // megabytes.
        EXPECT_EQ (plain ("osc1.timbre"), 6.0f) << text.substr (0, 40);
        EXPECT_EQ (cablesText(), defaultCables) << text.substr (0, 40);
        EXPECT_TRUE (playsFinite()) << text.substr (0, 40);
    }

    // Slots far beyond any case, written as the largest integers and beyond.
    loadText ("<PARAMS><CABINET size=\"24\" modules=\"osc1@9223372036854775807,seq@1e20,"
              "kbd@100000000000000000000,spcA@-9223372036854775808,osc2@2147483647,out\"/></PARAMS>");
    auto placements = p.getPlacements();
    ASSERT_EQ (placements.size(), 6u);
    EXPECT_EQ (placements[0].second, std::numeric_limits<int>::max());
    EXPECT_EQ (placements[1].second, 1); // "1e20" reads as 1
    EXPECT_EQ (placements[2].second, std::numeric_limits<int>::max());
    EXPECT_EQ (placements[3].second, 3); // a negative slot: the first two free slots in a row
    EXPECT_EQ (placements[4].second, std::numeric_limits<int>::max());
    EXPECT_EQ (placements[5].second, 0);
    // Placing and re-patching must still work on the case that loaded.
    p.placeModuleAt ("envA", 5);
    EXPECT_TRUE (p.getPlacedModules().contains ("envA"));
    p.randomizePatch (11, true); // re-patching keeps the case it found
    EXPECT_TRUE (playsFinite());

    // Exponents too long for the framework's reader: read as missing.
    const auto timbreDefault = p.parameters.getParameter ("osc1.timbre")
                                   ->convertFrom0to1 (p.parameters.getParameter ("osc1.timbre")->getDefaultValue());
    // Each over-long exponent reads as missing: timbre and animAmount go to their defaults, and
    // the loop event holding one is dropped, leaving only the event at position 9.
    loadText (
        "<PARAMS animAmount=\"1e9999999999\"><PARAM id=\"osc1.timbre\" value=\"1e9999999999\"/>"
        "<PARAM id=\"osc1.sym\" value=\"2.5e0\"/><LOOPS><LOOP key=\"loopA\" ev=\"0:1e9999999999:1,9:60:1\"/></LOOPS></PARAMS>");
    EXPECT_EQ (plain ("osc1.timbre"), timbreDefault);
    EXPECT_EQ (plain ("osc1.sym"), 2.5f);
    EXPECT_EQ (velunk::readOption (state(), velunk::options::animAmount), velunk::options::animAmount.defaultValue);
    const auto take = p.loopModules[0]->takeSnapshot();
    ASSERT_EQ (take.size(), 1u);
    EXPECT_EQ (take[0].pos, 9);
    EXPECT_TRUE (playsFinite());
}

TEST_F (PatchState, ModuleSettingsBelongToTheirOwnModule)
{
    setPlain ("osc1.timbre", 6.0f);
    // osc1 followed by "0.timbre" would spell osc10.timbre, so this value detects a suffix leaking
    // into another module.
    setPlain ("osc10.timbre", 1.0f);
    auto settings = p.captureModule ("osc1");
    ASSERT_FALSE (settings.empty());
    // Captured keys are suffixes starting with '.', so the same settings can be applied to another
    // module by prefixing its key.
    for (auto& [suffix, value] : settings)
        EXPECT_TRUE (suffix.startsWithChar ('.')) << suffix;

    p.applyModule ("osc2", settings);
    EXPECT_FLOAT_EQ (plain ("osc2.timbre"), 6.0f);

    // A suffix that would name another module's parameter is not applied.
    p.applyModule ("osc1", { { "0.timbre", 8.0f }, { ".timbre", 1e6f }, { ".nothing", 1.0f }, { ".sym", NAN } });
    EXPECT_FLOAT_EQ (plain ("osc10.timbre"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("osc1.timbre"), 10.0f);
    EXPECT_FLOAT_EQ (plain ("osc1.sym"), 5.0f);

    // Resets only osc1; osc10 keeps 1. An unknown module key captures nothing.
    p.resetModule ("osc1");
    EXPECT_FLOAT_EQ (plain ("osc1.timbre"), 2.5f);
    EXPECT_FLOAT_EQ (plain ("osc10.timbre"), 1.0f);
    EXPECT_TRUE (p.captureModule ("zz").empty());
}

TEST_F (PatchState, CaseOperationsWriteAndNotifyInOrder)
{
    juce::StringArray calls;
    p.onPatchChanged = [&] { calls.add ("patch"); };
    p.onCabinetChanged = [&] { calls.add ("case"); };

    // envC is not in the case, so removing it changes nothing and sends no notification.
    p.removeFromCase ("envC");
    EXPECT_TRUE (calls.isEmpty());

    // Notifies "case" then "patch". Both default cables touching envA go with it: 8 - 2 = 6.
    p.removeFromCase ("envA");
    EXPECT_EQ (calls.joinIntoString (","), "case,patch");
    EXPECT_FALSE (caseText().contains ("envA"));
    EXPECT_FALSE (cablesText().contains ("envA"));
    EXPECT_EQ (p.graph.copyCables().size(), 6u);

    calls.clear();
    // No cables change, so only "case" fires; the graph marks envC as placed.
    p.placeModuleAt ("envC", 4);
    EXPECT_EQ (calls.joinIntoString (","), "case");
    EXPECT_TRUE (caseText().contains ("envC@4"));
    EXPECT_EQ (p.graph.placed[(size_t) p.indexForKey ("envC")], 1);

    calls.clear();
    // Together these steps notify "case,case,patch". clearSystem leaves only midi and out, with no
    // cables, empty loops and default parameters, but keeps the 12-slot size.
    p.prepareToPlay (48000.0, 128);
    p.loopModules[0]->decode ("0:0.0000:1,");
    setPlain ("osc1.timbre", 9.0f);
    p.setCaseSize (12);
    p.clearSystem();
    EXPECT_EQ (calls.joinIntoString (","), "case,case,patch");
    EXPECT_EQ (caseText(), "midi,out");
    EXPECT_TRUE (p.graph.copyCables().empty());
    EXPECT_EQ (p.loopModules[0]->encode(), "");
    EXPECT_FLOAT_EQ (plain ("osc1.timbre"), 2.5f);
    EXPECT_EQ (p.getCaseSize(), 12);
}

TEST_F (PatchState, HistoryRecordsChangesAndStepsThroughThem)
{
    const int midi = p.indexForKey ("midi"), osc2 = p.indexForKey ("osc2");
    const velunk::Cable extra { midi, 0, osc2, 0 };

    // A change stores the state before and after it: two entries, with the cursor on the newer
    // one.
    p.performPatchChange ([&] { p.addCableAndPersist (extra); });
    EXPECT_EQ (p.history.entries.size(), 2u);
    EXPECT_EQ (p.history.cursor, 1);

    // Knob turned after the change, then back: the step stores it at the cursor.
    setPlain ("osc1.timbre", 8.0f);
    EXPECT_TRUE (p.stepPatchHistory (-1));
    // Eight cables are the defaults; nine include the extra one.
    EXPECT_EQ (p.graph.copyCables().size(), 8u);
    EXPECT_FLOAT_EQ (plain ("osc1.timbre"), 2.5f);
    EXPECT_FALSE (p.stepPatchHistory (-1));
    EXPECT_TRUE (p.stepPatchHistory (+1));
    EXPECT_EQ (p.graph.copyCables().size(), 9u);
    EXPECT_FLOAT_EQ (plain ("osc1.timbre"), 8.0f);

    // A change made after stepping back drops the forward entries.
    EXPECT_TRUE (p.stepPatchHistory (-1));
    // A change made at cursor 0 drops the forward entry, so neither +1 nor +2 can step.
    p.performPatchChange ([&] { p.removeLastCableAtAndPersist (p.indexForKey ("out"), 3, true); });
    EXPECT_FALSE (p.stepPatchHistory (+1));
    EXPECT_FALSE (p.stepPatchHistory (2));

    // An empty change does nothing; a broken snapshot neither moves nor loads.
    const auto count = p.history.entries.size();
    // An empty function adds no entry.
    p.performPatchChange ({});
    EXPECT_EQ (p.history.entries.size(), count);
    // Entry 0 now holds a packed block that is not a state; the step must fail and leave the
    // cursor where it was.
    p.history.entries[0] = velunk::PatchHistory::pack (juce::MemoryBlock ("junk", 4));
    const auto cursor = p.history.cursor;
    EXPECT_FALSE (p.stepPatchHistory (-1));
    EXPECT_EQ (p.history.cursor, cursor);
}

TEST_F (PatchState, NotificationsRunOnTheMessageThreadAndCoalesce)
{
    int patch = 0, cabinet = 0;
    juce::String order;
    p.onPatchChanged = [&]
    {
        ++patch;
        order << "p";
    };
    p.onCabinetChanged = [&]
    {
        ++cabinet;
        order << "c";
    };

    // Called on the test's own thread, the callback runs within the call even though no cable was
    // removed.
    p.removeLastCableAtAndPersist (p.indexForKey ("osc5"), 0, true); // nothing there: still notifies
    EXPECT_EQ (patch, 1);

    order.clear();
    // From another thread, nothing runs there: the notifications are only posted.
    std::thread other (
        [&]
        {
            p.notifyCabinetChanged();
            p.notifyPatchChanged();
            p.notifyPatchChanged();
        });
    other.join();
    EXPECT_EQ (order, ""); // nothing ran on the other thread

    // Messages run in the order they were posted, so once this one has run,
    // every notification posted before it has had its turn.
    bool drained = false;
    // Posted after the three notifications, so once it runs they have all had their turn.
    // dispatchUntil comes from MessageWait.h.
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    ASSERT_TRUE (velunk::rig::dispatchUntil ([&drained] { return drained; }))
        << "the message loop never ran the posted messages";
    // The two patch notifications merge into one, and patch runs before cabinet even though
    // cabinet was posted first.
    EXPECT_EQ (order, "pc");
}
