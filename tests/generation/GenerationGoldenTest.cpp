// The generator's output pinned for fixed seeds: every draw comes from one
// juce::Random in a fixed order, so a draw that moves, a step that runs earlier
// or later, or a changed bound changes these digests. Comparing two runs of
// one build cannot see that; only digests kept from an earlier build can.
//
// A row covers one option set at one case size over all the seeds, with one
// digest each for the case list (and the name and idea written), the cable
// list and the knob values, so a failure says which part moved. A change that
// is meant to alter the patches re-pins the rows the failure prints.

#include <processor/PluginProcessor.h>
#include "Fnv1a.h"
#include "GeneratorOptions.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Options = std::vector<std::pair<const char*, juce::var>>;

// One family of golden rows: its name also labels those rows, repatch picks a re-patch over a
// random patch instead of a fresh random patch, and options are written into the state before the
// roll.
struct OptionSet
{
    const char* name;
    bool repatch;
    // State property keys and values, written as they stand; an empty list leaves every option at
    // the default that resetGeneratorOptions restores.
    Options options;
};

// Every option the generator reads is set by at least one of these.
const std::vector<OptionSet>& optionSets()
{
    static const std::vector<OptionSet> sets {
        { "random, defaults", false, {} },
        { "random, varied fill", false, { { "randCaseVary", true }, { "randCaseMin", 0.3 }, { "randCaseMax", 0.9 } } },
        { "random, rolled case size", false, { { "randCaseSize", true } } },
        { "random, no midi, reverb or delay, melodic drawn",
          false,
          { { "randomMidi", false }, { "randReverb", false }, { "randDelay", false }, { "rpMelodicRandom", true } } },
        { "random, densest",
          false,
          { { "randPatchMin", 1.0 }, { "randPatchMax", 1.0 }, { "randStack", 1.0 }, { "randKnobVar", 1.0 } } },
        { "random, lightest",
          false,
          { { "randPatchMin", 0.0 }, { "randPatchMax", 0.0 }, { "randStack", 0.0 }, { "randKnobVar", 0.0 } } },
        { "re-patch, defaults", true, {} },
        { "re-patch, drawn density and melody, high stack",
          true,
          { { "rpDensityRandom", true }, { "rpMelodicRandom", true }, { "rpStack", 0.9 }, { "rpKnobVar", 0.8 } } },
        { "re-patch, every module, shuffled case",
          true,
          { { "rpAllOsc", true }, { "rpAllModules", true }, { "rpReorder", true }, { "rpDensity", 0.6 } } },
        { "re-patch, flow order, no midi, reverb or delay",
          true,
          { { "rpReorder", true },
            { "rpFlowOrder", true },
            { "rpMidi", false },
            { "rpReverb", false },
            { "rpDelay", false },
            { "rpDensity", 0.9 } } },
        { "re-patch, held knobs, no stack, low melody",
          true,
          { { "rpUseAnimLocks", true },
            { "knobHeld", "osc1.transpose,envA1.attack,envA1.decay,lpgA1.level,out.master" },
            { "rpStack", 0.0 },
            { "rpDensity", 0.3 },
            { "rpMelodic", 0.2 } } },
    };
    return sets;
}

// Twelve seeds, including negatives and int's minimum, so the seed's sign and extremes are pinned
// too; their order matters because every seed of a row feeds the same running digests.
constexpr int seeds[] = { 1, 2, 3, 7, 42, 99, 1234, 31337, -1, -77, 2024, std::numeric_limits<int>::min() };
constexpr int caseSizes[] = { 8, 16, 24 };

// The using line keeps Fnv1a's own add overloads visible, since declaring add for strings here
// would otherwise hide them.
struct Digest : velunk::test::Fnv1a
{
    using Fnv1a::add;
    // Hashes the UTF-8 bytes plus the terminating zero, so neighbouring strings cannot run
    // together: "ab" then "c" hashes differently from "a" then "bc".
    void add (const juce::String& text) { add (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1); }
};

struct Row
{
    const char* set;
    int size;
    // Running digests: each starts at a fresh Digest's value and takes in all twelve seeds' rolls
    // in turn, so one value covers the whole row.
    uint64_t caseList, cables, knobs;
};

