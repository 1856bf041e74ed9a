#pragma once

// What every test of the whole editor starts from: a processor in the rig,
// the finish it leaves put back after the test, and the editor over it,
// shown on the desktop when the test asks, gone before its processor.

#include "gui/GuiRig.h"

#include "look/PaletteGuard.h"

#include <editor/PluginEditor.h>
#include <processor/PluginProcessor.h>

#include <memory>

namespace velunk::rig
{

struct EditorTest : GuiTest
{
    test::PaletteGuard palette;
    VelunkProcessor processor;
    std::unique_ptr<VelunkEditor> editor;
    std::unique_ptr<OnDesktop> shown;

    // A new editor over the processor, the one before closed first, and
    // what its opening queued handled.
    void open (bool onDesktop = false)
    {
        close();
        editor = std::make_unique<VelunkEditor> (processor);
        if (onDesktop)
            shown = std::make_unique<OnDesktop> (*editor);
        dispatch();
    }

    void close()
    {
        shown.reset();
        editor.reset();
    }

    void TearDown() override
    {
        close();
        GuiTest::TearDown();
    }
};

} // namespace velunk::rig
