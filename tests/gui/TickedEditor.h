#pragma once

// The steps of a test that ticks an editor over a playing patch and builds up
// what its window shows: the processor prepared and the editor opened to be
// ticked by hand, a tick's worth of audio played before each tick, the
// editor painted whole, and the areas a tick asked for painted again over the
// picture as a window paints them.

#include "gui/FittedZoom.h"

#include <editor/PluginEditor.h>
#include <frame/StateKeys.h>
#include <look/Palette.h>
#include <processor/PluginProcessor.h>

#include <memory>
#include <vector>

namespace velunk::rig
{

// Plays the processor a display tick's worth of audio, in whole blocks.
class TickAudio
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    explicit TickAudio (VelunkProcessor& p) : processor (p) {}

    void play()
    {
        samplesOwed += (int) (sampleRate / VelunkEditor::displayTickHz);
        for (; samplesOwed >= blockSize; samplesOwed -= blockSize)
        {
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }
    }

private:
    VelunkProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    int samplesOwed = 0;
};

// The processor in the first finish, opened before (no first-open roll
// changes its patch), FLOW as asked, prepared to render TickAudio's blocks.
inline void preparePlaying (VelunkProcessor& processor, bool flow)
{
    applyTheme (0);
    auto& state = processor.parameters.state;
    state.setProperty (stateKeys::opened, true, nullptr);
    state.setProperty (options::flow.key, flow, nullptr);
    processor.prepareToPlay (TickAudio::sampleRate, TickAudio::blockSize);
}

// An editor over it whose display clock is stopped, so that the test ticks
// it: shown at the zoom that fits the test screen (else at 1), its cables
// drawn.
inline std::unique_ptr<VelunkEditor> tickedEditor (VelunkProcessor& processor, bool fitted = true)
{
    auto editor = std::make_unique<VelunkEditor> (processor);
    editor->stopDisplayClock();
    editor->setVisible (true);
    editor->setZoom (fitted ? fittedZoom (*editor) : 1.0);
    editor->refreshCables();
    return editor;
}

// The component and its children painted whole, as a window shows them.
inline juce::Image paintWhole (juce::Component& component)
{
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Over `screen`, the component's picture, the component painted again where
// the areas asked (as its window's requests, within `bounds`, which is where
// the component lies in their coordinates). As the window does, what was
// there is cleared first rather than drawn over again: the editor does not
// paint beneath its scroll bars and resize corner.
inline void paintOver (juce::Image& screen, juce::Component& component, const std::vector<juce::Rectangle<int>>& areas,
                       juce::Rectangle<int> bounds)
{
    juce::RectangleList<int> dirty;
    for (const auto& area : areas)
        dirty.add (area.getIntersection (bounds));
    if (dirty.isEmpty())
        return;
    for (const auto& r : dirty)
        screen.clear (r);
    juce::Graphics g (screen);
    g.reduceClipRegion (dirty);
    component.paintEntireComponent (g, true);
}

} // namespace velunk::rig
