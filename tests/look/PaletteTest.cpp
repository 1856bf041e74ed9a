/*
 * Checks the finish and cable-set tables against the process-wide palette: the start-up values,
 * what applyTheme writes for each finish, what applyCableWay replaces, how out-of-range indices
 * clamp, and when gThemeGen counts up. Each test that changes the palette holds a PaletteGuard, so
 * the next test starts from the program's own palette. Expected colours are packed literals
 * compared through argb(), and several are also checked against the table slots so a colour
 * landing in the wrong variable shows up.
 */
#include "look/KnobLook.h"
#include "look/Palette.h"
#include "look/PaletteGuard.h"

#include <gtest/gtest.h>

namespace
{

using namespace velunk;
using velunk::test::PaletteGuard;

// Builds a colour from one packed 0xAARRGGBB value, so the tables below can hold plain integers.
juce::Colour argb (juce::uint32 value)
{
    return juce::Colour (value);
}

// All eighteen named colours, including the two signal colours that PaletteGuard keeps in a
// separate array. The scribble step uses this list to blank every one of them before a finish is
// applied.
std::vector<juce::Colour*> everyNamedColour()
{
    using namespace colours;
    return { &panel,       &panelHi,  &panelLo,    &panelEdge, &cabinet, &text,     &textDim,  &boxLine, &accent,
             &headerLight, &knobBlue, &jackOrange, &capRed,    &capBlue, &capCream, &capBlack, &sigLow,  &sigHigh };
}

// Runs without a guard: it reads the globals as they stand, which the guards in the other tests
// put back after each one.
TEST (Palette, ProgramStartsWithClassicSilverAndItsHandSetValues)
{
    EXPECT_EQ (gThemeIndex, 0);
    EXPECT_EQ (gCableWay, 0);
    EXPECT_EQ (gSurface, 0);
    EXPECT_EQ (gThemeGen, 0);
    EXPECT_FLOAT_EQ (gGloss, 0.35f);
    EXPECT_FLOAT_EQ (gAuroraPhase, 0.0f);

    // Where the start palette differs from what applying finish 0 would give.
    EXPECT_EQ (colours::panel, argb (0xFFD6D5D0));
    EXPECT_EQ (colours::capRed, argb (0xFFB43A32));
    EXPECT_EQ (colours::capCream, argb (0xFFD8D2C0));
    EXPECT_EQ (colours::capBlack, argb (0xFF232326));

    // The remaining start-up colours equal finish 0's table entries, read through the same slots
    // applyTheme uses.
    const auto& silver = themeDefs()[0];
    EXPECT_EQ (colours::panelHi, silver.colour (ThemeDef::slotPanelHi));
    EXPECT_EQ (colours::accent, silver.colour (ThemeDef::slotAccent));
    EXPECT_EQ (colours::capBlue, silver.colour (ThemeDef::slotCapBlue));
    EXPECT_EQ (colours::sigHigh, silver.colour (ThemeDef::slotSigHigh));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (colours::cables[(size_t) i], silver.colour (ThemeDef::slotCables + i));
}

// One row per finish in table order: a few of its listed colours, the gloss and surface number it
// sets, and the text colour the menu highlight should get.
struct FinishCase
{
    const char* name;
    juce::uint32 panelHi, accent, jackOrange, cable5, sigHigh;
    float gloss;
    int surface;
    bool darkMenuText; // black highlighted text stands further from the accent than white
};

// Indexed by finish number. The next test asserts its length equals numThemes, so a new finish
// needs a row here.
const FinishCase finishCases[] = {
    { "Classic Silver", 0xFFDEDCD7, 0xFF3D72B4, 0xFFD0802E, 0xFF9A9AA2, 0xFFBFE8FF, 0.34f, 0, false },
    { "Midnight", 0xFF16161A, 0xFF5A8FD6, 0xFFD0802E, 0xFF8A8A96, 0xFFCFE8FF, 0.28f, 0, true },
    { "Sunburst", 0xFFE8DCC4, 0xFFC05A28, 0xFF8A3A2A, 0xFF4A3A28, 0xFFFFE8B0, 0.40f, 0, true },
    { "Neon", 0xFF1A1430, 0xFF2EE6D6, 0xFF2EE6D6, 0xFFE8E0FF, 0xFF2EE6D6, 0.55f, 0, true },
    { "Blueprint", 0xFF1E3A5E, 0xFFFFFFFF, 0xFFE8B83A, 0xFF6A8AB2, 0xFFFFFFFF, 0.16f, 0, true },
    { "Aurora", 0xFF121418, 0xFF40D0A0, 0xFFD0A040, 0xFFBCC8C0, 0xFFD0F0FF, 0.44f, 0, true },
    { "Chrome", 0xFFF2F4F7, 0xFF2F6EA8, 0xFF8894A2, 0xFF5C2F6B, 0xFFBFE8FF, 1.00f, 0, false },
    { "Brass", 0xFFF0DCA8, 0xFFB8862C, 0xFF8E621C, 0xFF4A2360, 0xFFFFF2C8, 0.94f, 0, true },
    { "Copper", 0xFFE8B898, 0xFFA8532A, 0xFF8A3C18, 0xFF6B2246, 0xFFFFDCC0, 0.86f, 0, false },
    { "Carbon", 0xFF2A2C30, 0xFFE23C3C, 0xFFE23C3C, 0xFF70757E, 0xFFDFE3EA, 0.62f, 0, true },
    { "Sea Foam", 0xFFDFF0E8, 0xFF2F8F78, 0xFFCF7A4A, 0xFF186054, 0xFFE0FFF4, 0.38f, 0, true },
    { "Oxblood", 0xFF4A1E22, 0xFFD8A24A, 0xFFD8A24A, 0xFF44161A, 0xFFFFD8B0, 0.50f, 0, true },
    { "Saucer Chrome", 0xFFE6ECF2, 0xFF36C8E0, 0xFF36C8E0, 0xFFE6ECF2, 0xFF9FF0FF, 0.95f, 2, true },
    { "Hull Plating", 0xFF33383D, 0xFFE08A2E, 0xFFE08A2E, 0xFF7A828A, 0xFFBFD8E8, 0.30f, 1, true },
    { "Xenoglyph", 0xFF1B2B26, 0xFF58E0A0, 0xFF58E0A0, 0xFF2A4A3E, 0xFFD8FFE8, 0.22f, 3, true },
    { "Reactor Core", 0xFF14151F, 0xFF3AFFD0, 0xFFFF4A9E, 0xFF8090C0, 0xFF9FFFE8, 0.55f, 4, true },
    { "Abduction Beam", 0xFF101A10, 0xFF8FFF3A, 0xFF8FFF3A, 0xFF2E4A24, 0xFFEAFFC8, 0.42f, 4, true },
};

TEST (Palette, EveryFinishFillsThePaletteFromItsRow)
{
    // An assert rather than an expect, so a short table stops the test before finishCases[i] is
    // read past its end.
    ASSERT_EQ (std::size (finishCases), (size_t) numThemes);

    for (int i = 0; i < numThemes; ++i)
    {
        SCOPED_TRACE (i);
        const auto& want = finishCases[i];
        const auto& def = themeDefs()[(size_t) i];
        // One guard per iteration, so every finish is applied over the start palette and the
        // scribbled values never leak into the next iteration.
        PaletteGuard guard;

        // Scribbled first, so a colour the finish forgets to set shows up; this
        // is also how the animated finish's recoloured entries come back.
        for (auto* c : everyNamedColour())
            *c = juce::Colours::transparentBlack;
        colours::cables.fill (juce::Colours::transparentBlack);

        // Cable set 0 first, so applyTheme takes the cables from the finish's own slots and the
        // cable checks below can compare against def.
        applyCableWay (0);
        applyTheme (i);

        EXPECT_EQ (gThemeIndex, i);
        EXPECT_STREQ (def.name, want.name);
        EXPECT_FLOAT_EQ (gGloss, want.gloss);
        EXPECT_EQ (gSurface, want.surface);
        EXPECT_EQ (colours::panelHi, argb (want.panelHi));
        EXPECT_EQ (colours::accent, argb (want.accent));
        EXPECT_EQ (colours::jackOrange, argb (want.jackOrange));
        EXPECT_EQ (colours::cables[5], argb (want.cable5));
        EXPECT_EQ (colours::sigHigh, argb (want.sigHigh));

        // Every table colour lands in its own variable.
        const std::pair<juce::Colour, int> slots[] = {
            { colours::panelHi, ThemeDef::slotPanelHi },
            { colours::panelLo, ThemeDef::slotPanelLo },
            { colours::panelEdge, ThemeDef::slotPanelEdge },
            { colours::cabinet, ThemeDef::slotCabinet },
            { colours::text, ThemeDef::slotText },
            { colours::textDim, ThemeDef::slotTextDim },
            { colours::boxLine, ThemeDef::slotBoxLine },
            { colours::accent, ThemeDef::slotAccent },
            { colours::headerLight, ThemeDef::slotHeaderLight },
            { colours::knobBlue, ThemeDef::slotKnobBlue },
            { colours::jackOrange, ThemeDef::slotJackOrange },
            { colours::capBlue, ThemeDef::slotCapBlue },
            { colours::sigLow, ThemeDef::slotSigLow },
            { colours::sigHigh, ThemeDef::slotSigHigh },
        };
        // Compares with def.colour(slot) rather than literals, so every listed slot is covered,
        // not just the five columns in finishCases.
        for (const auto& [got, slot] : slots)
            EXPECT_EQ (got, def.colour (slot)) << "slot " << slot;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (colours::cables[(size_t) k], def.colour (ThemeDef::slotCables + k)) << "cable " << k;

        // The colours the finish derives rather than lists.
        EXPECT_EQ (colours::panel, colours::panelHi.interpolatedWith (colours::panelLo, 0.5f));
        // capRed sits 45 % of the way from jackOrange to a fixed colour, so it follows each
        // finish's jack colour without matching it.
        EXPECT_EQ (colours::capRed, colours::jackOrange.interpolatedWith (argb (0xFFB43A32), 0.45f));
        EXPECT_EQ (colours::capCream, colours::headerLight.darker (0.18f));
        EXPECT_EQ (colours::capBlack, colours::boxLine.darker (0.35f));

        // applyPalette runs after applyTheme, so the menu, combo box and bubble colours read here
        // come from this finish's palette.
        VelunkLookAndFeel lf;
        lf.applyPalette();
        EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId),
                   want.darkMenuText ? juce::Colours::black : juce::Colours::white);
        EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), colours::accent);
        EXPECT_EQ (lf.findColour (juce::ComboBox::backgroundColourId), colours::panelHi.brighter (0.1f));
        EXPECT_EQ (lf.findColour (juce::BubbleComponent::backgroundColourId), colours::panelLo.darker (0.35f));
    }
}

