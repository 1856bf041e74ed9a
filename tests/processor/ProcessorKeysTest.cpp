// Construction of the processor: the module pool, the key map and its
// look-ups, the always-on marks, the default patch and the case defaults.

#include <processor/PluginProcessor.h>
#include <processor/Morpher.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
// The kind table: code, instance count and how instances are marked.
enum class Mark
{
    none,
    number,
    letter,
    // The first instance carries the bare code and later ones are numbered from 2: seq, seq2, …,
    // seq12.
    firstUnmarked
};

struct KindRow
{
    const char* code;
    int count;
    Mark mark;
    const char* inputs; // "name:kind ..." with kind c, a or p
    // Same format as the inputs; an empty string means no ports.
    const char* outputs;
};

// Rows are listed in pool order and the index runs through them in sequence. midi is 0, osc1–osc24
// are 1–24, seq starts at 145, prgA is 337 and out is 385. Thirteen rows of 24, six of 12 and two
// of 1 make 386.
const KindRow kindTable[] = {
    { "midi", 1, Mark::none, "", "pitch:c pulse:p vel:c" },
    { "osc", 24, Mark::number, "pitch:c timbre:c", "final:a sine:a modosc:a" },
    { "env", 24, Mark::letter, "trig1:p trig2:p trig3:p trig4:p", "env1:c env2:c env3:c env4:c" },
    { "lpg", 24, Mark::letter, "in1:a in2:a in3:a in4:a cv1:c cv2:c cv3:c cv4:c", "out1:a out2:a out3:a out4:a" },
    { "dly", 24, Mark::letter, "inA:a inB:a tcvA:c tcvB:c", "outA:a outB:a" },
    { "rev", 24, Mark::letter, "inL:a inR:a", "outL:a outR:a" },
    { "sou", 24, Mark::letter, "rateCv1:c rateCv2:c qrvPulse:p srvPulse1:p srvPulse2:p",
      "white:a pink:a red:a fluct1:c fluct2:c qrv:c srv1:c srv2:c" },
    { "seq", 12, Mark::firstUnmarked, "clkA:p clkB:p", "cvA:c pulseA:p cvB:c pulseB:p" },
    { "kbd", 12, Mark::firstUnmarked, "", "pitch:c pulse:p press:c" },
    { "mix", 24, Mark::letter, "in1:a in2:a in3:a in4:a in5:a in6:a panCv1:c panCv2:c", "outL:a outR:a env:c" },
    { "rtr", 12, Mark::letter, "in1:a in2:a in3:a in4:a xcv1:c xcv2:c xcv3:c xcv4:c ycv1:c ycv2:c ycv3:c ycv4:c",
      "frontL:a frontR:a rearL:a rearR:a" },
    { "loop", 12, Mark::letter, "pitchIn:c gateIn:p clkIn:p", "pitch:c gate:p bar:p" },
    { "tws", 24, Mark::letter, "pitch:c twist:c", "final:a modosc:a" },
    { "shf", 24, Mark::letter, "in:a cv:c", "up:a down:a ring:a" },
    { "flt", 24, Mark::letter, "in1:a in2:a in3:a cv1:c cv2:c cv3:c", "out1:a out2:a out3:a" },
    { "pen", 24, Mark::letter, "clkIn:p ratIn:p", "tick:p divA:p divB:p ratchet:p tock:p" },
    { "mm", 24, Mark::letter, "in1:c mod1:c in2:c mod2:c in3:a mod3:c in4:a mod4:c", "out1:c out2:c out3:a out4:a" },
    { "prg", 24, Mark::letter, "advIn:p", "chg:p" },
    { "rot", 12, Mark::letter, "clk:p", "cv:c pulse:p" },
    { "spc", 12, Mark::letter, "in:a mod:a tiltCv:c", "odd:a even:a all:a" },
    { "out", 1, Mark::none, "in1:a in2:a in3:a in4:a", "" },
};

