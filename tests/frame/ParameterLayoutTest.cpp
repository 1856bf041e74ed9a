/*
 * Builds the full parameter tree through ParameterHost and checks it against the layout tables:
 * the count and order of IDs, the per-kind tails, how module keys are built and matched, display
 * names, parameter classes, ranges, defaults, skews, clamping, and trees that live side by side.
 * The fixture builds one host for the whole suite, and the helpers read from it. Tests that change
 * values build their own host, so the shared tree stays at its defaults for the tests that read
 * defaults from it.
 */
#include "ParameterHost.h"

#include <frame/ParameterLayout.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
class ParameterLayout : public ::testing::Test
{
protected:
    // One host is built before the suite's first test and is shared by every test in it, so those
    // tests must only read it.
    static void SetUpTestSuite() { host = new velunk::test::ParameterHost(); }
    static void TearDownTestSuite()
    {
        // Nulling the pointer after deleting it leaves no dangling host behind once the suite has
        // ended.
        delete host;
        host = nullptr;
    }

    // The tree's getParameter returns null for an ID it does not hold, which the
    // IDs-outside-the-set test relies on.
    static juce::RangedAudioParameter* param (const char* id) { return host->params.getParameter (id); }

    static juce::String idAt (int index)
    {
        // A parameter that is not a RangedAudioParameter casts to null and gives an empty ID,
        // which never equals an expected one.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (host->getParameters()[index]);
        return p != nullptr ? p->getParameterID() : juce::String();
    }

    // getDefaultValue is normalised to 0..1, so it is mapped back through the range, skew
    // included, to compare it with plain table values.
    static float plainDefault (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); }

    static velunk::test::ParameterHost* host;
};

velunk::test::ParameterHost* ParameterLayout::host = nullptr;

// Checks that the host's parameter list and velunk::parameterIds agree position by position, with
// no ID repeated.
TEST_F (ParameterLayout, HoldsEveryParameterOnceInTheFixedOrder)
{
    const auto& params = host->getParameters();
    // ASSERT rather than EXPECT, so that a wrong count stops the test before the loop indexes past
    // either list.
    ASSERT_EQ (params.size(), 4149);

    const auto& ids = velunk::parameterIds();
    ASSERT_EQ (ids.size(), 4149);

    std::set<juce::String> seen;
    for (int i = 0; i < params.size(); ++i)
    {
        // Each position must hold the listed ID, report that same index, and add a new entry to
        // the set; insert's second member is false for a repeat.
        EXPECT_EQ (idAt (i), ids[i]) << "index " << i;
        EXPECT_EQ (params[i]->getParameterIndex(), i);
        EXPECT_TRUE (seen.insert (ids[i]).second) << "duplicate " << ids[i];
    }

    // The kinds follow the layout order, not the pool order.
    const std::pair<int, const char*> known[] = {
        { 0, "osc1.coarse" },       { 10, "osc2.coarse" },   { 239, "osc24.modindex" }, { 240, "envA1.attack" },
        { 243, "envA2.attack" },    { 528, "lpgA1.level" },  { 720, "dlyA.timeA" },     { 1032, "penA.rate" },
        { 1248, "mmA1.type" },      { 1536, "prgA.rate" },   { 1656, "revA.pre" },      { 1824, "kbd.transpose" },
        { 1826, "kbd2.transpose" }, { 1848, "mixA1.level" }, { 1849, "mixA1.pan" },     { 1850, "mixA2.level" },
        { 1860, "mixA.gain" },      { 1861, "mixA.master" }, { 1862, "mixB1.level" },   { 2184, "twsA.coarse" },
        { 2376, "shfA.shift" },     { 2424, "loopA.bars" },  { 2496, "rtrA1.level" },   { 2736, "fltA1.freq" },
        { 3024, "rotA.rate" },      { 3031, "rotA.s1" },     { 3252, "spcA.b1" },       { 3268, "spcA.q" },
        { 3492, "souA.rate1" },     { 3588, "seqA.rate" },   { 3610, "seqA.s16" },      { 3611, "seqB.rate" },
        { 3634, "seq2A.rate" },     { 4139, "seq12B.s16" },  { 4140, "out.lev1" },      { 4141, "out.pan1" },
        { 4142, "out.lev2" },       { 4147, "out.pan4" },    { 4148, "out.master" },
    };
    // The spot checks follow from the per-instance counts: osc has 10 tails over 24 instances, so
    // env starts at 240; env adds 12 × 24 = 288, giving lpgA1 at 528; lpg adds 8 × 24 = 192,
    // giving dlyA at 720; and envA2.attack is 240 + 3 because each env group has three tails.
    for (const auto& [index, id] : known)
        EXPECT_EQ (idAt (index), id) << "index " << index;
}

