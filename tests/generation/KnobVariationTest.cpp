/*
 * Tests the knob-variation helpers on a parameter host from the module fixture: the range table
 * knobRangeFor, the isMusicalStage check and perturbKnobs. The Variation fixture reads and writes
 * normalized values. It hands perturbKnobs the ownerOf function, which tells it which listed
 * module owns each parameter ID. Every test seeds its own juce::Random, so the moves it checks
 * repeat.
 */
#include "../modules/ModuleFixture.h"

#include <generation/KnobVariation.h>

#include <gtest/gtest.h>

using namespace velunk;

namespace
{
// Owner by longest listed key that prefixes the ID, enough for these tests.
juce::String ownerOf (const juce::String& id)
{
    // Keeps the longest key that prefixes the ID and still leaves characters after it. For
    // osc10.timbre both osc1 and osc10 match and osc10 wins, so a run over osc1 leaves that knob
    // alone. An ID equal to a key, or matching none, gives an empty string.
    juce::String best;
    for (auto* key : { "osc1", "osc10", "envA", "seq", "seq2", "out", "rotA" })
        if (id.startsWith (key) && id.length() > (int) strlen (key) && (int) strlen (key) > best.length())
            best = key;
    return best;
}

struct Variation : ::testing::Test
{
    test::ParameterHost host;

    float norm (const juce::String& id) { return host.params.getParameter (id)->getValue(); }
    void setNorm (const juce::String& id, float v) { host.params.getParameter (id)->setValueNotifyingHost (v); }

    void vary (juce::Random& r, juce::StringArray keys, float amount, bool musical, const KnobLocks& locks = {})
    {
        perturbKnobs (host.getParameters(), ownerOf, r, keys, amount, musical, locks);
    }
};
} // namespace

TEST (KnobRanges, FirstMatchingTestDecides)
{
    struct Row
    {
        const char* id;
        float low, high;
    };
    const Row rows[] = {
        { "lpgA1.level", 0.35f, 1 },     { "out.lev3", 0.35f, 1 },     { "out.master", 0.35f, 1 },
        { "revA.mix", 0.35f, 1 },        { "envA1.attack", 0, 0.35f }, { "envA1.decay", 0.12f, 1 },
        { "osc1.coarse", 0.15f, 0.85f }, { "shfA.shift", 0, 0.3f },    { "fltA1.q", 0, 0.8f },
        { "prgA.morph", 0, 0.7f },       { "penA.rate", 0.15f, 1 },    { "souA.density", 0.35f, 1 },
        { "osc1.timbre", 0, 1 },
    };
    for (auto& r : rows)
    {
        auto range = knobRangeFor (r.id);
        EXPECT_EQ (range.low, r.low) << r.id;
        EXPECT_EQ (range.high, r.high) << r.id;
    }
    EXPECT_TRUE (isMusicalStage ("seqA.s3"));
    EXPECT_TRUE (isMusicalStage ("rotA.steps"));
    for (auto* id : { "penA.swing", "shfA.shift", "revA.size", "osc1.timbre" })
        EXPECT_FALSE (isMusicalStage (id)) << id;
}

TEST_F (Variation, MovesOnlyFloatKnobsOfTheGivenModulesWithinTheirRanges)
{
    setNorm ("envA1.attack", 0.9f);
    const float osc10Before = norm ("osc10.timbre");
    const float choiceBefore = norm ("osc1.order");

    juce::Random r (5);
    vary (r, { "osc1", "envA" }, 0.3f, false);

    // The table gives envA1.attack a range of 0 to 0.35, so the value set at 0.9 must come back
    // inside that range.
    EXPECT_LE (norm ("envA1.attack"), 0.35f + 1e-6f); // read back through the skew
    EXPECT_EQ (norm ("osc10.timbre"), osc10Before);
    EXPECT_EQ (norm ("osc1.order"), choiceBefore);

    // Amount bounds the step: a large amount can reach either end of the table's range.
    for (int seed = 0; seed < 20; ++seed)
    {
        setNorm ("osc1.timbre", 0.5f);
        juce::Random rr (seed);
        vary (rr, { "osc1" }, 0.05f, false);
        // The tolerance is the amount, 0.05, plus a small float margin.
        EXPECT_NEAR (norm ("osc1.timbre"), 0.5f, 0.0501f);
    }
}

TEST_F (Variation, MusicalModeRedrawsStagesOnTheGrid)
{
    juce::Random r (11);
    vary (r, { "seq" }, 0.5f, true);
    for (int s = 1; s <= 8; ++s)
    {
        const float v = norm ("seqA.s" + juce::String (s));
        // A value on the grid makes k whole: v = 0.5 gives k = 7.
        const float k = v * 15.0f - 0.5f;
        EXPECT_NEAR (k, std::round (k), 1e-3f) << s;
    }
}

TEST_F (Variation, LocksAndSeedsAreRespected)
{
    KnobLocks locks;
    locks.ids.insert ("osc1.timbre");
    setNorm ("osc1.timbre", 0.2f);

    auto run = [&] (int seed)
    {
        // osc1.fine is reset before each run, so only the seed decides what run returns.
        setNorm ("osc1.fine", 0.5f);
        juce::Random r (seed);
        vary (r, { "osc1" }, 0.4f, false, locks);
        return norm ("osc1.fine");
    };
    const float first = run (99);
    EXPECT_EQ (run (99), first);
    EXPECT_EQ (norm ("osc1.timbre"), 0.2f);
}