// Builds an instance's key from its row's mark. For example, osc with n = 9 gives "osc10", env
// with n = 23 gives "envX", and seq with n = 1 gives "seq2".
juce::String expectedKey (const KindRow& row, int n)
{
    switch (row.mark)
    {
        case Mark::none:
            return row.code;
        case Mark::number:
            return juce::String (row.code) + juce::String (n + 1);
        case Mark::letter:
            return juce::String (row.code) + juce::String::charToString ((juce::juce_wchar) ('A' + n));
        case Mark::firstUnmarked:
            return n == 0 ? juce::String (row.code) : juce::String (row.code) + juce::String (n + 1);
    }
    return {};
}

// Splits on spaces and takes the kind from the last character: 'a' is audio, 'p' is pulse and
// anything else is cv. The name is the text before ':', so "trig1:p" becomes ("trig1", pulse).
std::vector<std::pair<juce::String, velunk::Port::Kind>> parsePorts (const char* text)
{
    std::vector<std::pair<juce::String, velunk::Port::Kind>> ports;
    for (const auto& token : juce::StringArray::fromTokens (text, " ", ""))
    {
        if (token.isEmpty())
            continue;
        const auto kindChar = token.getLastCharacter();
        const auto kind = kindChar == 'a' ? velunk::Port::audio
                        : kindChar == 'p' ? velunk::Port::pulse
                                          : velunk::Port::cv;
        ports.emplace_back (token.upToFirstOccurrenceOf (":", false, false), kind);
    }
    return ports;
}

class ProcessorKeys : public ::testing::Test
{
protected:
    // Construction is the expensive part; these tests only read.
    static void SetUpTestSuite() { processor = new VelunkProcessor(); }
    static void TearDownTestSuite()
    {
        delete processor;
        processor = nullptr;
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; it is null outside the suite.
    static VelunkProcessor* processor;
};

VelunkProcessor* ProcessorKeys::processor = nullptr;
} // namespace

TEST_F (ProcessorKeys, PoolFollowsTheKindTableWithItsPorts)
{
    auto& p = *processor;
    // The pool, the key list and the key map must all hold 386 entries, the sum of the kind
    // table's counts.
    ASSERT_EQ (p.graph.modules.size(), 386u);
    ASSERT_EQ (p.keys.size(), 386u);
    EXPECT_EQ (p.keyMap.size(), 386u);

    // The frame's kind table is this one.
    ASSERT_EQ (std::size (velunk::kinds::table), std::size (kindTable));
    for (size_t k = 0; k < std::size (kindTable); ++k)
    {
        EXPECT_STREQ (velunk::kinds::table[k].code, kindTable[k].code);
        EXPECT_EQ (velunk::kinds::table[k].instances, kindTable[k].count) << kindTable[k].code;
    }

    int index = 0;
    for (const auto& row : kindTable)
    {
        const auto inputs = parsePorts (row.inputs);
        const auto outputs = parsePorts (row.outputs);

        for (int n = 0; n < row.count; ++n, ++index)
        {
            const auto key = expectedKey (row, n);
            SCOPED_TRACE (key);
            EXPECT_EQ (p.keyForIndex (index), key);
            EXPECT_EQ (p.indexForKey (key), index);

            const auto& module = *p.graph.modules[(size_t) index];
            // Module ids equal their keys, with two exceptions: the midi module's id is
            // "translator" and the out module's id is "bridge".
            EXPECT_EQ (module.id, key == "midi"  ? juce::String ("translator")
                                  : key == "out" ? juce::String ("bridge")
                                                 : key);

            ASSERT_EQ (module.inputs.size(), inputs.size());
            for (size_t i = 0; i < inputs.size(); ++i)
            {
                EXPECT_EQ (module.inputs[i].name, inputs[i].first);
                EXPECT_EQ (module.inputs[i].kind, inputs[i].second) << module.inputs[i].name;
            }
            ASSERT_EQ (module.outputs.size(), outputs.size());
            for (size_t i = 0; i < outputs.size(); ++i)
            {
                EXPECT_EQ (module.outputs[i].name, outputs[i].first);
                EXPECT_EQ (module.outputs[i].kind, outputs[i].second) << module.outputs[i].name;
            }
        }
    }
    // Confirms the loop walked every row, so no module beyond the table's 386 goes unchecked.
    EXPECT_EQ (index, 386);
}