TEST_F (ParameterLayout, DefinitionTablesMatchTheClassAndPerInstanceCounts)
{
    // Indexes by the class's integer value, so all four classes must fall in 0..3. The four counts
    // add up to the 111 definitions.
    int counts[4] = {};
    for (const auto& d : velunk::parameterDefinitions())
        ++counts[(int) d.type];
    EXPECT_EQ (velunk::parameterDefinitions().size(), 111u);
    EXPECT_EQ (counts[(int) velunk::ParameterClass::floating], 78);
    EXPECT_EQ (counts[(int) velunk::ParameterClass::choice], 18);
    EXPECT_EQ (counts[(int) velunk::ParameterClass::boolean], 12);
    EXPECT_EQ (counts[(int) velunk::ParameterClass::integer], 3);

    const std::pair<const char*, int> perInstance[] = {
        { "osc", 10 }, { "env", 12 }, { "lpg", 8 },  { "dly", 13 }, { "pen", 9 },  { "mm", 12 },  { "prg", 5 },
        { "rev", 7 },  { "kbd", 2 },  { "mix", 14 }, { "tws", 8 },  { "shf", 2 },  { "loop", 6 }, { "rtr", 20 },
        { "flt", 12 }, { "rot", 19 }, { "spc", 20 }, { "sou", 4 },  { "seq", 46 }, { "out", 9 },
    };
    // The kinds come in the same order as the rows below, so each row is compared with the kind at
    // the same index.
    ASSERT_EQ (velunk::parameterKinds().size(), std::size (perInstance));
    for (size_t k = 0; k < std::size (perInstance); ++k)
    {
        EXPECT_STREQ (velunk::parameterKinds()[k].module->code, perInstance[k].first);
        EXPECT_EQ (velunk::parameterTails (perInstance[k].first).size(), perInstance[k].second) << perInstance[k].first;
    }
    // midi has a module key but carries no parameters.
    EXPECT_TRUE (velunk::parameterTails ("midi").isEmpty());

    // A tail is appended straight to its module key: "envA" + "1.attack" gives "envA1.attack", and
    // "out" + ".lev1" gives "out.lev1".
    EXPECT_EQ (velunk::parameterTails ("env").joinIntoString (","),
               "1.attack,1.decay,1.mode,2.attack,2.decay,2.mode,3.attack,3.decay,3.mode,4.attack,4.decay,4.mode");
    EXPECT_EQ (velunk::parameterTails ("out").joinIntoString (","),
               ".lev1,.pan1,.lev2,.pan2,.lev3,.pan3,.lev4,.pan4,.master");
}

