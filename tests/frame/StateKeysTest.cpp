// Options of the patch state read through their keys: a missing key, and a
// number that is not finite, read as the option's default.

#include <frame/StateKeys.h>

#include <gtest/gtest.h>

using namespace velunk;

TEST (StateOptions, MissingOrNonFiniteReadsAsTheDefault)
{
    juce::ValueTree state ("PARAMS");
    EXPECT_EQ (readOption (state, options::rkAmount), 0.45f);
    state.setProperty (options::rkAmount.key, "nan", nullptr);
    EXPECT_EQ (readOption (state, options::rkAmount), 0.45f);
    state.setProperty (options::rkAmount.key, 0.7, nullptr);
    EXPECT_FLOAT_EQ (readOption (state, options::rkAmount), 0.7f);

    EXPECT_TRUE (readFlag (state, options::rkMelodic));
    state.setProperty (options::rkMelodic.key, false, nullptr);
    EXPECT_FALSE (readFlag (state, options::rkMelodic));

    EXPECT_EQ (readText (state, options::animKnobMode), "custom");
    state.setProperty (options::animKnobMode.key, "all", nullptr);
    EXPECT_EQ (readText (state, options::animKnobMode), "all");
}