TEST_F (ProcessorKeys, ModuleListsAndIndexTablesPointIntoThePool)
{
    auto& p = *processor;
    // For each entry in a kind's list, the index table must agree with indexForKey for the key
    // that makeKey builds. The list's pointer must also be the pool module at that index.
    const auto check = [&p] (const auto& modules, const auto& indices, auto makeKey)
    {
        ASSERT_EQ (modules.size(), indices.size());
        for (size_t i = 0; i < modules.size(); ++i)
        {
            const auto key = makeKey ((int) i);
            SCOPED_TRACE (key);
            EXPECT_EQ (indices[i], p.indexForKey (key));
            // Asserted before the value is used as a pool subscript, so a -1 stops the case
            // instead of indexing out of range.
            ASSERT_GE (indices[i], 0);
            EXPECT_EQ (static_cast<velunk::Module*> (modules[i]), p.graph.modules[(size_t) indices[i]].get());
        }
    };
    // Builds a key from the code plus the letter 'A' + n, so n = 0 gives "envA".
    const auto lettered = [] (const char* code) {
        return [code] (int n)
        { return juce::String (code) + juce::String::charToString ((juce::juce_wchar) ('A' + n)); };
    };

    check (p.seqModules, p.seqIndex, VelunkProcessor::seqPrefix);
    check (p.kbdModules, p.kbdIndex, VelunkProcessor::kbdPrefix);
    check (p.mixModules, p.mixIndex, VelunkProcessor::mixPrefix);
    check (p.rtrModules, p.rtrIndex, VelunkProcessor::rtrPrefix);
    check (p.loopModules, p.loopIndex, VelunkProcessor::loopPrefix);
    check (p.twsModules, p.twsIndex, VelunkProcessor::twsPrefix);
    check (p.shfModules, p.shfIndex, VelunkProcessor::shfPrefix);
    check (p.oscModules, p.oscIndex, [] (int n) { return "osc" + juce::String (n + 1); });
    check (p.envModules, p.envIndex, lettered ("env"));
    check (p.lpgModules, p.lpgIndex, lettered ("lpg"));
    check (p.fltModules, p.fltIndex, VelunkProcessor::fltPrefix);
    check (p.dlyModules, p.dlyIndex, VelunkProcessor::dlyPrefix);
    check (p.revModules, p.revIndex, VelunkProcessor::revPrefix);
    check (p.souModules, p.souIndex, VelunkProcessor::souPrefix);
    check (p.rotModules, p.rotIndex, VelunkProcessor::rotPrefix);
    check (p.spcModules, p.spcIndex, VelunkProcessor::spcPrefix);
    check (p.penModules, p.penIndex, VelunkProcessor::penPrefix);
    check (p.mmModules, p.mmIndex, lettered ("mm"));
    check (p.prgModules, p.prgIndex, lettered ("prg"));

    // The translator and the bridge sit at the two ends of the pool, at indices 0 and 385.
    EXPECT_EQ (p.midiIndex, 0);
    EXPECT_EQ (p.outIndex, 385);
    EXPECT_EQ (static_cast<velunk::Module*> (p.translator), p.graph.modules[0].get());
    EXPECT_EQ (static_cast<velunk::Module*> (p.bridge), p.graph.modules[385].get());
}