TEST_F (ParameterLayout, ModuleKeysFollowEachKindsMarks)
{
    // A one-instance kind uses its bare code ("out", "midi"). seq and kbd start bare and then
    // number from 2. osc numbers 1..24, while env and rtr use letters. An instance past the last,
    // a negative instance or an unknown kind gives an empty key.
    const std::tuple<const char*, int, const char*> cases[] = {
        { "osc", 0, "osc1" },  { "osc", 23, "osc24" }, { "osc", 24, "" },   { "env", 0, "envA" },
        { "env", 23, "envX" }, { "rtr", 11, "rtrL" },  { "rtr", 12, "" },   { "seq", 0, "seq" },
        { "seq", 1, "seq2" },  { "kbd", 11, "kbd12" }, { "out", 0, "out" }, { "out", 1, "" },
        { "midi", 0, "midi" }, { "loop", -1, "" },     { "nope", 0, "" },
    };
    for (const auto& [kind, n, key] : cases)
        EXPECT_EQ (velunk::parameterModuleKey (kind, n), key) << kind << " " << n;
}

TEST_F (ParameterLayout, EveryIdBelongsToTheLongestKeyThatPrefixesIt)
{
    // Module presets and the state find a parameter's module by the longest
    // module key that is a proper prefix of its ID ("osc12.coarse" is not
    // "osc1"'s); that must always be the instance that made it.
    juce::StringArray keys { "midi" };
    // The key pool: midi plus one key for each instance of each kind.
    for (const auto& kind : velunk::parameterKinds())
        for (int n = 0; n < kind.module->instances; ++n)
            keys.add (velunk::parameterModuleKey (kind.module->code, n));
    ASSERT_EQ (keys.size(), 386); // the whole pool

    int index = 0;
    for (const auto& kind : velunk::parameterKinds())
    {
        // index walks parameterIds in step with kind and instance, so this also checks that the
        // IDs are grouped kind by kind and then instance by instance.
        const auto perInstance = velunk::parameterTails (kind.module->code).size();
        for (int n = 0; n < kind.module->instances; ++n)
        {
            const auto maker = velunk::parameterModuleKey (kind.module->code, n);
            for (int i = 0; i < perInstance; ++i, ++index)
            {
                const auto& id = velunk::parameterIds()[index];
                juce::String owner;
                for (const auto& key : keys)
                    if (id.length() > key.length() && id.startsWith (key) && key.length() > owner.length())
                        owner = key;
                // ASSERT stops at the first wrong owner instead of reporting every later ID too.
                ASSERT_EQ (owner, maker) << id;
            }
        }
    }
    // Reaching 4149 shows that the kind and instance groups cover the whole ID list.
    EXPECT_EQ (index, 4149);
}

TEST_F (ParameterLayout, DisplayNames)
{
    // Keys map to display letters: osc24 shows X, kbd shows A and kbd12 shows L. A seq ID combines
    // the instance letter with its own A or B, so seq12A shows LA.
    const std::pair<const char*, const char*> names[] = {
        { "osc1.coarse", "Waveform Reactor A Frequency" },
        { "osc24.coarse", "Waveform Reactor X Frequency" },
        { "envA1.attack", "Thruster Array A1 Attack" },
        { "envC4.mode", "Thruster Array C4 Mode" },
        { "lpgA1.level", "Iris Gate A1 Level" },
        { "dlyA.timeA", "Time Rift A Time A" },
        { "dlyB.pingpong", "Time Rift B Ping-Pong" },
        { "penA.rate", "Pulsar A Rate" },
        { "penA.set", "Pulsar A Div Set" },
        { "mmA1.type", "Bulkhead A1 Type" },
        { "prgA.morph", "Flight Computer A Morph Time" },
        { "revA.pre", "Void Chamber A Pre-Delay" },
        { "kbd.glide", "Contact Plate A Glide" },
        { "kbd2.glide", "Contact Plate B Glide" },
        { "kbd12.glide", "Contact Plate L Glide" },
        { "mixA1.level", "Conflux A 1 Level" },
        { "mixC6.pan", "Conflux C 6 Pan" },
        { "mixA.gain", "Conflux A Preamp Gain" },
        { "mixA.master", "Conflux A Master" },
        { "twsA.coarse", "Warp Core A Frequency" },
        { "shfA.shift", "Doppler A Shift" },
        { "loopA.bars", "Memory Core A Length" },
        { "loopL.quant", "Memory Core L Quantize" },
        { "rtrA1.level", "Vector Field A 1 Level" },
        { "rtrL4.dir", "Vector Field L 4 Reverse" },
        { "fltA1.freq", "Prism A1 Freq" },
        { "fltA3.lev", "Prism A3 Level" },
        { "rotA.rate", "Orbit A Rate" },
        { "rotA.steps", "Orbit A Stages" },
        { "rotA.s12", "Orbit A Stage 12" },
        { "spcA.b1", "Spectra A Band 1" },
        { "spcA.q", "Spectra A Q" },
        { "souA.rate1", "Uncertainty Drive A Fluct Rate 1" },
        { "souA.n", "Uncertainty Drive A Quantized N" },
        { "seqA.rate", "Flight Path AA Rate" },
        { "seqB.s16", "Flight Path AB Stage 16" },
        { "seq2B.s3", "Flight Path BB Stage 3" },
        { "seq12A.quant", "Flight Path LA Quantize" },
        { "out.lev1", "Bridge 1 Level" },
        { "out.pan4", "Bridge 4 Pan" },
        { "out.master", "Bridge Master" },
    };
    for (const auto& [id, name] : names)
    {
        auto* p = param (id);
        ASSERT_NE (p, nullptr) << id;
        // A length limit of 200 keeps getName from shortening any of these names.
        EXPECT_EQ (p->getName (200), name) << id;
    }
}

