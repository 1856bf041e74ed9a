// Building, running and destroying processors (and their editor) in a row,
// with the message loop pumped so that the timers fire in between. Also run
// under AddressSanitizer by the test script.

#include <editor/PluginEditor.h>
#include <processor/Animator.h>
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>

#include "MessageWait.h"

#include <gtest/gtest.h>

namespace
{
// Runs the message loop until a probe timer, started now and slower than the
// morpher's and the animator's timers and the parameter tree's first ones, has
// fired `rounds` times: each of those has had its turn by then, however long a
// busy machine takes to get there.
void letTimersRun (int rounds)
{
    struct Probe final : juce::Timer
    {
        int fired = 0;
        void timerCallback() override { ++fired; }
    } probe;

    probe.startTimer (1000 / VelunkProcessor::Animator::ticksPerSecond + 10);
    ASSERT_TRUE (velunk::rig::dispatchUntil ([&] { return probe.fired >= rounds; }));
}

void runBlocks (VelunkProcessor& p, int blocks, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (b == blocks - 1)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        p.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}
} // namespace

TEST (ProcessorLifetime, SeveralProcessorsBuiltRunAndDestroyedInARow)
{
    for (int round = 0; round < 3; ++round)
    {
        auto p = std::make_unique<VelunkProcessor>();
        runBlocks (*p, 2, 256); // before preparation: blocks of no samples
        p->prepareToPlay (48000.0, 256);
        runBlocks (*p, 8, 256);
        p->prepareToPlay (44100.0, 512); // the device changed
        runBlocks (*p, 4, 512);
        p->releaseResources();

        letTimersRun (2);
        EXPECT_TRUE (p->morpher->isTimerRunning());
        p.reset();
        letTimersRun (1);
    }
}

TEST (ProcessorLifetime, EditorInstallsAndEmptiesTheCallbacks)
{
    auto p = std::make_unique<VelunkProcessor>();
    p->prepareToPlay (48000.0, 256);

    juce::String cablesAfterFirstOpen;
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
        ASSERT_NE (dynamic_cast<VelunkEditor*> (editor.get()), nullptr);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        EXPECT_TRUE (p->onPatchChanged != nullptr);
        EXPECT_TRUE (p->onCabinetChanged != nullptr);

        // The first open rolls one patch outside the history; a later open of
        // the same state shows the stored patch.
        EXPECT_TRUE ((bool) p->parameters.state.getProperty ("opened"));
        EXPECT_TRUE (p->history.entries.empty());
        const auto cables = p->parameters.state.getChildWithName ("CABLES").toXmlString();
        if (round == 0)
            cablesAfterFirstOpen = cables;
        else
            EXPECT_EQ (cables, cablesAfterFirstOpen);

        p->onPatchChanged();
        p->onCabinetChanged();
        runBlocks (*p, 2, 256);
        letTimersRun (1);

        p->editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_FALSE (p->onPatchChanged);
        EXPECT_FALSE (p->onCabinetChanged);
    }

    p.reset();
    letTimersRun (1);
}
