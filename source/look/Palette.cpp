/*
 * Holds the process-wide palette and finish state and fills them from fixed tables of finishes and
 * cable sets. applyTheme copies one finish's colour slots into colours, derives the plate midpoint
 * and three cap colours, then lets the chosen cable set override the finish's cables through
 * applyCableWay. Both functions clamp their index and store it in gThemeIndex or gCableWay, so the
 * two must agree: applyCableWay with set 0 reads whatever finish gThemeIndex names.
 * paletteIdentity folds the current colours, surface, gloss and theme generation into one 64-bit
 * value that callers can compare to tell when cached pictures are stale.
 */
#include "look/Palette.h"

#include <cstring>

namespace velunk
{

// Laid out by hand in rows and columns, which the formatter would re-pack.
// clang-format off

// Until a finish is applied the palette is "Classic Silver" with its own
// cables, except for a few hand-set values the finish would derive otherwise.
namespace colours
{
    // applyTheme overwrites this with the exact midpoint of panelHi and panelLo, so the starting
    // value holds only until the first finish is applied.
    juce::Colour panel       { 0xFFD6D5D0 };
    juce::Colour panelHi     { 0xFFDEDCD7 };
    juce::Colour panelLo     { 0xFFC7C6C1 };
    juce::Colour panelEdge   { 0xFF8F8F8A };
    juce::Colour cabinet     { 0xFF2B2018 };
    juce::Colour text        { 0xFF17171A };
    juce::Colour textDim     { 0xFF36363A };
    juce::Colour boxLine     { 0xFF232326 };
    juce::Colour accent      { 0xFF3D72B4 };
    juce::Colour headerLight { 0xFFE9E7E1 };
    juce::Colour knobBlue    { 0xFF3D72B4 };
    juce::Colour jackOrange  { 0xFFD0802E };
    // applyTheme derives capRed by mixing jackOrange toward this same constant, so after any
    // applyTheme this starting value is no longer kept.
    juce::Colour capRed      { 0xFFB43A32 };
    juce::Colour capBlue     { 0xFF3D72B4 };
    juce::Colour capCream    { 0xFFD8D2C0 };
    juce::Colour capBlack    { 0xFF232326 };
    // The six starting cables are the same values as Classic Silver's cable slots and the "Classic
    // bananas" set, so index 0 of either table reproduces them.
    std::array<juce::Colour, 6> cables { juce::Colour (0xFFCF8A3B), juce::Colour (0xFF4A7FC1),
                                         juce::Colour (0xFFC14A42), juce::Colour (0xFF5F9E6E),
                                         juce::Colour (0xFFD4C05A), juce::Colour (0xFF9A9AA2) };
    juce::Colour sigLow      { 0xFFD08432 };
    juce::Colour sigHigh     { 0xFFBFE8FF };
}
// clang-format on

int gThemeIndex = 0;
// Zero means the cable colours follow the finish; applyCableWay and applyTheme both keep it within
// 0..numCableWays - 1.
int gCableWay = 0;
float gGloss = 0.35f;
int gSurface = surfaceBrushed;
// Only ever incremented, so reapplying the same finish still yields a new paletteIdentity.
int gThemeGen = 0;
float gAuroraPhase = 0.0f;

// Every finish's secondary text reads at 4.5 : 1 on the dark end of its
// plate, with its shade (Brass and Copper plates end lighter for it), and a
// caption on Brass's pressed-button colour reads there too.
const std::array<ThemeDef, numThemes>& themeDefs()
{
    // clang-format off
    static const std::array<ThemeDef, numThemes> defs { {
        { "Classic Silver",
          { 0xFFDEDCD7, 0xFFC7C6C1, 0xFF8F8F8A, 0xFF2B2018, 0xFF17171A,
            0xFF36363A, 0xFF232326, 0xFF3D72B4, 0xFFE9E7E1, 0xFF3D72B4,
            0xFFD0802E, 0xFF3D72B4, 0xFFCF8A3B, 0xFF4A7FC1, 0xFFC14A42,
            0xFF5F9E6E, 0xFFD4C05A, 0xFF9A9AA2, 0xFFD08432, 0xFFBFE8FF },
          0.34f, 0 },
        { "Midnight",
          { 0xFF16161A, 0xFF0C0C0F, 0xFF36363E, 0xFF141210, 0xFFE8E6E0,
            0xFF9A98A0, 0xFFC9C9CF, 0xFF5A8FD6, 0xFFE9E7E1, 0xFF3A4A5E,
            0xFFD0802E, 0xFF4A6F9E, 0xFFB87333, 0xFF5A8FD6, 0xFFA04A58,
            0xFF4A9A7A, 0xFFC0A860, 0xFF8A8A96, 0xFFB87333, 0xFFCFE8FF },
          0.28f, 0 },
        { "Sunburst",
          { 0xFFE8DCC4, 0xFFD8C8A8, 0xFF9A8A6E, 0xFF3A2418, 0xFF2E2418,
            0xFF413729, 0xFF3A2E1E, 0xFFC05A28, 0xFFF0E6D2, 0xFFC05A28,
            0xFF8A3A2A, 0xFF8A6A3A, 0xFF8A3A2A, 0xFFC05A28, 0xFFD8A848,
            0xFF6A5A44, 0xFF9A7A4A, 0xFF4A3A28, 0xFF8A3A2A, 0xFFFFE8B0 },
          0.40f, 0 },
        { "Neon",
          { 0xFF1A1430, 0xFF120E24, 0xFF3A2E5E, 0xFF0A0816, 0xFFE8E0FF,
            0xFF9A8AC0, 0xFFFF4AD0, 0xFF2EE6D6, 0xFFE8E0FF, 0xFFD63AB8,
            0xFF2EE6D6, 0xFF7A5AFF, 0xFFFF4AD0, 0xFF2EE6D6, 0xFF7A5AFF,
            0xFFFF9A2E, 0xFF5AFF8A, 0xFFE8E0FF, 0xFFFF4AD0, 0xFF2EE6D6 },
          0.55f, 0 },
        { "Blueprint",
          { 0xFF1E3A5E, 0xFF16304E, 0xFF4A6A92, 0xFF10202E, 0xFFE6EEF8,
            0xFFA8C0D8, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFE6EEF8, 0xFFDCE8F4,
            0xFFE8B83A, 0xFF88AACC, 0xFFFFFFFF, 0xFFE8B83A, 0xFF88AACC,
            0xFFDCE8F4, 0xFFB0C8E0, 0xFF6A8AB2, 0xFF88AACC, 0xFFFFFFFF },
          0.16f, 0 },
        { "Aurora",
          { 0xFF121418, 0xFF0B0D10, 0xFF34383E, 0xFF0E100E, 0xFFE6ECE6,
            0xFF96A09A, 0xFFBCC8C0, 0xFF40D0A0, 0xFFE6ECE6, 0xFF40D0A0,
            0xFFD0A040, 0xFF50B090, 0xFF40D0A0, 0xFF50B0D0, 0xFF9A70D0,
            0xFFD0A040, 0xFF70D060, 0xFFBCC8C0, 0xFF40D0A0, 0xFFD0F0FF },
          0.44f, 0 },
        { "Chrome",
          { 0xFFF2F4F7, 0xFFC2C8D2, 0xFF70767F, 0xFF1B1E22, 0xFF14161A,
            0xFF35383D, 0xFF20242A, 0xFF2F6EA8, 0xFFF0F3F7, 0xFFB9C2CD,
            0xFF8894A2, 0xFF6F8296, 0xFF1F3A6B, 0xFF8C2732, 0xFF1F5C46,
            0xFF2B2F36, 0xFFC06A1A, 0xFF5C2F6B, 0xFF1F3A6B, 0xFFBFE8FF },
          1.00f, 0 },
        { "Brass",
          { 0xFFF0DCA8, 0xFFD5B669, 0xFF8A6A24, 0xFF2A1E10, 0xFF2A2008,
            0xFF392F13, 0xFF3A2C10, 0xFFB8862C, 0xFFF4E6BC, 0xFFD8B258,
            0xFF8E621C, 0xFF8F7028, 0xFF164A5E, 0xFF7A1F2C, 0xFF23303F,
            0xFF2F6B52, 0xFFF2E6C8, 0xFF4A2360, 0xFF164A5E, 0xFFFFF2C8 },
          0.94f, 0 },
        { "Copper",
          { 0xFFE8B898, 0xFFD69B78, 0xFF7D3E22, 0xFF251409, 0xFF2B1608,
            0xFF321C10, 0xFF35190C, 0xFFA8532A, 0xFFF2D2BA, 0xFFC07048,
            0xFF8A3C18, 0xFF8F5030, 0xFF12525E, 0xFF1D2F5C, 0xFFF0E2D2,
            0xFF2A2622, 0xFF2F6B45, 0xFF6B2246, 0xFF12525E, 0xFFFFDCC0 },
          0.86f, 0 },
        { "Carbon",
          { 0xFF2A2C30, 0xFF17181B, 0xFF45484E, 0xFF0D0E10, 0xFFE4E6EA,
            0xFF9195A0, 0xFFB8BCC4, 0xFFE23C3C, 0xFFE4E6EA, 0xFF3C3F46,
            0xFFE23C3C, 0xFF5A5F68, 0xFFE23C3C, 0xFF5A5F68, 0xFF8A8F98,
            0xFFC0C4CC, 0xFF9A3030, 0xFF70757E, 0xFFE23C3C, 0xFFDFE3EA },
          0.62f, 0 },
        { "Sea Foam",
          { 0xFFDFF0E8, 0xFFB6D8C9, 0xFF6F9486, 0xFF14302A, 0xFF123028,
            0xFF2B423A, 0xFF1E4038, 0xFF2F8F78, 0xFFE6F4EE, 0xFF2F8F78,
            0xFFCF7A4A, 0xFF4FA890, 0xFFC4502F, 0xFF1F3F6B, 0xFF6B2A5C,
            0xFFB8862C, 0xFF26302E, 0xFF186054, 0xFFC4502F, 0xFFE0FFF4 },
          0.38f, 0 },
        { "Oxblood",
          { 0xFF4A1E22, 0xFF2E1114, 0xFF6D3238, 0xFF180A0C, 0xFFF0DCD8,
            0xFFB08C88, 0xFFDCC0BC, 0xFFD8A24A, 0xFFF0DCD8, 0xFF8A2F36,
            0xFFD8A24A, 0xFF9A4A50, 0xFFD8A24A, 0xFF8A2F36, 0xFFC07A80,
            0xFF6A2228, 0xFFE0C090, 0xFF44161A, 0xFF8A2F36, 0xFFFFD8B0 },
          0.50f, 0 },
        { "Saucer Chrome",
          { 0xFFE6ECF2, 0xFFB8C6D4, 0xFF7A8A9A, 0xFF12161C, 0xFF10161C,
            0xFF2A333C, 0xFF1C2229, 0xFF36C8E0, 0xFFF0F6FC, 0xFF5A7F9E,
            0xFF36C8E0, 0xFF7FA8C8, 0xFF36C8E0, 0xFFB44AE0, 0xFF7FE0C0,
            0xFFE0A83A, 0xFF6A7F9E, 0xFFE6ECF2, 0xFFB44AE0, 0xFF9FF0FF },
          0.95f, 2 },
        { "Hull Plating",
          { 0xFF33383D, 0xFF212529, 0xFF4D545C, 0xFF0E1013, 0xFFD8DEE4,
            0xFF9299A2, 0xFFB4BCC4, 0xFFE08A2E, 0xFFD8DEE4, 0xFF566068,
            0xFFE08A2E, 0xFF5F7A8C, 0xFFE08A2E, 0xFF5F7A8C, 0xFFA8503C,
            0xFF4F8A6A, 0xFFB4A04C, 0xFF7A828A, 0xFFE08A2E, 0xFFBFD8E8 },
          0.30f, 1 },
        { "Xenoglyph",
          { 0xFF1B2B26, 0xFF101D19, 0xFF33564C, 0xFF070D0B, 0xFFC8E8D8,
            0xFF7FA294, 0xFFA8C8B8, 0xFF58E0A0, 0xFFC8E8D8, 0xFF2F5A4A,
            0xFF58E0A0, 0xFF3F7A68, 0xFF58E0A0, 0xFFE0D06A, 0xFF3F9A7A,
            0xFFB46AE0, 0xFF88C4A8, 0xFF2A4A3E, 0xFF58E0A0, 0xFFD8FFE8 },
          0.22f, 3 },
        { "Reactor Core",
          { 0xFF14151F, 0xFF0A0A11, 0xFF2E3350, 0xFF05050A, 0xFFE4E6F8,
            0xFF9098C0, 0xFFC0C6E8, 0xFF3AFFD0, 0xFFE4E6F8, 0xFF262C48,
            0xFFFF4A9E, 0xFF4A5A90, 0xFF3AFFD0, 0xFFFF4A9E, 0xFF6A8AFF,
            0xFFFFD23A, 0xFFB46AFF, 0xFF8090C0, 0xFFFF4A9E, 0xFF9FFFE8 },
          0.55f, 4 },
        { "Abduction Beam",
          { 0xFF101A10, 0xFF08110A, 0xFF2A4A2A, 0xFF040804, 0xFFD8F8C8,
            0xFF8AB080, 0xFFB8D8A8, 0xFF8FFF3A, 0xFFD8F8C8, 0xFF2A4420,
            0xFF8FFF3A, 0xFF4A7A34, 0xFF8FFF3A, 0xFFD8FF8A, 0xFF4A9A2A,
            0xFFE0E04A, 0xFF9AC878, 0xFF2E4A24, 0xFF8FFF3A, 0xFFEAFFC8 },
          0.42f, 4 },
    } };
    // clang-format on
    return defs;
}

// Entry 0's stored colours are all zero and applyCableWay never reads them.
const std::array<CableWay, numCableWays>& cableWays()
{
    static const std::array<CableWay, numCableWays> ways { {
        { "Match the finish", { 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000 } },
        { "Classic bananas", { 0xFFCF8A3B, 0xFF4A7FC1, 0xFFC14A42, 0xFF5F9E6E, 0xFFD4C05A, 0xFF9A9AA2 } },
        { "Studio blacks", { 0xFF2E2E32, 0xFF4A4A50, 0xFF1C1C20, 0xFF5E5E66, 0xFF38383E, 0xFF26262A } },
        { "Highlighter", { 0xFFFF3EA5, 0xFF2EE6D6, 0xFFB4FF3A, 0xFFFF9A2E, 0xFF7A5AFF, 0xFFFFE83A } },
        { "Pastel", { 0xFFF2A9C4, 0xFFA9D8F2, 0xFFC6E8B0, 0xFFF6D9A0, 0xFFCBB8EA, 0xFFF0ECE0 } },
        { "Signal corps", { 0xFFB03A2E, 0xFF1F6F4A, 0xFFCF9B1A, 0xFF2A4F8A, 0xFF6A4A2A, 0xFFE4E0D4 } },
        { "Copper + ice", { 0xFFB87333, 0xFFCFE8FF, 0xFF8A4F22, 0xFF9FD4F0, 0xFFE0A074, 0xFF6F97AD } },
    } };
    return ways;
}

// Must run before painting in a new finish; every colours value except the ones written only by
// applyCableWay is replaced here.
void applyTheme (int index)
{
    // Out-of-range input is pinned to an end: 20 becomes 16 ("Abduction Beam") and -3 becomes 0
    // ("Classic Silver").
    gThemeIndex = juce::jlimit (0, numThemes - 1, index);
    const auto& def = themeDefs()[(size_t) gThemeIndex];

    using S = ThemeDef::Slot;
    colours::panelHi = def.colour (S::slotPanelHi);
    colours::panelLo = def.colour (S::slotPanelLo);
    // panel is not stored in the table; it is the halfway blend of the two gradient ends, for
    // Classic Silver's red channel 222 and 199 giving about 210.
    colours::panel = colours::panelHi.interpolatedWith (colours::panelLo, 0.5f);
    colours::panelEdge = def.colour (S::slotPanelEdge);
    colours::cabinet = def.colour (S::slotCabinet);
    colours::text = def.colour (S::slotText);
    colours::textDim = def.colour (S::slotTextDim);
    colours::boxLine = def.colour (S::slotBoxLine);
    colours::accent = def.colour (S::slotAccent);
    colours::headerLight = def.colour (S::slotHeaderLight);
    colours::knobBlue = def.colour (S::slotKnobBlue);
    colours::jackOrange = def.colour (S::slotJackOrange);
    colours::capBlue = def.colour (S::slotCapBlue);
    // Six cable slots run from slotCables to slotCables + 5, so i never reaches slotSigLow.
    for (int i = 0; i < 6; ++i)
        colours::cables[(size_t) i] = def.colour (S::slotCables + i);

    // A chosen cable set wins over the finish's cables at once.
    applyCableWay (gCableWay);

    // The signal colours come from the finish alone; applyCableWay writes only the cables, so a
    // cable set never changes them.
    colours::sigLow = def.colour (S::slotSigLow);
    colours::sigHigh = def.colour (S::slotSigHigh);

    // Each cap colour is derived, not stored: capRed lies 45% of the way from the finish's
    // jackOrange toward a fixed red, so it follows the finish while staying reddish.
    colours::capRed = def.colour (S::slotJackOrange).interpolatedWith (juce::Colour (0xFFB43A32), 0.45f);
    colours::capCream = def.colour (S::slotHeaderLight).darker (0.18f);
    colours::capBlack = def.colour (S::slotBoxLine).darker (0.35f);

    gGloss = def.gloss;
    gSurface = def.surface;
    // Raised last, after every colour and the gloss and surface are final, so a paletteIdentity
    // taken after this call reflects the whole new finish.
    ++gThemeGen;
}

// Can be called on its own from a menu; it changes only the six cables and gCableWay, leaving
// gThemeGen and the rest of the palette untouched.
void applyCableWay (int index)
{
    // For example 9 becomes 6 ("Copper + ice") and -1 becomes 0, the finish's own cables.
    gCableWay = juce::jlimit (0, numCableWays - 1, index);

    if (gCableWay == 0)
    {
        // gThemeIndex is a writable global, so it is clamped again here before indexing rather
        // than trusted to be in range.
        const auto& def = themeDefs()[(size_t) juce::jlimit (0, numThemes - 1, gThemeIndex)];
        for (int i = 0; i < 6; ++i)
            colours::cables[(size_t) i] = def.colour (ThemeDef::slotCables + i);
        return;
    }

    // Sets 1 to 6 replace all six cables with their stored colours.
    const auto& way = cableWays()[(size_t) gCableWay];
    for (int i = 0; i < 6; ++i)
        colours::cables[(size_t) i] = way.colour (i);
}

// Collects the palette into one number in the FNV-1a manner, but mixing whole values rather than
// bytes.
juce::uint64 paletteIdentity()
{
    // The standard 64-bit FNV offset basis; 1099511628211 below is the matching FNV prime.
    juce::uint64 h = 14695981039346656037ull;
    const auto mix = [&h] (juce::uint64 v)
    {
        h ^= v;
        h *= 1099511628211ull;
    };
    // Sixteen colours are mixed in fixed order; the cables, sigLow and sigHigh are not, so a
    // change of cable set alone leaves the result as it was.
    for (const auto* c : { &colours::panel, &colours::panelHi, &colours::panelLo, &colours::panelEdge,
                           &colours::cabinet, &colours::text, &colours::textDim, &colours::boxLine, &colours::accent,
                           &colours::headerLight, &colours::knobBlue, &colours::jackOrange, &colours::capRed,
                           &colours::capBlue, &colours::capCream, &colours::capBlack })
        mix (c->getARGB());
    // Cast through uint32 so a negative int widens without sign extension, matching how the 32-bit
    // ARGB values are widened.
    mix ((juce::uint64) (juce::uint32) gSurface);
    // Since gThemeGen changes on every applyTheme, two applications of the same finish still give
    // different identities.
    mix ((juce::uint64) (juce::uint32) gThemeGen);
    float gloss = gGloss;
    juce::uint32 glossBits = 0;
    // The float's bit pattern is copied out rather than converted, so gloss values that would
    // round to the same integer, such as 0.34 and 0.35, still hash differently.
    std::memcpy (&glossBits, &gloss, sizeof (glossBits));
    mix (glossBits);
    return h;
}

} // namespace velunk