// Pinned from the generator as it was before its run was split into stages.
const Row golden[] = {
    { "random, defaults", 8, 0x99d1e5deb2dc69adull, 0xf4fbd519edc848b9ull, 0xab30060ea87ea709ull },
    { "random, defaults", 16, 0xaadac8175ad7e800ull, 0x3d3c0f42f239f0faull, 0x226b224238e77ecfull },
    { "random, defaults", 24, 0x0f13497074687c71ull, 0xa1237e4a0691fac9ull, 0xe1dad2115c8e0af0ull },
    { "random, varied fill", 8, 0x2766cae7026fc7cfull, 0xc7c219fa246bff26ull, 0x1bafee61e6b7e090ull },
    { "random, varied fill", 16, 0xf35377987ef312a6ull, 0xd5069253c9b701c5ull, 0x3c849ece6260c487ull },
    { "random, varied fill", 24, 0x84c1528167824794ull, 0xc44cf852083d0febull, 0x92159359a369b644ull },
    { "random, rolled case size", 24, 0x267f9b91eb7e3da7ull, 0xd242b8126abe74b7ull, 0xa9215e9ef21616d2ull },
    { "random, no midi, reverb or delay, melodic drawn", 8, 0x57a9111ea8c32d21ull, 0xba76ecca8d03a1aaull,
      0xab86f8f070ddc189ull },
    { "random, no midi, reverb or delay, melodic drawn", 16, 0x594e0e26a612dc3full, 0x3cd82e61dce44e5bull,
      0x162f8324040ba4d9ull },
    { "random, no midi, reverb or delay, melodic drawn", 24, 0x4ec43f066005e862ull, 0xc509c77a09a075cbull,
      0x3f9e12a3782b7083ull },
    { "random, densest", 8, 0x26d5af12dbb12b7full, 0x6542b3033e24f4bbull, 0xcc3eeabfec9aabe3ull },
    { "random, densest", 16, 0x715530fdc7443df5ull, 0x168a7e9e05c517b3ull, 0x982e4f6be72aeceaull },
    { "random, densest", 24, 0xaa1aa2c2333b5d21ull, 0x48d5198ba31a11a1ull, 0x6ef69307f88948ffull },
    { "random, lightest", 8, 0xcedd9be110ef0a34ull, 0x756ef179533cf3c7ull, 0xf25d6578d43c58a5ull },
    { "random, lightest", 16, 0x399662fb57c4bb52ull, 0xd86b4adadb8c07b7ull, 0x9fcba301aaffa442ull },
    { "random, lightest", 24, 0x08a94dd34c6c4f9dull, 0xc6a0f524e4025091ull, 0x3319e316d712221aull },
    { "re-patch, defaults", 8, 0x2546289446159a91ull, 0xecb80afb76ba9447ull, 0x669dcd510ac93092ull },
    { "re-patch, defaults", 16, 0x6a1683563d030801ull, 0x9e41df97e24a4ba1ull, 0xf82e152d9e57d42eull },
    { "re-patch, defaults", 24, 0x33ed61c0b9d8707cull, 0x54bdbfcebeb25f00ull, 0x74cb70c9eeda8b36ull },
    { "re-patch, drawn density and melody, high stack", 8, 0x321d79720c826b81ull, 0x8b560e58ddb14b18ull,
      0xb76c469804e69697ull },
    { "re-patch, drawn density and melody, high stack", 16, 0x51d18c6eadca0d71ull, 0xa9e431a286c9d667ull,
      0xf60e5e9a07d7fe9full },
    { "re-patch, drawn density and melody, high stack", 24, 0x8bc485d248cd3a96ull, 0x1f47bb376dbc7cf4ull,
      0xa90d866634b338beull },
    { "re-patch, every module, shuffled case", 8, 0x64f07612aa584410ull, 0xf3627c29d9e28fdaull, 0x6ee56e4cf9a19f25ull },
    { "re-patch, every module, shuffled case", 16, 0x5a4333382fe9a06bull, 0xcda5fe5c8f34a986ull,
      0x95e9ea641bcfa8ddull },
    { "re-patch, every module, shuffled case", 24, 0x30c9b661e9fc7671ull, 0x468ee55402808410ull,
      0x8d9cf99fab1ed2b6ull },
    { "re-patch, flow order, no midi, reverb or delay", 8, 0xae38a3b9b79bc81cull, 0x5bd95b0427a3856bull,
      0x95e986a5bcb98bbbull },
    { "re-patch, flow order, no midi, reverb or delay", 16, 0x098d9bd035528b47ull, 0xf6520c0583ec0c78ull,
      0xea073c0cf9fc7301ull },
    { "re-patch, flow order, no midi, reverb or delay", 24, 0x9e54b8eec6f50573ull, 0xa2a7e0452c83137eull,
      0x77564f3f01e7a848ull },
    { "re-patch, held knobs, no stack, low melody", 8, 0x697756ec0537992bull, 0xfa5f79f42a80c75full,
      0xb5d47e17df5d4670ull },
    { "re-patch, held knobs, no stack, low melody", 16, 0x8de6824d2c21483full, 0xf00ac722db0d6438ull,
      0x76863f32da62b8d7ull },
    { "re-patch, held knobs, no stack, low melody", 24, 0x86040f5bd3bb4b96ull, 0x8fc324cfb89979acull,
      0x1fec72e012e5f8b9ull },
};

