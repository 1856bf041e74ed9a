#pragma once

#include "gui/GuiRig.h"
#include "gui/ShownCase.h"
#include "look/PaletteGuard.h"

#include <frame/StateKeys.h>

#include <memory>

namespace velunk::rig
{

// An editor on the desktop over the default patch (an opened state, so no
// first-open roll replaces it) with every placed module's panel shown and
// the cables between them drawn. Its own timer is stopped: a test runs the
// display tick by hand and counts it. The processor is prepared first, so
// blocks can be rendered through processBlock.
struct ShownCaseTest : GuiTest
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    test::PaletteGuard palette;
    VelunkProcessor processor;
    std::unique_ptr<VelunkEditor> editor;
    std::unique_ptr<OnDesktop> shown;

    // The panels of these keys are placed first, where a grid puts them.
    virtual juce::StringArray panelsFirst() const { return {}; }

    void SetUp() override
    {
        GuiTest::SetUp();
        processor.parameters.state.setProperty (stateKeys::opened, true, nullptr);
        processor.prepareToPlay (sampleRate, blockSize);

        editor = std::make_unique<VelunkEditor> (processor);
        shown = std::make_unique<OnDesktop> (*editor);
        editor->stopTimer();
        showPlacedPanels (*editor, processor, panelsFirst());
        dispatch();
    }

    void TearDown() override
    {
        shown.reset();
        editor.reset();
        GuiTest::TearDown();
    }
};

} // namespace velunk::rig
