/*
 * Checks the factory patch table and its layouts: table size, category order in blocks of sixteen,
 * per-category entry counts, pinned golden rows, that every entry names a known parameter owned by
 * a module of its patch's layout and lies in range on a legal step, and each layout's module case
 * list and cable set. Small helpers find a patch by name, read the last value a patch writes to an
 * ID (later writes win, as applying the list in order leaves them), count writes, and resolve the
 * owning module key of an ID by longest prefix.
 */
#include <presets/Presets.h>
#include <frame/ParameterLayout.h>

#include "modules/ModuleFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace
{

using presets::Def;
using presets::PatchLayout;

// Linear search by name; on a miss it records a non-fatal failure but still returns a reference,
// to a static default-constructed Def, so the calling test keeps running and its own checks fail
// on that entry.
const Def& patchNamed (const juce::String& name)
{
    for (const auto& def : presets::factory())
        if (def.name == name)
            return def;
    ADD_FAILURE() << "no factory patch " << name;
    static const Def none {};
    return none;
}

// The last value a patch writes to a parameter (what applying it leaves), or NaN.
float lastValue (const Def& def, const juce::String& id)
{
    // Starting from NaN makes an unset ID fail any EXPECT_EQ or EXPECT_FLOAT_EQ against a number,
    // since NaN compares unequal to everything.
    float value = std::nanf ("");
    // Scans the whole list and overwrites on each match, so repeated writes resolve to the last
    // one; Ion Injector writes envA1.decay at positions 2 and 8, and this returns the 0.55 from
    // position 8.
    for (const auto& p : def.params)
        if (p.first == id)
            value = p.second;
    return value;
}

// Used to require exactly one write of a first and a last stage ID, which is how the table test
// recognises a stage set.
int countOf (const Def& def, const juce::String& id)
{
    int n = 0;
    for (const auto& p : def.params)
        n += p.first == id ? 1 : 0;
    return n;
}

// Every module key the processor knows, for resolving the owner of an ID.
const juce::StringArray& allModuleKeys()
{
    // Built once on first call: for each parameter kind, one key per instance of its module, made
    // from the module code and instance number.
    static const juce::StringArray keys = []
    {
        juce::StringArray k;
        for (const auto& kind : velunk::parameterKinds())
            for (int n = 0; n < kind.module->instances; ++n)
                k.add (velunk::parameterModuleKey (kind.module->code, n));
        return k;
    }();
    return keys;
}

// The key must be a strict prefix (the ID longer than it) and, when several keys prefix the ID,
// the longest one wins; with no match the result stays an empty string.
juce::String ownerKey (const juce::String& id)
{
    juce::String best;
    for (const auto& key : allModuleKeys())
        if (id.length() > key.length() && id.startsWith (key) && key.length() > best.length())
            best = key;
    return best;
}

TEST (FactoryPatchTable, CategoriesLayoutsAndEntryCounts)
{
    const auto& table = presets::factory();
    // 112 rows are seven categories of sixteen each, the grouping the loop below relies on.
    ASSERT_EQ (table.size(), 112u);
    // Comparing addresses checks that factory() hands back the same table object on every call.
    EXPECT_EQ (&table, &presets::factory()); // built once

    const char* categories[] = { "Melodic", "Sequences", "Songlines", "Rhythmic", "Atmospheric", "FX", "Spectral" };
    std::map<juce::String, int> entries;
    int total = 0;
    std::set<juce::String> names;

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& def = table[i];
        // Integer division maps a row to its category block: row 37 gives 37 / 16 = 2, which is
        // "Songlines".
        const auto category = juce::String (categories[i / 16]);
        EXPECT_EQ (def.category, category) << i;
        EXPECT_TRUE (def.name.isNotEmpty());
        // std::set::insert returns false in .second when the name is already present, flagging a
        // duplicate.
        EXPECT_TRUE (names.insert (def.name).second) << "duplicate name " << def.name;

        const auto n = (int) def.params.size();
        EXPECT_GE (n, 5) << def.name;
        EXPECT_LE (n, 53) << def.name;
        entries[category] += n;
        total += n;

        // A stage set is recognised by exactly one write of its first and its last stage; step
        // stages run to 16, rotary stages to 12.
        const bool hasStepStages = countOf (def, "seqA.s16") == 1 && countOf (def, "seqA.s1") == 1;
        const bool hasRotaryStages = countOf (def, "rotA.s12") == 1 && countOf (def, "rotA.s1") == 1;
        // A patch carries step stages or rotary stages, never both.
        EXPECT_FALSE (hasStepStages && hasRotaryStages) << def.name;

        switch (i / 16)
        {
            case 0:
                EXPECT_EQ (def.layout, PatchLayout::Keys);
                break;
            case 1:
            // Sequences and Songlines rows may each be either a rotor or a step-sequencer patch.
            case 2:
                // Rotor rows must have twelve rotary stages and no thirteenth, and must end with
                // the step sequencer's run off and the rotor's run on.
                if (def.layout == PatchLayout::Rotor)
                {
                    EXPECT_TRUE (hasRotaryStages) << def.name;
                    EXPECT_EQ (countOf (def, "rotA.s13"), 0) << def.name;
                    EXPECT_EQ (lastValue (def, "seqA.run"), 0.0f) << def.name;
                    EXPECT_EQ (lastValue (def, "rotA.run"), 1.0f) << def.name;
                }
                else
                {
                    EXPECT_EQ (def.layout, PatchLayout::Sequencer) << def.name;
                    EXPECT_TRUE (hasStepStages) << def.name;
                }
                break;
            case 3:
                EXPECT_EQ (def.layout, PatchLayout::Rhythm);
                EXPECT_TRUE (hasStepStages);
                break;
            case 4:
                EXPECT_EQ (def.layout, PatchLayout::Drone);
                break;
            case 5:
                EXPECT_EQ (def.layout, PatchLayout::Effects);
                break;
            case 6:
                EXPECT_EQ (def.layout, PatchLayout::SpectralVoice);
                break;
        }

        // The fill-in pass never mutes the delay return of a shipped patch.
        if (def.layout == PatchLayout::Sequencer || def.layout == PatchLayout::Rotor
            || def.layout == PatchLayout::Rhythm)
        {
            // A NaN here (no write of out.lev2 at all) also fails, so these layouts must set the
            // level explicitly.
            EXPECT_GT (lastValue (def, "out.lev2"), 0.0f) << def.name;
        }
    }

    // The per-category figures below sum to this: 172 + 572 + 613 + 770 + 348 + 318 + 365 = 3158.
    EXPECT_EQ (total, 3158);
    const std::map<juce::String, int> expected { { "Melodic", 172 },  { "Sequences", 572 },   { "Songlines", 613 },
                                                 { "Rhythmic", 770 }, { "Atmospheric", 348 }, { "FX", 318 },
                                                 { "Spectral", 365 } };
    EXPECT_EQ (entries, expected);

    // Spot checks at category boundaries (rows 0, 16, 32, ...) pin the table's order; rows 80 and
    // 81 are both FX.
    EXPECT_EQ (table[0].name, "Prime Emitter");
    EXPECT_EQ (table[15].name, "Servo Marimba");
    EXPECT_EQ (table[16].name, "Star Chart");
    EXPECT_EQ (table[32].name, "Frost Vent");
    EXPECT_EQ (table[48].name, "Prime Actuator");
    EXPECT_EQ (table[64].name, "Nebula Bank");
    EXPECT_EQ (table[80].name, "Ghost Transmission");
    EXPECT_EQ (table[81].name, "Klaxon");
    EXPECT_EQ (table[96].name, "First Contact");
    EXPECT_EQ (table[111].name, "Star Spectrum");
}

