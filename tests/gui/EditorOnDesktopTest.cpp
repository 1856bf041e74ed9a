// The real editor of a real processor in the rig: it opens on the desktop,
// paints, takes mouse events, and goes again before its processor.

#include "gui/GuiRig.h"

#include <editor/PluginEditor.h>
#include <processor/PluginProcessor.h>

using velunk::rig::GuiTest;
namespace rig = velunk::rig;

TEST_F (GuiTest, EditorOpensOnTheDesktopAndCloses)
{
    VelunkProcessor processor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ASSERT_FALSE (editor->getLocalBounds().isEmpty());

        showOnDesktop (*editor);
        ASSERT_NE (editor->getPeer(), nullptr);
        dispatch();

        const auto image = rig::paintToImage (*editor);
        EXPECT_EQ (image.getBounds(), editor->getLocalBounds());
        const auto corner = rig::pixelAt (image, { 0, 0 });
        EXPECT_FALSE (rig::boundsOfInk (image, corner).isEmpty()) << "the editor painted one flat colour";

        auto mouse = mouseOn (*editor);
        mouse.click (editor->getLocalBounds().getCentre().toFloat());
        mouse.rightClick ({ 5.0f, 5.0f });
        dispatch();
    }
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    dispatch();
}
