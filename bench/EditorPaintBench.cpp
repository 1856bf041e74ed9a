// What the open editor costs the message thread while a patch plays: one
// second of display ticks (30), each followed by painting what it asked to
// repaint into an image, as the window would, at the zoom that fits the case
// on a 1920 x 1200 screen. Between ticks the processor renders the audio of
// one tick (48 kHz, blocks of 512); that is not timed. The figure is the
// tick and paint time per second of ticks: 10 ms is 1 % of a core. It is
// the thread's own CPU time, so a busy machine does not count against it.
//
// Cases: the first-open random patch (a fixed seed whose case has 24 slots),
// factory program 0 (one voice), factory program 50 (clock and sequencer),
// each with FLOW off and on. The image has no alpha, as on a screen of
// 24-bit pixels; the `_Argb` cases paint as the Linux window does where the
// X server takes 32-bit pixels: onto an image with alpha, each area cleared
// before it is painted. The `_Animate` cases have ANIMATE on (FLOW off): the
// knob animator ticks 20 times in the second, each before a display tick,
// and its moves are painted with what that tick asked for.

#include "FullCaseRoll.h"
#include "gui/FittedZoom.h"
#include "gui/RepaintRecorder.h"

#include <editor/PluginEditor.h>
#include <frame/StateKeys.h>
#include <processor/Animator.h>
#include <processor/PluginProcessor.h>

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int ticksPerSecond = 30;

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// firstOpen is the first seed's 24-slot roll (18 cables), one of the lighter
// rolls a first start can give; heavyRoll is seed 19's (70 cables), one of
// the heaviest of the first thirty seeds.
enum class Patch
{
    firstOpen,
    heavyRoll,
    program0,
    program50
};

struct PaintedEditor
{
    PaintedEditor (Patch patch, bool flow, bool argb, bool animate = false) : withAlpha (argb)
    {
        auto& state = processor.parameters.state;
        state.setProperty (velunk::stateKeys::opened, true, nullptr);
        state.setProperty (velunk::options::flow.key, flow, nullptr);
        processor.prepareToPlay (rate, block);

        if (patch == Patch::firstOpen || patch == Patch::heavyRoll)
            velunk::rig::rollFullCase (processor, patch == Patch::firstOpen ? 1 : 19);
        else
            processor.applyPreset (patch == Patch::program0 ? 0 : 50);
        // The editor starts the animator as it opens; its timer never runs
        // here (no message loop), so the ticks below drive it.
        state.setProperty (velunk::options::animOn.key, animate, nullptr);

        editor = std::make_unique<VelunkEditor> (processor);
        editor->stopDisplayClock();
        editor->setVisible (true);
        editor->setZoom (velunk::rig::fittedZoom (*editor));
        editor->refreshCables();

        image = juce::Image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, editor->getWidth(), editor->getHeight(),
                             true);
        recorder = &velunk::rig::RepaintRecorder::install (*editor);

        // The window's first paint, then a settled display.
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        for (int i = 0; i < ticksPerSecond; ++i)
            tickAndPaint();
    }

    void render()
    {
        // One tick's worth of audio: 1600 samples, in whole blocks.
        samplesOwed += (int) (rate / ticksPerSecond);
        while (samplesOwed >= block)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
            samplesOwed -= block;
        }
    }

    // Returns the pixels painted.
    double tickAndPaint()
    {
        recorder->areas.clear();
        // 20 animator ticks in 30 display ticks, spread evenly.
        const int animatorTicks = VelunkProcessor::Animator::ticksPerSecond;
        if (processor.animator != nullptr
            && (ticks + 1) * animatorTicks / ticksPerSecond != ticks * animatorTicks / ticksPerSecond)
            processor.animator->timerCallback();
        ++ticks;
        editor->timerCallback();

        juce::RectangleList<int> dirty;
        for (const auto& area : recorder->areas)
            dirty.add (area.getIntersection (editor->getLocalBounds()));
        if (dirty.isEmpty())
            return 0.0;

        if (withAlpha)
            for (const auto& r : dirty)
                image.clear (r);
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        editor->paintEntireComponent (g, true);

        double pixels = 0.0;
        for (const auto& r : dirty)
            pixels += (double) r.getWidth() * (double) r.getHeight();
        return pixels;
    }

    VelunkProcessor processor;
    std::unique_ptr<VelunkEditor> editor;
    velunk::rig::RepaintRecorder* recorder = nullptr;
    juce::Image image;
    const bool withAlpha;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
    int samplesOwed = 0;
    int ticks = 0;
};