TEST_F (ProcessorKeys, LookupsAnswerTheExamplesAndRefuseTheRest)
{
    auto& p = *processor;

    // Indices 386 and -1 lie outside the pool and give an empty key.
    const std::pair<int, const char*> byIndex[] = {
        { 0, "midi" },   { 385, "out" },   { 145, "seq" }, { 146, "seq2" }, { 24, "osc24" },
        { 337, "prgA" }, { 216, "loopL" }, { 1, "osc1" },  { 386, "" },     { -1, "" },
    };
    for (const auto& [index, key] : byIndex)
        EXPECT_EQ (p.keyForIndex (index), juce::String (key)) << index;

    // "seq1" is refused because the first sequencer is plain "seq". Look-up is case-sensitive,
    // "osc25" is past the 24 oscillators, and "translator" is a module id, not a key.
    const std::pair<const char*, int> byKey[] = {
        { "osc1", 1 },  { "loopL", 216 }, { "seq", 145 }, { "kbd12", 168 }, { "out", 385 },
        { "seq1", -1 }, { "OSC1", -1 },   { "", -1 },     { "osc25", -1 },  { "translator", -1 },
    };
    for (const auto& [key, index] : byKey)
        EXPECT_EQ (p.indexForKey (key), index) << key;

    // The owner is the longest key that is a proper prefix, so "osc10.coarse" belongs to osc10
    // rather than osc1. A bare key such as "osc1" has no owner.
    const std::pair<const char*, const char*> owners[] = {
        { "osc10.coarse", "osc10" },
        { "osc1.coarse", "osc1" },
        { "seq2A.s3", "seq2" },
        { "seqA.rate", "seq" },
        { "out.lev1", "out" },
        { "kbd12.glide", "kbd12" },
        { "osc1", "" },
        { "zz.level", "" },
        { "", "" },
        { "Osc1.coarse", "" },
    };
    for (const auto& [id, owner] : owners)
        EXPECT_EQ (p.ownerKeyForParam (id), juce::String (owner)) << id;

    EXPECT_EQ (VelunkProcessor::seqPrefix (0), "seq");
    EXPECT_EQ (VelunkProcessor::seqPrefix (1), "seq2");
    EXPECT_EQ (VelunkProcessor::kbdPrefix (11), "kbd12");
    // Index 23 maps to the letter 'A' + 23, which is 'X'.
    EXPECT_EQ (VelunkProcessor::shfPrefix (23), "shfX");
    EXPECT_EQ (VelunkProcessor::loopPrefix (11), "loopL");
    EXPECT_EQ (VelunkProcessor::spcPrefix (0), "spcA");
}

TEST_F (ProcessorKeys, EveryParameterHasItsLongestProperKeyAsOwner)
{
    auto& p = *processor;
    const auto& params = p.getParameters();
    ASSERT_FALSE (params.isEmpty());

    for (auto* param : params)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param);
        ASSERT_NE (withId, nullptr);
        const auto id = withId->paramID;
        const auto owner = p.ownerKeyForParam (id);
        SCOPED_TRACE (id);

        ASSERT_TRUE (owner.isNotEmpty());
        EXPECT_GE (p.indexForKey (owner), 0);
        EXPECT_TRUE (id.startsWith (owner));
        EXPECT_LT (owner.length(), id.length());

        for (const auto& key : p.keys)
        {
            // Any key strictly longer than the owner that is still a proper prefix of the id would
            // mean the owner search stopped too early.
            const bool longerProperPrefix = key.length() > owner.length() && key.length() < id.length()
                                         && id.startsWith (key);
            EXPECT_FALSE (longerProperPrefix) << "longer key " << key;
        }
    }
}

TEST_F (ProcessorKeys, AlwaysOnCablesAndCaseMakeFortyOneActiveModules)
{
    auto& p = *processor;
    std::set<juce::String> active;
    {
        const juce::SpinLock::ScopedLockType live (p.graph.liveLock);
        ASSERT_EQ (p.graph.active.size(), 386u);
        for (size_t i = 0; i < p.graph.active.size(); ++i)
            if (p.graph.active[i] != 0)
                active.insert (p.keyForIndex ((int) i));
    }
    // Forty-one modules are flagged active after construction. The sets below check a sample of
    // present and absent keys, not the full list.
    EXPECT_EQ (active.size(), 41u);

    for (const char* key : { "midi", "out", "prgA", "prgX", "osc1", "envA", "lpgA", "revA", "osc3", "lpgB", "spcA",
                             "dlyA", "souA", "seq", "kbd", "rotA" })
        EXPECT_EQ (active.count (key), 1u) << key;
    for (const char* key : { "osc4", "envC", "revB", "seq2", "mixA", "loopA", "spcB" })
        EXPECT_EQ (active.count (key), 0u) << key;

    ASSERT_EQ (p.graph.alwaysOn.size(), 386u);
    int alwaysOn = 0;
    for (auto flag : p.graph.alwaysOn)
        alwaysOn += flag != 0 ? 1 : 0;
    // alwaysOn is a separate per-module flag list, and 26 of its 386 entries are set.
    EXPECT_EQ (alwaysOn, 26);
}

