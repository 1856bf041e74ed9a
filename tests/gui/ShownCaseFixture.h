#pragma once

#include "gui/CaseRig.h"
#include "gui/ShownCase.h"

#include <frame/StateKeys.h>

namespace velunk::rig
{

// The case fixture's editor at its default zoom with every placed module's
// panel shown and the cables between them drawn. Its own timer is stopped:
// a test runs the display tick by hand and counts it. The processor is
// prepared first, so blocks can be rendered through processBlock.
struct ShownCaseTest : test::CaseFixture
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    ShownCaseTest() { processor.parameters.state.removeProperty (stateKeys::zoom, nullptr); }

    // The panels of these keys are placed first, where a grid puts them.
    virtual juce::StringArray panelsFirst() const { return {}; }

    void SetUp() override
    {
        CaseFixture::SetUp();
        processor.prepareToPlay (sampleRate, blockSize);

        editor = std::make_unique<VelunkEditor> (processor);
        shown = std::make_unique<OnDesktop> (*editor);
        editor->stopDisplayClock();
        showPlacedPanels (*editor, processor, panelsFirst());
        dispatch();
    }
};

} // namespace velunk::rig