// Pins selected rows exactly, by position where list order matters and by last value where only
// the applied result does.
TEST (FactoryPatchTable, GoldenRows)
{
    {
        // Only the fill-in pass writes to it.
        const auto& def = patchNamed ("Prime Emitter");
        ASSERT_EQ (def.params.size(), 5u);
        // Values as rounded in the table's description: within half a unit of the last digit.
        const std::tuple<const char*, float, float> expected[] = { { "revA.decay", 3.1106f, 5.0e-5f },
                                                                   { "revA.size", 0.9171f, 5.0e-5f },
                                                                   { "revA.damp", 10325.52f, 0.01f },
                                                                   { "revA.diff", 0.3519f, 5.0e-5f },
                                                                   { "revA.pre", 0.0348f, 5.0e-5f } };
        // Each tuple gives the expected ID, value and tolerance; IDs must match in order, values
        // within the tolerance.
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ (def.params[i].first, std::get<0> (expected[i]));
            EXPECT_NEAR (def.params[i].second, std::get<1> (expected[i]), std::get<2> (expected[i]));
        }
    }
    {
        // Both decays stay; the fill-in adds only what the row leaves unset.
        const auto& def = patchNamed ("Ion Injector");
        // Fifteen entries with envA1.decay appearing twice; both writes are kept in the list
        // rather than merged.
        ASSERT_EQ (def.params.size(), 15u);
        EXPECT_EQ (def.params[2].first, "envA1.decay");
        EXPECT_FLOAT_EQ (def.params[2].second, 0.11f);
        EXPECT_EQ (def.params[8].first, "envA1.decay");
        EXPECT_FLOAT_EQ (def.params[8].second, 0.55f);
        // 1.5 lies outside revA.damp's range; the range test below lists this pair among the
        // expected out-of-range entries.
        EXPECT_FLOAT_EQ (lastValue (def, "revA.damp"), 1.5f);
        // The reverb entries the row itself leaves unset are appended as the final three.
        EXPECT_EQ (def.params[12].first, "revA.size");
        EXPECT_EQ (def.params[13].first, "revA.diff");
        EXPECT_EQ (def.params[14].first, "revA.pre");
    }
    {
        // Muted, but its own list already sets the returns; no delay entries either.
        const auto& def = patchNamed ("Frost Vent");
        // 31 entries in all, the last sixteen being the step stages, ending with seqA.s16.
        ASSERT_EQ (def.params.size(), 6u + 2u + 4u + 3u + 16u);
        EXPECT_EQ (def.params.back().first, "seqA.s16");
        EXPECT_EQ (countOf (def, "revA.decay"), 0);
        EXPECT_FLOAT_EQ (lastValue (def, "seqA.glide"), 0.04f);
        EXPECT_FLOAT_EQ (lastValue (def, "osc1.timbre"), 1.8f);
        EXPECT_FLOAT_EQ (lastValue (def, "envA1.decay"), 0.5f);
        EXPECT_FLOAT_EQ (lastValue (def, "seqA.rate"), 2.8f);
    }
    {
        const auto& def = patchNamed ("Star Chart");
        // Each stage's value is ((r + 0.5) * 10 / 21); for the first stage r = 8 gives 8.5 * 10 /
        // 21 ≈ 4.048.
        const int r[] = { 8, 2, 3, 3, 12, 3, 10, 5, 0, 6, 9, 8, 3, 6, 5, 3 };
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ (lastValue (def, "seqA.s" + juce::String (i + 1)), ((float) r[i] + 0.5f) * 10.0f / 21.0f)
                << "stage " << i + 1;

        // Guards the end() - 8 below so the iterator stays inside the list.
        ASSERT_GE (def.params.size(), 8u);
        const auto tail = def.params.end() - 8;
        const std::tuple<const char*, float, float> expected[] = {
            { "out.lev3", 0.0f, 0.0f },      { "out.lev4", 0.0f, 0.0f },       { "dlyA.sync", 1.0f, 0.0f },
            { "dlyA.divA", 4.0f, 0.0f },     { "dlyA.divB", 4.0f, 0.0f },      { "dlyA.pingpong", 0.0f, 0.0f },
            { "dlyA.fb", 0.6156f, 5.0e-5f }, { "dlyA.damp", 11189.63f, 0.01f }
        };
        for (size_t i = 0; i < 8; ++i)
        {
            // The size_t index is cast to long to offset the vector iterator.
            EXPECT_EQ (tail[(long) i].first, std::get<0> (expected[i]));
            EXPECT_NEAR (tail[(long) i].second, std::get<1> (expected[i]), std::get<2> (expected[i]));
        }
        EXPECT_EQ (countOf (def, "revA.decay"), 0);
        EXPECT_FLOAT_EQ (lastValue (def, "osc1.timbre"), 5.5f);
    }
    {
        const auto& def = patchNamed ("Gyro Wheel"); // rotary: the base list's run loses
        EXPECT_EQ (def.layout, PatchLayout::Rotor);
        // The shared sequencer base list comes first, so its seqA.run is the first entry,
        // overridden later as the table test checks.
        EXPECT_EQ (def.params[0].first, "seqA.run");
        EXPECT_FLOAT_EQ (lastValue (def, "rotA.scale"), 15.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "rotA.steps"), 12.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "rotA.glide"), 0.05f);
    }
    {
        const auto& def = patchNamed ("Clockwork Servos");
        EXPECT_FLOAT_EQ (lastValue (def, "penA.rate"), 8.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "penA.rule"), 1.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "penA.set"), 6.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "penA.divB"), 4.8f);
        EXPECT_FLOAT_EQ (lastValue (def, "seqA.scale"), 10.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "envA1.decay"), 0.045f); // own list after the base list
        // Zero feedback here is this patch's own value; lastValue returns NaN when unset, so a
        // missing entry would fail.
        EXPECT_FLOAT_EQ (lastValue (def, "dlyA.fb"), 0.0f);
    }
    {
        const auto& def = patchNamed ("Dark Matter Vent");
        EXPECT_FLOAT_EQ (lastValue (def, "osc1.coarse"), 36.71f);
        EXPECT_FLOAT_EQ (lastValue (def, "osc2.coarse"), 55.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "revA.decay"), 18.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "fltA1.q"), 5.0f);
    }
    {
        const auto& def = patchNamed ("Metal Resonator");
        EXPECT_FLOAT_EQ (lastValue (def, "spcA.response"), 0.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "spcA.q"), 9.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "spcA.tilt"), 6.0f);
        EXPECT_FLOAT_EQ (lastValue (def, "out.pan1"), -0.6f);
    }
    {
        const auto& def = patchNamed ("Feedback Cascade");
        EXPECT_FLOAT_EQ (lastValue (def, "dlyA.fb"), 1.02f);
        EXPECT_FLOAT_EQ (lastValue (def, "out.lev1"), 7.0f);
    }
}