// One expected row; for choice and boolean parameters the minimum and maximum are index bounds.
struct Expected
{
    const char* id;
    velunk::ParameterClass type;
    float minimum, maximum, interval, defaultValue;
    std::vector<const char*> choices; // choice parameters only
};

TEST_F (ParameterLayout, RangesDefaultsAndChoices)
{
    using C = velunk::ParameterClass;
    // Thirteen divisions, indices 0..12: the divA default 8 is "1/8" and the divB default 5 is
    // "1/4".
    const std::vector<const char*> divisions { "1/1",  "1/2.", "1/2",  "1/2T", "1/4.",  "1/4", "1/4T",
                                               "1/8.", "1/8",  "1/8T", "1/16", "1/16T", "1/32" };
    const std::vector<const char*> scales { "CHROMATIC",  "MAJOR",      "MINOR",     "HARM MINOR",
                                            "MEL MINOR",  "DORIAN",     "PHRYGIAN",  "LYDIAN",
                                            "MIXOLYDIAN", "LOCRIAN",    "MAJ PENT",  "MIN PENT",
                                            "BLUES",      "WHOLE TONE", "HIRAJOSHI", "PHRYG DOM" };
    const std::vector<const char*> roots { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    const Expected table[] = {
        { "osc1.coarse", C::floating, 27.5f, 3520.0f, 0.0f, 261.63f, {} },
        { "osc3.transpose", C::integer, -24.0f, 24.0f, 1.0f, 0.0f, {} },
        { "osc1.modwave", C::choice, 0, 3, 1, 0, { "Sine", "Triangle", "Saw", "Square" } },
        { "osc1.moddest", C::choice, 0, 3, 1, 0, { "Off", "Pitch", "Timbre", "Amp" } },
        { "osc1.order", C::choice, 0, 1, 1, 0, { "First", "Higher" } },
        { "envA1.attack", C::floating, 0.0005f, 10.0f, 0.0f, 0.003f, {} },
        { "envA1.mode", C::choice, 0, 2, 1, 1, { "Transient", "Sustained", "Cyclic" } },
        { "lpgA1.mode", C::choice, 0, 2, 1, 1, { "Gate", "Combo", "Filter" } },
        { "lpgX4.level", C::floating, 0.0f, 10.0f, 0.0f, 0.0f, {} },
        { "dlyA.fb", C::floating, 0.0f, 1.1f, 0.0f, 0.45f, {} },
        { "dlyA.sync", C::boolean, 0, 1, 1, 0, {} },
        { "dlyA.divA", C::choice, 0, 12, 1, 8, divisions },
        { "dlyA.divB", C::choice, 0, 12, 1, 5, divisions },
        { "penA.limit", C::floating, 1.0f, 8.0f, 1.0f, 4.0f, {} },
        { "penA.rule", C::choice, 0, 4, 1, 0, { "Up", "Down", "Up/Down", "Random", "Drunk" } },
        { "penA.set", C::choice, 0, 6, 1, 0, { "All", "Odd", "Even", "Prime", "Triplet", "Fib", "Pow2" } },
        { "mmB2.type", C::choice, 0, 4, 1, 0, { "Atten", "Slew", "AR", "VCA", "LFO" } },
        { "mmA1.k2", C::floating, 0.0f, 10.0f, 0.0f, 5.0f, {} },
        { "prgA.slots", C::floating, 2.0f, 8.0f, 1.0f, 8.0f, {} },
        { "prgA.order", C::choice, 0, 2, 1, 0, { "FORWARD", "PING-PONG", "RANDOM" } },
        { "prgX.morph", C::floating, 0.0f, 60.0f, 0.0f, 4.0f, {} },
        { "revA.diff", C::floating, 0.0f, 0.7f, 0.0f, 0.55f, {} },
        { "kbd.transpose", C::integer, -24.0f, 24.0f, 1.0f, 0.0f, {} },
        { "kbd5.glide", C::floating, 0.0f, 0.5f, 0.0f, 0.02f, {} },
        { "mixA6.pan", C::floating, -1.0f, 1.0f, 0.0f, 0.0f, {} },
        { "mixX.master", C::floating, 0.0f, 10.0f, 0.0f, 7.0f, {} },
        { "twsA.moddest", C::choice, 0, 3, 1, 0, { "Off", "Pitch", "Twist", "Crush" } },
        { "shfA.shift", C::floating, 0.1f, 5000.0f, 0.0f, 50.0f, {} },
        { "loopA.bars", C::choice, 0, 4, 1, 2, { "1 bar", "2 bars", "4 bars", "8 bars", "16 bars" } },
        { "loopA.quant", C::choice, 0, 4, 1, 0, { "Off", "1/4", "1/8", "1/16", "1/32" } },
        { "loopA.overdub", C::boolean, 0, 1, 1, 0, {} },
        { "rtrA1.dir", C::boolean, 0, 1, 1, 0, {} },
        { "rtrA3.angle", C::floating, 0.0f, 10.0f, 0.0f, 5.0f, {} },
        { "fltB3.freq", C::floating, 30.0f, 12000.0f, 0.0f, 800.0f, {} },
        { "rotA.steps", C::floating, 1.0f, 12.0f, 1.0f, 8.0f, {} },
        { "rotA.quant", C::boolean, 0, 1, 1, 1, {} },
        { "rotA.root", C::choice, 0, 11, 1, 0, roots },
        { "rotA.scale", C::choice, 0, 15, 1, 2, scales },
        { "spcA.b16", C::floating, 0.0f, 10.0f, 0.0f, 6.0f, {} },
        { "souA.n", C::floating, 1.0f, 6.0f, 1.0f, 3.0f, {} },
        { "souA.rate2", C::floating, 0.05f, 25.0f, 0.0f, 3.0f, {} },
        { "seqA.steps", C::floating, 1.0f, 16.0f, 1.0f, 8.0f, {} },
        { "seq12B.scale", C::choice, 0, 15, 1, 2, scales },
        { "seqA.quant", C::boolean, 0, 1, 1, 1, {} },
        { "out.lev3", C::floating, 0.0f, 10.0f, 0.0f, 5.0f, {} },
        { "out.pan3", C::floating, -1.0f, 1.0f, 0.0f, -0.7f, {} },
        { "out.pan4", C::floating, -1.0f, 1.0f, 0.0f, 0.7f, {} },
    };

    for (const auto& e : table)
    {
        // SCOPED_TRACE adds the row's ID to every failure raised in this iteration.
        SCOPED_TRACE (e.id);
        auto* p = param (e.id);
        ASSERT_NE (p, nullptr);

        // The declared class must match the JUCE parameter type actually created.
        switch (e.type)
        {
            case C::floating:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                break;
            case C::choice:
                EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr);
                break;
            case C::boolean:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                break;
            case C::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr);
                break;
        }

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.minimum);
        EXPECT_FLOAT_EQ (range.end, e.maximum);
        // Only floating rows have their interval compared; for the other classes that column is
        // not checked.
        if (e.type == C::floating)
        {
            EXPECT_FLOAT_EQ (range.interval, e.interval);
        }
        // A skewed default passes through the normalised form on its way into the tree.
        const float tolerance = 1.0e-6f * (1.0f + std::abs (e.defaultValue));
        EXPECT_NEAR (plainDefault (*p), e.defaultValue, tolerance);
        // The tree's stored raw value must start at the same plain default.
        EXPECT_NEAR (host->params.getRawParameterValue (e.id)->load(), e.defaultValue, tolerance);

        // Choice lists must match item by item, and a row for any other class must carry no
        // choices.
        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            ASSERT_EQ (c->choices.size(), (int) e.choices.size());
            for (size_t i = 0; i < e.choices.size(); ++i)
                EXPECT_EQ (c->choices[(int) i], e.choices[i]);
        }
        else
        {
            EXPECT_TRUE (e.choices.empty());
        }
    }
}