TEST_F (ProcessorKeys, StateHoldsTheDefaultCablesAndCase)
{
    auto& p = *processor;
    const auto& state = p.parameters.state;
    EXPECT_EQ (state.getType().toString(), "PARAMS");

    // The parameter children come first, then the cables, then the case.
    const int numChildren = state.getNumChildren();
    ASSERT_GE (numChildren, 2);
    EXPECT_EQ (state.getChild (numChildren - 2).getType().toString(), "CABLES");
    EXPECT_EQ (state.getChild (numChildren - 1).getType().toString(), "CABINET");
    for (int i = 0; i < numChildren - 2; ++i)
        ASSERT_EQ (state.getChild (i).getType().toString(), "PARAM");

    struct Expected
    {
        const char* sk;
        int sp;
        const char* dk;
        int dp;
    };
    // Each cable is (source key, output index, destination key, input index). { "envA", 0, "lpgA",
    // 4 } joins env1 to cv1, and { "revA", 1, "out", 3 } joins outR to in4.
    const Expected cables[] = {
        { "midi", 0, "osc1", 0 }, { "midi", 1, "envA", 0 }, { "envA", 0, "lpgA", 4 }, { "osc1", 0, "lpgA", 0 },
        { "lpgA", 0, "out", 0 },  { "lpgA", 0, "revA", 0 }, { "revA", 0, "out", 2 },  { "revA", 1, "out", 3 },
    };
    const auto cablesTree = state.getChildWithName ("CABLES");
    ASSERT_EQ (cablesTree.getNumChildren(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const auto c = cablesTree.getChild (i);
        EXPECT_EQ (c.getType().toString(), "CABLE");
        EXPECT_EQ (c["sk"].toString(), cables[i].sk) << i;
        EXPECT_EQ ((int) c["sp"], cables[i].sp) << i;
        EXPECT_EQ (c["dk"].toString(), cables[i].dk) << i;
        EXPECT_EQ ((int) c["dp"], cables[i].dp) << i;
        // The property order is fixed: sk is first and dp is fourth.
        EXPECT_EQ (c.getPropertyName (0).toString(), "sk");
        EXPECT_EQ (c.getPropertyName (3).toString(), "dp");
    }

    // The graph holds the same eight cables in the same order.
    {
        const juce::SpinLock::ScopedLockType live (p.graph.liveLock);
        ASSERT_EQ (p.graph.cables.size(), 8u);
        for (size_t i = 0; i < 8; ++i)
        {
            const auto& c = p.graph.cables[i];
            // The graph stores pool indices, so the keys are converted with indexForKey before
            // comparing.
            EXPECT_EQ (c, (velunk::Cable { p.indexForKey (cables[i].sk), cables[i].sp, p.indexForKey (cables[i].dk),
                                           cables[i].dp }))
                << i;
        }
    }

    const auto cabinet = state.getChildWithName ("CABINET");
    EXPECT_EQ (cabinet.getPropertyName (0).toString(), "size");
    // The case's modules are listed as a comma-separated string of keys.
    EXPECT_EQ ((int) cabinet["size"], 24);
    EXPECT_EQ (cabinet["modules"].toString(),
               "midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA");

    EXPECT_FALSE (state.hasProperty ("opened"));
}

TEST_F (ProcessorKeys, MorpherTicksAtThirtyHertzAndNoAnimatorYet)
{
    auto& p = *processor;
    ASSERT_NE (p.morpher, nullptr);
    EXPECT_TRUE (p.morpher->isTimerRunning());
    // The interval is 1000 / 30 in integer milliseconds, which is 33.
    EXPECT_EQ (p.morpher->getTimerInterval(), 1000 / 30);
    EXPECT_EQ (p.morpher->processor, &p);
    EXPECT_EQ (p.animator, nullptr);

    EXPECT_EQ (p.getName(), "QORV Z-90");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    // A processor that has never been prepared reports a block size and sample rate of zero.
    EXPECT_EQ (p.preparedBlockSize.load(), 0);
    EXPECT_EQ (p.preparedSampleRate.load(), 0.0);
}