// Every entry must name a known parameter, be owned by a module in its layout's case list, and
// hold a value within the parameter's range and on a legal step, except for three pinned
// out-of-range pairs.
TEST (FactoryPatchTable, EveryEntryNamesAParameterOfItsLayoutInRange)
{
    // The host supplies real parameter objects, whose normalisable ranges the values are checked
    // against.
    velunk::test::ParameterHost host;
    const auto& ids = velunk::parameterIds();
    const std::set<juce::String> known (ids.begin(), ids.end());

    std::set<std::pair<juce::String, juce::String>> outOfRange;

    for (const auto& def : presets::factory())
    {
        // The layout's case list, split on commas, gives the module keys an entry's owner must be
        // among.
        auto modules = juce::StringArray::fromTokens (presets::layoutCaseList ((int) def.layout), ",", "");
        if (def.layout == PatchLayout::Keys)
            modules.add ("dlyA"); // melodic patches may carry delay settings for when one is patched in
        if (def.layout == PatchLayout::Rotor)
            modules.add ("seq"); // the shared sequencer base list, its run switched off

        for (const auto& [id, value] : def.params)
        {
            // A fatal assert, since an unknown ID would give the null parameter the next lines
            // dereference.
            ASSERT_TRUE (known.count (id) == 1) << def.name << ": " << id;
            EXPECT_TRUE (modules.contains (ownerKey (id))) << def.name << ": " << id << " outside its layout";

            auto* p = host.params.getParameter (id);
            ASSERT_NE (p, nullptr);
            const auto& range = p->getNormalisableRange();
            // Out-of-range values are collected rather than failed at once, so the whole set can
            // be compared with the three expected pairs.
            if (value < range.start || value > range.end)
                outOfRange.insert ({ def.name, id });
            else
                EXPECT_FLOAT_EQ (range.snapToLegalValue (value), value) << def.name << ": " << id << " not on a step";
        }
    }

    const std::set<std::pair<juce::String, juce::String>> expected { { "Ion Injector", "revA.damp" },
                                                                     { "Inertial Damper", "revA.damp" },
                                                                     { "Harmonic Manifold", "revA.size" } };
    EXPECT_EQ (outOfRange, expected);
    // Pins the actual values of two of the out-of-range entries.
    EXPECT_FLOAT_EQ (lastValue (patchNamed ("Inertial Damper"), "revA.damp"), 2.0f);
    EXPECT_FLOAT_EQ (lastValue (patchNamed ("Harmonic Manifold"), "revA.size"), 8.0f);
}