TEST_F (ParameterLayout, ChannelDependentDefaults)
{
    // Defaults that depend on the channel: rtr angles step by 2.5 per channel (0, 2.5, 5, 7.5),
    // outputs 1 and 2 start at level 7 and 3 and 4 at level 5, and pans 3 and 4 spread to -0.7 and
    // 0.7.
    const std::pair<const char*, float> defaults[] = {
        { "rtrA1.angle", 0.0f }, { "rtrA2.angle", 2.5f }, { "rtrA3.angle", 5.0f }, { "rtrL4.angle", 7.5f },
        { "out.lev1", 7.0f },    { "out.lev2", 7.0f },    { "out.lev3", 5.0f },    { "out.lev4", 5.0f },
        { "out.pan1", 0.0f },    { "out.pan2", 0.0f },    { "out.pan3", -0.7f },   { "out.pan4", 0.7f },
        { "out.master", 7.0f },  { "rtrB4.level", 7.0f }, { "prgA.slots", 8.0f },
    };
    // Reads the shared host, so this relies on no other test having moved its values.
    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ (host->params.getRawParameterValue (id)->load(), value) << id;
}

TEST_F (ParameterLayout, IdsOutsideTheSetNameNothing)
{
    // Near misses: numbers and letters one past either end, the bare "kbd1" and "seq1A" forms,
    // keys with no tail, a wrong case, and the empty string.
    for (const char* id : { "kbd1.glide",
                            "seq.rate",
                            "seq1A.rate",
                            "osc0.coarse",
                            "osc25.coarse",
                            "envY1.attack",
                            "envA5.attack",
                            "envA0.attack",
                            "envA.attack",
                            "mixA7.level",
                            "mixA1.gain",
                            "mixA.level",
                            "rtrM1.level",
                            "fltA4.freq",
                            "spcA.b17",
                            "spcA.b0",
                            "rotA.s13",
                            "seqC.rate",
                            "seqA.s17",
                            "seq13A.rate",
                            "kbd13.glide",
                            "loopM.tempo",
                            "out.lev5",
                            "out.lev0",
                            "out1.lev",
                            "out.pan",
                            "midi.coarse",
                            "midi",
                            "osc1",
                            "osc1.Coarse",
                            "" })
        EXPECT_EQ (host->params.getParameter (id), nullptr) << id;

    // Positive controls at the edges of the same ranges, so the misses above cannot come from a
    // lookup that finds nothing at all.
    for (const char* id : { "kbd.glide", "seqA.rate", "seq12B.s16", "spcL.b16", "rotL.s12", "mmX4.k2", "osc10.coarse" })
        EXPECT_NE (host->params.getParameter (id), nullptr) << id;
}