// First and last of the six cables for each cable set. Row 0 holds zeros because set 0 takes the
// finish's own cables, which the loop checks through the finish table instead.
struct CableWayCase
{
    const char* name;
    juce::uint32 first, last;
};

const CableWayCase cableWayCases[] = {
    { "Match the finish", 0, 0 },
    { "Classic bananas", 0xFFCF8A3B, 0xFF9A9AA2 },
    { "Studio blacks", 0xFF2E2E32, 0xFF26262A },
    { "Highlighter", 0xFFFF3EA5, 0xFFFFE83A },
    { "Pastel", 0xFFF2A9C4, 0xFFF0ECE0 },
    { "Signal corps", 0xFFB03A2E, 0xFFE4E0D4 },
    { "Copper + ice", 0xFFB87333, 0xFF6F97AD },
};

TEST (Palette, EveryCableSetReplacesTheSixCablesAndNothingElse)
{
    ASSERT_EQ (std::size (cableWayCases), (size_t) numCableWays);
    const int finish = 9; // Carbon: its own cables differ from every set

    for (int k = 0; k < numCableWays; ++k)
    {
        SCOPED_TRACE (k);
        const auto& want = cableWayCases[k];
        PaletteGuard guard;
        applyTheme (finish);
        const auto accent = colours::accent;
        // Kept so the test can show that a cable set leaves gThemeGen and the accent as applyTheme
        // left them.
        const int gen = gThemeGen;

        applyCableWay (k);

        EXPECT_STREQ (cableWays()[(size_t) k].name, want.name);
        EXPECT_EQ (gCableWay, k);
        EXPECT_EQ (gThemeGen, gen);
        EXPECT_EQ (colours::accent, accent);
        for (int c = 0; c < 6; ++c)
        {
            // Set 0 means the current finish's own cable slots (Carbon's here); any other set
            // supplies its own six colours.
            const auto expected = k == 0 ? themeDefs()[finish].colour (ThemeDef::slotCables + c)
                                         : cableWays()[(size_t) k].colour (c);
            EXPECT_EQ (colours::cables[(size_t) c], expected) << "cable " << c;
        }
        // Literal ends are checked only for k > 0, since row 0's zeros are placeholders.
        if (k > 0)
        {
            EXPECT_EQ (colours::cables[0], argb (want.first));
            EXPECT_EQ (colours::cables[5], argb (want.last));
        }
    }
}

