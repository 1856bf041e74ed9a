#pragma once

#include "modules/MemoryCore.h"
#include "panels/PanelBuilder.h"

namespace velunk
{

// The face of a Memory Core: loop length, quantisation and tempo, the REC,
// PLAY and OVERDUB switches, CLEAR, the take display (the loop as a bar with
// quarter marks, a playhead and the note count) and six jacks. It holds its
// module only for CLEAR.
class MemoryCorePanel : public TablePanel
{
public:
    MemoryCorePanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                     const juce::String& key, const juce::String& headerTag, MemoryCore& module);
    ~MemoryCorePanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;
    void lookAndFeelChanged() override; // a finish change: REC takes the new red

    // The loop transport of the take display; repaints the take box when the
    // phase moved by more than 0.004 or the count or recording flag changed.
    void setTransport (float phase, int notes, bool recording);

    // Empties the take (what CLEAR does) and repaints the panel.
    void clearTake();

    // The TAKE section: the display, the playhead and the count line.
    static juce::Rectangle<int> takeBox();

    // The count line of a take of n notes.
    static juce::String takeText (int notes);

    static void feed (PanelBase& panel, const Module& module);

    MemoryCore& memoryCore;
    juce::TextButton clearButton { "CLEAR" };
    float phase = 0.0f;
    int noteCount = 0;
    bool recording = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryCorePanel)
};

} // namespace velunk