TEST_F (ParameterLayout, SkewedKnobsPutTheirCentreMidway)
{
    // ID, centre, the skew the centre yields in 32-bit float
    const std::tuple<const char*, float, float> skewed[] = {
        { "osc1.coarse", 261.63f, 0.25648403f }, { "osc1.modfreq", 6.0f, 0.13526633f },
        { "envA1.attack", 0.05f, 0.13057756f },  { "envA1.decay", 0.3f, 0.19730656f },
        { "dlyA.timeA", 0.3f, 0.3223705f },      { "dlyA.timeB", 0.3f, 0.3223705f },
        { "dlyA.damp", 5000.0f, 0.56045288f },   { "dlyA.modrate", 0.5f, 0.28906482f },
        { "penA.rate", 2.5f, 0.27479783f },      { "prgA.rate", 0.25f, 0.24659196f },
        { "prgA.morph", 4.0f, 0.25595802f },     { "revA.decay", 2.5f, 0.32197878f },
        { "revA.damp", 5000.0f, 0.52441394f },   { "twsX.coarse", 261.63f, 0.25648403f },
        { "twsA.modfreq", 6.0f, 0.13526633f },   { "shfA.shift", 100.0f, 0.17713943f },
        { "rtrA1.rate", 0.5f, 0.23137821f },     { "fltA1.freq", 800.0f, 0.252626f },
        { "rotA.rate", 2.0f, 0.25150436f },      { "souA.rate1", 1.5f, 0.24361041f },
        { "souA.rate2", 1.5f, 0.24361041f },     { "seq5B.rate", 2.0f, 0.25150436f },
    };
    // Each skewed definition needs exactly one row below; the rows name a single instance of each.
    int skewedDefinitions = 0;
    for (const auto& d : velunk::parameterDefinitions())
        skewedDefinitions += d.skewed ? 1 : 0;
    EXPECT_EQ (skewedDefinitions, (int) std::size (skewed)); // one ID per skewed row above

    for (const auto& [id, centre, skew] : skewed)
    {
        auto* p = param (id);
        ASSERT_NE (p, nullptr) << id;
        // The skew makes the centre map to 0.5 via 0.5 = ((c − start)/(end − start))^skew. For
        // osc1.coarse, (261.63 − 27.5)/(3520 − 27.5) ≈ 0.06704, and ln 0.5 / ln 0.06704 ≈ 0.25648.
        EXPECT_FLOAT_EQ (p->getNormalisableRange().skew, skew) << id;
        EXPECT_NEAR (p->convertTo0to1 (centre), 0.5f, 1.0e-6f) << id;
        // The reverse mapping is checked with a tolerance relative to the centre, since centres
        // range from 0.05 to 5000.
        EXPECT_NEAR (p->convertFrom0to1 (0.5f), centre, centre * 1.0e-5f) << id;
    }

    // Everything else is linear.
    EXPECT_EQ (param ("osc1.timbre")->getNormalisableRange().skew, 1.0f);
    EXPECT_EQ (param ("out.master")->getNormalisableRange().skew, 1.0f);
    EXPECT_FLOAT_EQ (param ("mixA1.level")->convertTo0to1 (5.0f), 0.5f);
}

