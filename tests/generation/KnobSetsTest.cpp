/*
 * Tests the knob opt-out set's storage string and change hook, the knob locks read from a patch
 * state, and the two-word patch-name draw with the draws it takes. The opt-out set and its hook
 * are global, so the fixture clears both before and after each test.
 */
#include <generation/KnobSets.h>
#include <generation/PatchNames.h>

#include <gtest/gtest.h>

using namespace velunk;

namespace
{
struct OptOutReset : ::testing::Test
{
    void SetUp() override
    {
        knobOptOut::excluded().clear();
        knobOptOut::onChanged = nullptr;
    }
    void TearDown() override { SetUp(); }
};
} // namespace

TEST_F (OptOutReset, StorageIsSortedAndSkipsEmptyPieces)
{
    knobOptOut::set ("osc1.timbre", false);
    knobOptOut::set ("envA1.attack", false);
    EXPECT_EQ (knobOptOut::toStorage(), "envA1.attack,osc1.timbre");
    EXPECT_FALSE (knobOptOut::isOn ("osc1.timbre"));

    knobOptOut::fromStorage (",a,,b , ,c,");
    EXPECT_EQ (knobOptOut::toStorage(), " ,a,b ,c"); // pieces kept exactly as written, in string order
    knobOptOut::fromStorage ("");
    EXPECT_TRUE (knobOptOut::excluded().empty());

    knobOptOut::fromStorage ("envA1.attack,osc1.timbre");
    EXPECT_EQ (knobOptOut::excluded().size(), 2u);
}

TEST_F (OptOutReset, OnlySingleTogglesRunTheHook)
{
    int calls = 0;
    knobOptOut::onChanged = [&] { ++calls; };

    // This toggle is the hook's first call, so calls is 1 after it.
    knobOptOut::set ("osc1.fine", true); // already on: still reported
    EXPECT_EQ (calls, 1);
    knobOptOut::set ("osc1.fine", false);
    EXPECT_EQ (calls, 2);

    // setAll drops the duplicate "a" and does not run the hook.
    knobOptOut::setAll (false, { "a", "b", "a" });
    EXPECT_EQ (knobOptOut::toStorage(), "a,b");
    knobOptOut::setAll (true, { "x" });
    EXPECT_TRUE (knobOptOut::excluded().empty());
    // fromStorage also leaves the hook alone, so only the two single toggles were counted.
    knobOptOut::fromStorage ("z");
    EXPECT_EQ (calls, 2);
}

TEST (KnobLocks, ReadFromStateOnlyWhenAsked)
{
    juce::ValueTree state ("PARAMS");
    // With no knobHeld property nothing is locked even when asked, and with the flag false a
    // present property is ignored.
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
    for (int i = 0; i < 20000; ++i)
    {
        auto name = nameFor (seeds.nextInt64());
        auto words = juce::StringArray::fromTokens (name, " ", "");
        // Every drawn name is two words split by one space.
        ASSERT_EQ (words.size(), 2) << name;
        seen.insert (name);
    }
    EXPECT_GT (seen.size(), 1000u);
    EXPECT_TRUE (seen.count ("Velvet Pendulum"));
    EXPECT_TRUE (seen.count ("Warm Anchor"));

    // The two draws come first, in order: the caller's next draw follows them.
    juce::Random a (77), b (77);
    drawPatchName (a);
    b.nextInt (40);
    b.nextInt (36);
    EXPECT_EQ (a.nextInt (1000), b.nextInt (1000));
}
