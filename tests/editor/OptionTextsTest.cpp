// The values the option pop-ups print beside their captions.

#include <editor/OptionControls.h>

#include <gtest/gtest.h>

namespace optionText = velunk::optionText;

// Fractions become whole percents with halves rounded up, so 0.125 gives 13% and 0.995 gives 100%;
// NaN and infinity print 0%.
TEST (OptionTexts, PercentagesRoundHalvesAwayFromZero)
{
    const struct
    {
        double fraction;
        const char* text;
    } cases[] = {
        { 0.0, "0%" },
        { 0.05, "5%" },
        { 0.12, "12%" },
        { 0.125, "13%" },
        { 0.35000000000000003, "35%" },
        { 0.994, "99%" },
        { 0.995, "100%" },
        { 1.0, "100%" },
        { std::numeric_limits<double>::quiet_NaN(), "0%" },
        { std::numeric_limits<double>::infinity(), "0%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (optionText::percent (c.fraction), c.text) << c.fraction;

    // Both ends are formatted the same way and joined by a spaced dash.
    EXPECT_EQ (optionText::percentRange (0.12, 1.0), "12% - 100%");
}

// Options below 0 or above 1 print as the ends. The cases fit 2 raised to 5 times (option - 0.5):
// 2^-2.5 is about 0.18, 2^0 is 1, 2^1 is 2 at 0.7, and 2^2.5 is about 5.66.
TEST (OptionTexts, SpeedIsTheAnimatorsFactorWithTwoDecimals)
{
    const struct
    {
        double option;
        const char* text;
    } cases[] = {
        { 0.0, "0.18x" }, { 0.5, "1.00x" }, { 1.0, "5.66x" }, { 0.7, "2.00x" }, { -3.0, "0.18x" }, { 9.0, "5.66x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (optionText::speed (c.option), c.text) << c.option;
}

TEST (OptionTexts, LastRepatchLineNeedsAFiniteDensity)
{
    juce::ValueTree state ("PARAMS");
    EXPECT_TRUE (optionText::lastRepatch (state).isEmpty());

    state.setProperty ("rpLastDensity", 0.6, nullptr);
    state.setProperty ("rpLastCableCount", 14, nullptr);
    // A density stored as a number or as text prints as a rounded percent, with 0.375 giving 38%,
    // followed by the cable count.
    EXPECT_EQ (optionText::lastRepatch (state), "Last repatch: 60% / 14 cables");

    // As a loaded patch file brings them: texts.
    state.setProperty ("rpLastDensity", "0.375", nullptr);
    state.setProperty ("rpLastCableCount", "7", nullptr);
    EXPECT_EQ (optionText::lastRepatch (state), "Last repatch: 38% / 7 cables");

    // Hostile figures: no line for a density that is no number, and a count
    // that is none reads as no cables.
    for (const char* density : { "nan", "inf", "-inf", "1e99999" })
    {
        state.setProperty ("rpLastDensity", density, nullptr);
        EXPECT_TRUE (optionText::lastRepatch (state).isEmpty()) << density;
    }
    state.setProperty ("rpLastDensity", 0.5, nullptr);
    // A count that does not parse, or is missing, prints as 0 cables, while the density still
    // gives its line.
    state.setProperty ("rpLastCableCount", "lots", nullptr);
    EXPECT_EQ (optionText::lastRepatch (state), "Last repatch: 50% / 0 cables");
    state.removeProperty ("rpLastCableCount", nullptr);
    EXPECT_EQ (optionText::lastRepatch (state), "Last repatch: 50% / 0 cables");
}
