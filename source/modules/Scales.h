#pragma once

// The musical scales of the sequencers and the quantiser that maps a 0 … 10 V
// stage knob onto three octaves of a scale. The Flight Path and the Orbit share
// both, so a scale choice sounds the same on either sequencer.

#include <array>
#include <cstdint>

namespace velunk
{

struct ScaleDef
{
    const char* name;
    int32_t count;
    int32_t steps[12]; // semitones above the root; entries after count are 0
};

namespace scales
{

constexpr int numScales = 16;

inline const std::array<ScaleDef, numScales>& table() noexcept
{
    static constexpr std::array<ScaleDef, numScales> t { {
        { "CHROMATIC", 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "MAJOR", 7, { 0, 2, 4, 5, 7, 9, 11 } },
        { "MINOR", 7, { 0, 2, 3, 5, 7, 8, 10 } },
        { "HARM MINOR", 7, { 0, 2, 3, 5, 7, 8, 11 } },
        { "MEL MINOR", 7, { 0, 2, 3, 5, 7, 9, 11 } },
        { "DORIAN", 7, { 0, 2, 3, 5, 7, 9, 10 } },
        { "PHRYGIAN", 7, { 0, 1, 3, 5, 7, 8, 10 } },
        { "LYDIAN", 7, { 0, 2, 4, 6, 7, 9, 11 } },
        { "MIXOLYDIAN", 7, { 0, 2, 4, 5, 7, 9, 10 } },
        { "LOCRIAN", 7, { 0, 1, 3, 5, 6, 8, 10 } },
        { "MAJ PENT", 5, { 0, 2, 4, 7, 9 } },
        { "MIN PENT", 5, { 0, 3, 5, 7, 10 } },
        { "BLUES", 6, { 0, 3, 5, 6, 7, 10 } },
        { "WHOLE TONE", 6, { 0, 2, 4, 6, 8, 10 } },
        { "HIRAJOSHI", 5, { 0, 2, 3, 7, 8 } },
        { "PHRYG DOM", 7, { 0, 1, 4, 5, 7, 8, 11 } },
    } };
    return t;
}

// A scale index from a choice value: out-of-range indices land on the nearest scale.
inline const ScaleDef& byIndex (int index) noexcept
{
    return table()[(size_t) (index < 0 ? 0 : (index >= numScales ? numScales - 1 : index))];
}

// Maps a stage value in volts onto the scale: the knob's 0 … 10 V covers the
// 3 × count degrees of three octaves, starting one octave below the root, at
// 0.1 V a semitone with note 60 at 0 V. NaN and values outside the range land
// on the lowest or highest degree.
inline float quantise (const ScaleDef& scale, int root, float volts) noexcept
{
    const int32_t c = scale.count;
    const int32_t top = 3 * c - 1;
    const float position = (float) (3 * c) * volts / 10.0f;

    int32_t j = 0;
    if (position >= (float) top)
        j = top;
    else if (position > 0.0f)
        j = (int32_t) position;

    const int32_t note = root + scale.steps[j % c] + 12 * (j / c) - 12;
    return (float) note * 0.1f;
}

} // namespace scales
} // namespace velunk
