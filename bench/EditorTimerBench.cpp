// The editor's idle cost: its 30 Hz display tick over the default patch with
// FLOW on, while the processor renders what one tick's worth of audio is
// (three blocks of 512 at 48 kHz) and nobody plays. Only the tick is timed;
// the second figure also paints what the tick asked to repaint, as the
// window would, into an image.

#include "gui/RepaintRecorder.h"
#include "gui/ShownCase.h"

#include <editor/PluginEditor.h>
#include <frame/StateKeys.h>
#include <processor/PluginProcessor.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int blocksPerTick = 3;

struct OpenEditor
{
    OpenEditor()
    {
        // Not a first open: the default patch stays.
        processor.parameters.state.setProperty (velunk::stateKeys::opened, true, nullptr);
        processor.prepareToPlay (rate, block);

        editor = std::make_unique<VelunkEditor> (processor);
        editor->stopDisplayClock();
        editor->setVisible (true);

        // The panels of the placed modules and the cables between them.
        editor->layoutCabinet();
        velunk::rig::showPlacedPanels (*editor, processor);

        // A settled display: the first ticks copy what was there before.
        for (int i = 0; i < 30; ++i)
            tick();
    }

    void render()
    {
        for (int b = 0; b < blocksPerTick; ++b)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    }

    void tick() { editor->timerCallback(); }

    VelunkProcessor processor;
    std::unique_ptr<VelunkEditor> editor;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_EditorTick_DefaultPatchFlowOn (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    OpenEditor open;
    state.counters["drawn_cables"] = (double) open.editor->overlay.drawn.size();
    state.counters["flow_on"] = open.editor->overlay.flowOn ? 1.0 : 0.0;

    for (auto _ : state)
    {
        open.render();
        const auto start = std::chrono::steady_clock::now();
        open.tick();
        state.SetIterationTime (secondsSince (start));
    }
}
BENCHMARK (BM_EditorTick_DefaultPatchFlowOn)->UseManualTime()->Unit (benchmark::kMicrosecond);

void BM_EditorTickAndRepaint_DefaultPatchFlowOn (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    OpenEditor open;
    auto& editor = *open.editor;
    auto& recorder = velunk::rig::RepaintRecorder::install (editor);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    double repaintedPixels = 0.0;
    for (auto _ : state)
    {
        open.render();
        recorder.areas.clear();
        const auto start = std::chrono::steady_clock::now();
        open.tick();

        juce::RectangleList<int> dirty;
        for (const auto& area : recorder.areas)
            dirty.add (area.getIntersection (editor.getLocalBounds()));
        dirty.consolidate();
        if (! dirty.isEmpty())
        {
            juce::Graphics g (image);
            g.reduceClipRegion (dirty);
            editor.paintEntireComponent (g, true);
        }
        state.SetIterationTime (secondsSince (start));

        for (const auto& r : dirty)
            repaintedPixels += (double) r.getWidth() * (double) r.getHeight();
    }
    state.counters["repainted_share"] = repaintedPixels / (double) state.iterations()
                                      / ((double) editor.getWidth() * (double) editor.getHeight());
}
BENCHMARK (BM_EditorTickAndRepaint_DefaultPatchFlowOn)->UseManualTime()->Unit (benchmark::kMicrosecond);
} // namespace