// The chosen set is kept in gCableWay and survives applyTheme: after switching to Brass the
// Highlighter cables remain while the accent changes. Only choosing set 0 brings back the finish's
// cables.
TEST (Palette, ChosenCableSetOutlivesAFinishChangeUntilMatchIsChosen)
{
    PaletteGuard guard;
    applyTheme (0);
    applyCableWay (3); // Highlighter

    applyTheme (7); // Brass
    EXPECT_EQ (gCableWay, 3);
    EXPECT_EQ (colours::cables[0], argb (0xFFFF3EA5));
    EXPECT_EQ (colours::cables[5], argb (0xFFFFE83A));
    EXPECT_EQ (colours::accent, argb (0xFFB8862C));

    applyCableWay (0); // Brass's own cables, at once
    // Brass's own cable slots: first, fifth and last.
    EXPECT_EQ (colours::cables[0], argb (0xFF164A5E));
    EXPECT_EQ (colours::cables[4], argb (0xFFF2E6C8));
    EXPECT_EQ (colours::cables[5], argb (0xFF4A2360));
}

// Indices clamp to the nearest end: -3 gives finish 0, 40 gives 16 (the last of seventeen), -1
// gives cable set 0 and 99 gives set 6 (the last of seven).
TEST (Palette, IndicesOutOfRangeTakeTheNearestRow)
{
    PaletteGuard guard;

    applyTheme (-3);
    EXPECT_EQ (gThemeIndex, 0);
    EXPECT_EQ (colours::panelHi, argb (0xFFDEDCD7));

    applyTheme (40);
    EXPECT_EQ (gThemeIndex, 16);
    EXPECT_EQ (colours::accent, argb (0xFF8FFF3A));

    applyCableWay (-1);
    EXPECT_EQ (gCableWay, 0);
    // After clamping to set 0, the cables come from finish 16, still applied from above; its first
    // cable is expected to equal the accent literal checked before.
    EXPECT_EQ (colours::cables[0], argb (0xFF8FFF3A));

    applyCableWay (99);
    EXPECT_EQ (gCableWay, 6);
    EXPECT_EQ (colours::cables[0], argb (0xFFB87333));
}

// gThemeGen counts calls to applyTheme, not changes: reapplying finish 2 still adds one, cable
// sets add nothing, and a clamped index still counts once.
TEST (Palette, GenerationRisesOncePerFinishAppliedEvenTheSameOne)
{
    PaletteGuard guard;
    const int start = gThemeGen;

    applyTheme (2);
    EXPECT_EQ (gThemeGen, start + 1);
    applyTheme (2);
    EXPECT_EQ (gThemeGen, start + 2);
    applyCableWay (4);
    applyCableWay (0);
    EXPECT_EQ (gThemeGen, start + 2);
    applyTheme (99);
    EXPECT_EQ (gThemeGen, start + 3);
}

} // namespace