// One processor is shared by the whole suite and created once; because it keeps its state between
// rolls, every roll goes through startFrom to put the options and the case size back first.
class GenerationGolden : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { shared = std::make_unique<VelunkProcessor>(); }
    static void TearDownTestSuite() { shared.reset(); }

    static VelunkProcessor& p() { return *shared; }

    // Resets every generator option, then writes only the given ones, then sets the case size, so
    // one roll's options never leak into the next.
    static void startFrom (const Options& options, int caseSize)
    {
        auto& state = p().parameters.state;
        velunk::test::resetGeneratorOptions (state);
        for (const auto& [key, value] : options)
            state.setProperty (key, value, nullptr);
        p().setCaseSize (caseSize);
    }

    static void roll (const OptionSet& set, int caseSize, int seed)
    {
        // The base patch is rolled with default options from a seed derived from this one, and the
        // set's options are written only after it, so every re-patch set starts from the same base
        // patch for a given seed and case size.
        if (set.repatch)
        {
            // A re-patch starts from the case and knobs of a random patch of its own seed.
            startFrom ({}, caseSize);
            p().randomizePatch (seed ^ 0x5eed, false);
            for (const auto& [key, value] : set.options)
                p().parameters.state.setProperty (key, value, nullptr);
            p().randomizePatch (seed, true);
        }
        else
        {
            startFrom (set.options, caseSize);
            p().randomizePatch (seed, false);
        }
    }

    // Seeds each Digest with the row's current value and stores the result back, chaining this
    // roll onto the earlier seeds in seed order.
    static void addRun (Row& row)
    {
        const auto& state = p().parameters.state;
        Digest caseList, cables, knobs;
        caseList.value = row.caseList;
        cables.value = row.cables;
        knobs.value = row.knobs;

        caseList.add (state.getChildWithName ("CABINET").getProperty ("modules").toString());
        // Cast to a fixed-width type so the digest does not depend on the type getCaseSize
        // returns.
        caseList.add ((int32_t) p().getCaseSize());
        caseList.add (state.getProperty ("patchName").toString());
        caseList.add (state.getProperty ("patchIdea").toString());

        // Each cable adds its four endpoint fields in the order copyCables returns, so a reordered
        // cable list also changes the digest.
        for (const auto& c : p().graph.copyCables())
            for (const int32_t v : { c.srcModule, c.srcPort, c.dstModule, c.dstPort })
                cables.add (v);

        // Every parameter's value, in getParameters order, so a knob added, removed or moved
        // changes this digest as well.
        for (auto* parameter : p().getParameters())
            knobs.add (parameter->getValue());

        row.caseList = caseList.value;
        row.cables = cables.value;
        row.knobs = knobs.value;
    }

    static std::unique_ptr<VelunkProcessor> shared;
};

// Defined outside the class; the suite's setup and teardown create and destroy it.
std::unique_ptr<VelunkProcessor> GenerationGolden::shared;

// Formats a row exactly like a golden entry, with zero-padded 16-digit hex, so the printed lines
// can be pasted into the table to re-pin it.
std::string sourceLine (const Row& row)
{
    char text[256];
    std::snprintf (text, sizeof (text),
                   "    { \"%s\", %d, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull },", row.set,
                   row.size, row.caseList, row.cables, row.knobs);
    return text;
}

TEST_F (GenerationGolden, PatchesMatchTheirPinnedDigests)
{
    std::vector<Row> rows;
    for (const auto& set : optionSets())
        for (const int size : caseSizes)
        {
            // A rolled case size does not depend on the one it starts from: one row.
            if (set.options.size() == 1 && juce::String (set.options[0].first) == "randCaseSize" && size != 24)
                continue;
            // Every row starts from the start value of a fresh Digest, not from the previous row's
            // digests.
            Row row { set.name, size, Digest().value, Digest().value, Digest().value };
            for (const int seed : seeds)
            {
                roll (set, size, seed);
                addRun (row);
            }
            rows.push_back (row);
        }

    // Eleven sets at three sizes, less the two sizes skipped for the rolled case size, give 31
    // rows; on a mismatch the rows both sides have are still compared.
    EXPECT_EQ (rows.size(), std::size (golden)) << "the table holds a row per option set and case size";

    std::string table;
    // The printed table holds every computed row, even past the golden table's end, so a new
    // option set's rows can be pinned from the failure output.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& got = rows[i];
        table += sourceLine (got) + "\n";
        if (i >= std::size (golden))
            continue;
        const auto& want = golden[i];
        SCOPED_TRACE (std::string (got.set) + ", case size " + std::to_string (got.size));
        // Checking the label and size first shows a shifted row, which would otherwise look as if
        // every later digest had moved.
        EXPECT_STREQ (got.set, want.set);
        EXPECT_EQ (got.size, want.size);
        EXPECT_EQ (got.caseList, want.caseList) << "the case list, name or idea moved";
        EXPECT_EQ (got.cables, want.cables) << "the cable list moved";
        EXPECT_EQ (got.knobs, want.knobs) << "a knob value moved";
    }
    // The table is printed only when something failed, the row count included, and it holds the
    // digests of every row.
    if (HasFailure())
        ADD_FAILURE() << "the digests of this build:\n" << table;
}

} // namespace