TEST_F (ParameterLayout, ValuesAreClampedAndSnappedByTheirRange)
{
    // Values are clamped to the range ends, snapped to the interval (penA.limit 5.4 gives 5, 5.6
    // gives 6), and rounded to the nearest choice or boolean (0.7 gives 1). An attack of 0 lifts
    // to the 0.0005 minimum.
    const std::tuple<const char*, float, float> cases[] = {
        { "osc1.coarse", 10000.0f, 3520.0f }, { "osc1.coarse", 1.0f, 27.5f },       { "prgA.slots", 1.0f, 2.0f },
        { "penA.limit", 5.4f, 5.0f },         { "penA.limit", 5.6f, 6.0f },         { "souA.n", 9.0f, 6.0f },
        { "osc2.transpose", 3.3f, 3.0f },     { "osc2.transpose", -30.0f, -24.0f }, { "dlyA.divA", 20.0f, 12.0f },
        { "rotA.scale", 2.6f, 3.0f },         { "dlyA.sync", 0.7f, 1.0f },          { "mixA1.pan", -3.0f, -1.0f },
        { "envA1.attack", 0.0f, 0.0005f },
    };

    auto fresh = std::make_unique<velunk::test::ParameterHost>(); // keeps the shared tree at its defaults
    for (const auto& [id, set, expected] : cases)
    {
        auto* p = fresh->params.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // The plain value is normalised first, and the raw value read back is the plain value
        // after the range's clamping and snapping.
        p->setValueNotifyingHost (p->convertTo0to1 (set));
        EXPECT_FLOAT_EQ (fresh->params.getRawParameterValue (id)->load(), expected) << id << " set to " << set;
    }
}
// Trees made and deleted in any order, as hosts make and drop instances:
// each keeps its own parameters whole, with their IDs and values, whatever
// was made or deleted around it.
TEST_F (ParameterLayout, TreesMadeAndDeletedInAnyOrderKeepTheirParameters)
{
    // A host together with the normalised values it reported right after being set.
    struct Tree
    {
        std::unique_ptr<velunk::test::ParameterHost> host;
        std::vector<float> values; // as read back right after setting them
    };
    std::vector<Tree> trees;
    int made = 0;
    auto add = [&trees, &made]
    {
        Tree tree { std::make_unique<velunk::test::ParameterHost>(), {} };
        // Each tree gets its own mark (1/8, 2/8, …), so values leaking from one tree into another
        // would show.
        const auto mark = (float) ++made / 8.0f;
        for (auto* p : tree.host->getParameters())
        {
            // The value stored is what getValue reports, since snapping parameters may not keep
            // the mark exactly.
            p->setValue (mark);
            tree.values.push_back (p->getValue());
        }
        trees.push_back (std::move (tree));
    };
    auto intact = [] (const Tree& tree)
    {
        const auto& ids = velunk::parameterIds();
        const auto& all = tree.host->getParameters();
        if (all.size() != ids.size() || (size_t) all.size() != tree.values.size())
            return false;
        for (int i = 0; i < all.size(); ++i)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
            // Exact comparison holds because each stored value was read from the same parameter,
            // and a wrong ID or class fails too.
            if (p == nullptr || p->getParameterID() != ids[i] || p->getValue() != tree.values[(size_t) i])
                return false;
        }
        return true;
    };

    // Marks run 1, 2 and 3; dropping the middle leaves 1 and 3, adding gives 1, 3 and 4, dropping
    // the first leaves 3 and 4, and the last add gives 3, 4 and 5. Erasing moves the unique_ptrs,
    // not the hosts themselves.
    for (int i = 0; i < 3; ++i)
        add();
    trees.erase (trees.begin() + 1); // the middle one
    add();
    trees.erase (trees.begin()); // the first
    add();

    // Three trees must remain, each whole whatever was built or deleted around it.
    ASSERT_EQ (trees.size(), 3u);
    for (size_t i = 0; i < trees.size(); ++i)
        EXPECT_TRUE (intact (trees[i])) << i;
}
} // namespace
