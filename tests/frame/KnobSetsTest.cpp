/*
 * Checks three things. The set of knob ids left out is stored as a sorted comma list, and its
 * change hook runs only on single toggles. Locked knob ids are read from the state's knobHeld
 * property only on request. Patch names are made of two word draws from a seeded generator.
 */
#include <frame/KnobSets.h>
#include <generation/PatchNames.h>

#include <gtest/gtest.h>

using namespace velunk;

TEST (KnobOptOut, StorageIsSortedAndSkipsEmptyPieces)
{
    KnobOptOut optOut;
    optOut.set ("osc1.timbre", false);
    optOut.set ("envA1.attack", false);
    EXPECT_EQ (optOut.toStorage(), "envA1.attack,osc1.timbre");
    EXPECT_FALSE (optOut.isOn ("osc1.timbre"));

    // Empty pieces vanish, but a space-only piece and b's trailing space are kept, and the space
    // sorts before the letters.
    optOut.fromStorage (",a,,b , ,c,");
    EXPECT_EQ (optOut.toStorage(), " ,a,b ,c"); // pieces kept exactly as written, in string order
    optOut.fromStorage ("");
    EXPECT_TRUE (optOut.excluded.empty());

    optOut.fromStorage ("envA1.attack,osc1.timbre");
    EXPECT_EQ (optOut.excluded.size(), 2u);
}

TEST (KnobOptOut, OnlySingleTogglesRunTheHook)
{
    KnobOptOut optOut;
    int calls = 0;
    optOut.onChanged = [&] { ++calls; };

    optOut.set ("osc1.fine", true); // already on: still reported
    EXPECT_EQ (calls, 1);
    optOut.set ("osc1.fine", false);
    EXPECT_EQ (calls, 2);

    // Bulk changes stay silent. Excluding a, then b, then a again stores each once.
    optOut.setAll (false, { "a", "b", "a" });
    EXPECT_EQ (optOut.toStorage(), "a,b");
    // Turning all on clears a and b even though only x is named, leaving nothing excluded.
    optOut.setAll (true, { "x" });
    EXPECT_TRUE (optOut.excluded.empty());
    optOut.fromStorage ("z");
    EXPECT_EQ (calls, 2);
}

TEST (KnobLocks, ReadFromStateOnlyWhenAsked)
{
    juce::ValueTree state ("PARAMS");
    // Passing true with no property set gives no ids; passing false ignores the property even once
    // it is set.
    EXPECT_TRUE (KnobLocks (state, true).ids.empty());
    state.setProperty ("knobHeld", "osc1.coarse,,envA1.attack", nullptr);
    EXPECT_TRUE (KnobLocks (state, false).ids.empty());
    KnobLocks locks (state, true);
    EXPECT_TRUE (locks.isLocked ("osc1.coarse"));
    EXPECT_TRUE (locks.isLocked ("envA1.attack"));
    EXPECT_FALSE (locks.isLocked ("osc1.fine"));
}

TEST (PatchNames, TwoDrawsFromTheWordLists)
{
    auto nameFor = [] (int64_t seed)
    {
        juce::Random r (seed);
        return drawPatchName (r);
    };
    std::set<juce::String> seen;
    juce::Random seeds (12345);
    // Each of 20000 seeds must give exactly two words. More than a thousand distinct names, and
    // two fixed ones appearing, show that both draws vary.
    for (int i = 0; i < 20000; ++i)
    {
        auto name = nameFor (seeds.nextInt64());
        auto words = juce::StringArray::fromTokens (name, " ", "");
        ASSERT_EQ (words.size(), 2) << name;
        seen.insert (name);
    }
    EXPECT_GT (seen.size(), 1000u);
    EXPECT_TRUE (seen.count ("Velvet Pendulum"));
    EXPECT_TRUE (seen.count ("Warm Anchor"));

    // The two draws come first, in order: the caller's next draw follows them.
    juce::Random a (77), b (77);
    // b's two bounded draws must leave it where drawPatchName leaves a, so the next values agree.
    drawPatchName (a);
    b.nextInt (40);
    b.nextInt (36);
    EXPECT_EQ (a.nextInt (1000), b.nextInt (1000));
}
