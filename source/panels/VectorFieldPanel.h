#pragma once

#include "modules/VectorField.h"
#include "panels/PanelBuilder.h"

#include <array>

namespace velunk
{

// The face of a Vector Field: one row per source (level, angle, radius, rate,
// REV, the audio input and the X and Y inputs), the four corner outputs, and
// the field itself, where a dot per source shows its place and level.
class VectorFieldPanel : public TablePanel
{
public:
    static constexpr int numSources = VectorField::numSources;

    // The field's square, and the part of the panel its dots may cover.
    static juce::Rectangle<int> fieldBounds() { return { 350, 60, 222, 210 }; }
    static juce::Rectangle<int> fieldRepaintArea();

    struct SourceState
    {
        float level = 0.0f; // 0 … 1
        float x = 0.0f;     // -1 left … +1 right
        float y = 0.0f;     // +1 front … -1 rear
    };

    VectorFieldPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                      const juce::String& key, const juce::String& headerTag);
    ~VectorFieldPanel() override;

    void paintPanel (juce::Graphics& g) override;

    // Stores source i's level and place and repaints the field when the level
    // moved by more than 0.02 or a coordinate by more than 0.01; other
    // sources are ignored.
    void setSource (int i, float level, float x, float y);

    // The centre of a source's dot in the panel, and its radius.
    static juce::Point<float> dotCentre (const SourceState& s);
    static float dotRadius (const SourceState& s);

    // The colour of each source's dot, shared by every Vector Field panel: the
    // finish's red and accent and two fixed colours, taken at the first call
    // (the first paint) and kept, so a later finish changes no dot.
    static const std::array<juce::Colour, numSources>& dotColours();

    static void feed (PanelBase& panel, const Module& module);

    std::array<SourceState, numSources> sourceStates {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VectorFieldPanel)
};

} // namespace velunk