void paintASecond (benchmark::State& state, Patch patch, bool flow, bool argb = false, bool animate = false)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PaintedEditor open (patch, flow, argb, animate);

    double pixels = 0.0;
    for (auto _ : state)
    {
        double seconds = 0.0;
        for (int t = 0; t < ticksPerSecond; ++t)
        {
            open.render();
            const auto start = threadSeconds();
            pixels += open.tickAndPaint();
            seconds += threadSeconds() - start;
        }
        state.SetIterationTime (seconds);
    }

    const double area = (double) open.editor->getWidth() * (double) open.editor->getHeight();
    state.counters["zoom"] = open.editor->zoom;
    state.counters["modules"] = (double) open.processor.getPlacedModules().size();
    state.counters["cables"] = (double) open.editor->overlay.drawn.size();
    state.counters["painted_share"] = pixels / (double) state.iterations() / (ticksPerSecond * area);
    if (open.processor.animator != nullptr)
        state.counters["knobs_animated"] = (double) open.processor.animator->lanes.size();
}

void BM_EditorPaintSecond_FirstOpen24_FlowOff (benchmark::State& s)
{
    paintASecond (s, Patch::firstOpen, false);
}
void BM_EditorPaintSecond_FirstOpen24_FlowOn (benchmark::State& s)
{
    paintASecond (s, Patch::firstOpen, true);
}
void BM_EditorPaintSecond_Program0_FlowOff (benchmark::State& s)
{
    paintASecond (s, Patch::program0, false);
}
void BM_EditorPaintSecond_Program0_FlowOn (benchmark::State& s)
{
    paintASecond (s, Patch::program0, true);
}
void BM_EditorPaintSecond_Program50_FlowOff (benchmark::State& s)
{
    paintASecond (s, Patch::program50, false);
}
void BM_EditorPaintSecond_Program50_FlowOn (benchmark::State& s)
{
    paintASecond (s, Patch::program50, true);
}
void BM_EditorPaintSecond_FirstOpen24_FlowOn_Argb (benchmark::State& s)
{
    paintASecond (s, Patch::firstOpen, true, true);
}
void BM_EditorPaintSecond_Program50_FlowOn_Argb (benchmark::State& s)
{
    paintASecond (s, Patch::program50, true, true);
}
void BM_EditorPaintSecond_HeavyRoll24_FlowOn_Argb (benchmark::State& s)
{
    paintASecond (s, Patch::heavyRoll, true, true);
}
void BM_EditorPaintSecond_HeavyRoll24_Animate (benchmark::State& s)
{
    paintASecond (s, Patch::heavyRoll, false, false, true);
}
void BM_EditorPaintSecond_Program50_Animate (benchmark::State& s)
{
    paintASecond (s, Patch::program50, false, false, true);
}

BENCHMARK (BM_EditorPaintSecond_FirstOpen24_FlowOff)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_FirstOpen24_FlowOn)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_Program0_FlowOff)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_Program0_FlowOn)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_Program50_FlowOff)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_Program50_FlowOn)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_FirstOpen24_FlowOn_Argb)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_Program50_FlowOn_Argb)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_HeavyRoll24_FlowOn_Argb)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_HeavyRoll24_Animate)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintSecond_Program50_Animate)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace
