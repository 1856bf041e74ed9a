/*
 * Maps a kind code to its plate and drawer titles by a linear scan of a fixed 21-row table. It
 * also derives a kind code from a module key by stripping the key's trailing instance mark.
 */
#include "panels/KindFacts.h"

#include <array>

namespace velunk
{

namespace
{
constexpr std::array<KindTitles, 21> titles { {
    { "midi", "TRANSLATOR", "MIDI TO CONTROL VOLTAGE" },
    { "kbd", "CONTACT PLATE", "CAPACITIVE TOUCH KEYS" },
    { "osc", "WAVEFORM REACTOR", "DUAL FOLDING OSCILLATOR" },
    { "env", "THRUSTER ARRAY", "FOUR INDEPENDENT ENVELOPES" },
    { "lpg", "IRIS GATE", "FOUR OPTOCOUPLER GATES" },
    { "flt", "PRISM", "TRIPLE MORPHING FILTER" },
    { "seq", "FLIGHT PATH", "16-STAGE SEQUENCER" },
    { "rot", "ORBIT", "TWELVE-STAGE CIRCULAR SEQUENCER" },
    { "spc", "SPECTRA", "SIXTEEN-BAND FILTER BANK" },
    { "dly", "TIME RIFT", "DELAY" },
    { "rev", "VOID CHAMBER", "REVERB" },
    { "sou", "UNCERTAINTY DRIVE", "NOISE + RANDOM VOLTAGES" },
    { "pen", "PULSAR", "CLOCK + RATCHET" },
    { "mm", "UTILITY BAY", "FOUR SWAPPABLE BAYS" },
    { "mix", "CONFLUX", "MIXER + PREAMP" },
    { "rtr", "VECTOR FIELD", "QUAD SPATIAL ROUTER" },
    { "loop", "MEMORY CORE", "LOOP RECORDER" },
    { "tws", "WARP CORE", "WAVEFOLDING OSCILLATOR" },
    { "shf", "DOPPLER", "FREQUENCY SHIFTER" },
    { "out", "THE BRIDGE", "OUTPUT + MASTER" },
    { "prg", "FLIGHT COMPUTER", "8-SLOT PRESET COMPUTER" },
} };
} // namespace

const KindTitles* kindTitles (const juce::String& kindCode)
{
    // The comparison is exact and case-sensitive, and the first matching row wins.
    for (const auto& row : titles)
        if (kindCode == row.code)
            return &row;
    return nullptr;
}

juce::String kindCodeOf (const juce::String& moduleKey)
{
    int n = moduleKey.length();
    // Stopping at n = 2 keeps the first character. So "osc12" goes 5 → 4 → 3, stopping at 'c', and
    // gives "osc". An all-capital key such as "ABC" keeps "A", and an empty key comes back empty.
    while (n >= 2)
    {
        const auto c = moduleKey[n - 1];
        if (! (juce::CharacterFunctions::isDigit (c) || (c >= 'A' && c <= 'Z')))
            break;
        --n;
    }
    return moduleKey.substring (0, n);
}

} // namespace velunk
