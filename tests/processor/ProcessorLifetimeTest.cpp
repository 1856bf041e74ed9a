// Building, running and destroying processors (and their editor) in a row,
// with the message loop pumped so that the timers fire in between. Also run
// under AddressSanitizer by the test script.

#include <editor/PluginEditor.h>
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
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

        // Let the morpher's timer and the parameter tree's timer fire.
        pumpMessages (80);
        EXPECT_TRUE (p->morpher->isTimerRunning());
        p.reset();
        pumpMessages (40);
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
        pumpMessages (40);

        p->editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_FALSE (p->onPatchChanged);
        EXPECT_FALSE (p->onCabinetChanged);
    }

    p.reset();
    pumpMessages (20);
}