TEST (FactoryPatchLayouts, CaseListsAndCableSets)
{
    const char* lists[] = { "midi,kbd,osc1,envA,lpgA,revA,out",
                            "midi,seq,osc1,envA,lpgA,dlyA,revA,out",
                            "osc1,osc2,envA,lpgA,fltA,souA,revA,out",
                            "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out",
                            "midi,rotA,osc1,envA,lpgA,dlyA,revA,out",
                            "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out",
                            "midi,penA,seq,osc1,osc2,envA,lpgA,dlyA,revA,out" };
    // Expected cable counts, indexed by layout in the same order as the case lists.
    const size_t cableCounts[] = { 10, 11, 13, 15, 11, 16, 17 };

    for (int layout = 0; layout < presets::numPatchLayouts; ++layout)
    {
        EXPECT_STREQ (presets::layoutCaseList (layout), lists[layout]);
        const auto& cables = presets::layoutCables (layout);
        EXPECT_EQ (cables.size(), cableCounts[layout]) << layout;

        // Every cable joins modules of the layout's case, and no set repeats a cable.
        const auto modules = juce::StringArray::fromTokens (lists[layout], ",", "");
        std::set<std::tuple<juce::String, int, juce::String, int>> seen;
        for (const auto& c : cables)
        {
            // "midi" is accepted as a source even when the case list does not name it.
            EXPECT_TRUE (modules.contains (c.sourceKey) || juce::String (c.sourceKey) == "midi") << c.sourceKey;
            EXPECT_TRUE (modules.contains (c.destinationKey)) << c.destinationKey;
            // Both ends with their ports form the key; a repeated cable makes insert return false.
            EXPECT_TRUE (seen.insert ({ c.sourceKey, c.sourcePort, c.destinationKey, c.destinationPort }).second);
        }
    }

    // Indices outside 0 to 6 give no case list, while their cable lookups return layout 0's set,
    // the same object by address.
    EXPECT_EQ (presets::layoutCaseList (7), nullptr);
    EXPECT_EQ (presets::layoutCaseList (-1), nullptr);
    EXPECT_EQ (&presets::layoutCables (7), &presets::layoutCables (0));
    EXPECT_EQ (&presets::layoutCables (-1), &presets::layoutCables (0));

    // The last cable of layout 3 is pinned by both module keys and both port numbers.
    const auto& effects = presets::layoutCables (3);
    EXPECT_STREQ (effects.back().sourceKey, "souA");
    EXPECT_EQ (effects.back().sourcePort, 3);
    EXPECT_STREQ (effects.back().destinationKey, "dlyA");
    EXPECT_EQ (effects.back().destinationPort, 2);
}

} // namespace
