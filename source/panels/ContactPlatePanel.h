#pragma once

#include "modules/ContactPlate.h"
#include "panels/Led.h"
#include "panels/PanelBuilder.h"

namespace velunk
{

// The face of a Contact Plate: transpose, glide, the lamp, three outputs and
// fifteen hexagonal pads that play the module with the mouse. A press on a
// pad strikes its key, sliding onto another pad strikes that one, moving
// within a pad changes only the pressure (the higher, the harder), and the
// release lets go. Any button plays.
class ContactPlatePanel : public TablePanel
{
public:
    static constexpr int numPads = 15;

    ContactPlatePanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                       const juce::String& key, const juce::String& headerTag, ContactPlate& module);
    // A pad still held is let go, so the module never keeps a note without its panel.
    ~ContactPlatePanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintPanel (juce::Graphics& g) override;

    // The pads' field, both edges included.
    static bool inPadField (juce::Point<float> p);
    // The pad under x in the field: 38 px a pad from x 20, the right edge on the last.
    static int padAt (float x);
    // The pressure at y in the field: 1 at the top edge, falling 1/170 a pixel, never below 0.1.
    static float pressureAt (float y);
    // The name of pad k: the note names from C, round again after B.
    static juce::String padName (int k);

    // The region the pads and their highlight occupy.
    static juce::Rectangle<int> padBox();

    static void feed (PanelBase& panel, const Module& module);

    ContactPlate& contactPlate;
    int heldPad = -1;
    Led lamp;

private:
    void strike (int pad, float pressure);
    void release();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContactPlatePanel)
};

} // namespace velunk
