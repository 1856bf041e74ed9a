#pragma once

#include "panels/Led.h"

#include <cmath>
#include <iterator>

// The rules by which the display timer's values reach panels that show more
// than single lamps: stage rows of the sequencers and the loop transport.
// Every setter compares before it writes and repaints only what changed; the
// panels that own these displays call them from their own setters.
namespace velunk::live
{

// Lights lamp `step` of a row and darkens the others, each by the lamp rule,
// so a stage change repaints exactly two lamps and a steady step none. A step
// outside the row darkens it all.
template <typename LampRow>
void setActiveStep (LampRow& lamps, int step)
{
    int i = 0;
    for (auto& lamp : lamps)
    {
        lamp.setLevel (i == step ? 1.0f : 0.0f);
        ++i;
    }
}

// One lamp of a row by the lamp rule (a band of a filter bank); an index
// outside the row changes nothing.
template <typename LampRow>
void setLamp (LampRow& lamps, int index, float level)
{
    if (index >= 0 && index < (int) std::size (lamps))
        lamps[(size_t) index].setLevel (level);
}

// Smallest phase change of the loop transport worth a repaint.
constexpr float phaseStep = 0.004f;

// The loop transport shown by a loop recorder's take display. Stores all three
// values and answers true (the caller repaints its take display) when the
// phase moved by more than phaseStep or the count or the recording flag
// changed; otherwise keeps the stored values and answers false.
inline bool setTransport (float& phase, int& noteCount, bool& recording, float newPhase, int newNoteCount,
                          bool newRecording)
{
    if (! std::isfinite (newPhase))
        newPhase = 0.0f;

    const bool phaseMoved = std::abs (newPhase - phase) > phaseStep;
    if (! phaseMoved && newNoteCount == noteCount && newRecording == recording)
        return false;

    phase = newPhase;
    noteCount = newNoteCount;
    recording = newRecording;
    return true;
}

} // namespace velunk::live
