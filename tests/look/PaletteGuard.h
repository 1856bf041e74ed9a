/*
 * Saves the process-wide palette colours and finish globals when built and writes them all back
 * when destroyed, so a test can apply finishes and cable sets freely inside one scope. take() and
 * put() walk the same pointer list from namedColours(), so each named colour goes back to the
 * variable it was read from. The cable array, the two signal colours and the six finish globals
 * are copied field by field.
 */
#pragma once

#include "look/Palette.h"

#include <array>

namespace velunk::test
{

// The palette and the finish state are process-wide; a test that applies a
// finish holds one of these so that the tests after it still see the palette
// the program starts with.
class PaletteGuard
{
public:
    PaletteGuard() : saved (take()) {}
    ~PaletteGuard() { put (saved); }

    // Not copyable, so each snapshot is written back exactly once, by the guard that took it.
    PaletteGuard (const PaletteGuard&) = delete;
    PaletteGuard& operator= (const PaletteGuard&) = delete;

private:
    struct Snapshot
    {
        std::array<juce::Colour, 16> named;
        std::array<juce::Colour, 6> cables;
        std::array<juce::Colour, 2> signal;
        int themeIndex, cableWay, surface, themeGen;
        float gloss, auroraPhase;
    };

    // This order is the storage order of Snapshot::named, and take and put both index through it.
    // A new named colour means growing the size 16 both here and in Snapshot.
    static std::array<juce::Colour*, 16> namedColours()
    {
        using namespace colours;
        return { &panel,  &panelHi,     &panelLo,  &panelEdge,  &cabinet, &text,    &textDim,  &boxLine,
                 &accent, &headerLight, &knobBlue, &jackOrange, &capRed,  &capBlue, &capCream, &capBlack };
    }

    static Snapshot take()
    {
        Snapshot s {};
        auto named = namedColours();
        for (size_t i = 0; i < named.size(); ++i)
            s.named[i] = *named[i];
        s.cables = colours::cables;
        s.signal = { colours::sigLow, colours::sigHigh };
        s.themeIndex = gThemeIndex;
        s.cableWay = gCableWay;
        s.surface = gSurface;
        s.themeGen = gThemeGen;
        s.gloss = gGloss;
        s.auroraPhase = gAuroraPhase;
        return s;
    }

    static void put (const Snapshot& s)
    {
        auto named = namedColours();
        for (size_t i = 0; i < named.size(); ++i)
            *named[i] = s.named[i];
        colours::cables = s.cables;
        colours::sigLow = s.signal[0];
        colours::sigHigh = s.signal[1];
        gThemeIndex = s.themeIndex;
        gCableWay = s.cableWay;
        gSurface = s.surface;
        gThemeGen = s.themeGen;
        gGloss = s.gloss;
        gAuroraPhase = s.auroraPhase;
    }

    // Filled in the constructor's initialiser, before the test body can change anything.
    Snapshot saved;
};

} // namespace velunk::test
