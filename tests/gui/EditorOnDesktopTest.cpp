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

// The tooltip window, which follows the pointer on timers of its own, lives
// while the pointer is over the editor and for a second of ticks after it
// left; it comes back as the pointer enters again.
TEST_F (GuiTest, TheTooltipWindowLivesWhileThePointerIsNear)
{
    VelunkProcessor processor;
    auto editor = std::make_unique<VelunkEditor> (processor);
    editor->stopDisplayClock();
    showOnDesktop (*editor);
    ASSERT_TRUE (dispatchUntil ([&] { return editor->sight.isSeen() && editor->tooltipWindow != nullptr; }));

    auto mouse = mouseOn (*editor);
    const auto inside = editor->getLocalBounds().getCentre().toFloat();
    const auto outside = juce::Point<float> (-40.0f, -40.0f);

    mouse.move (inside);
    for (int i = 0; i < 2 * VelunkEditor::pointerAwayTicks; ++i)
        editor->timerCallback();
    EXPECT_NE (editor->tooltipWindow, nullptr) << "dropped with the pointer over the editor";

    mouse.move (outside);
    for (int i = 1; i < VelunkEditor::pointerAwayTicks; ++i)
        editor->timerCallback();
    EXPECT_NE (editor->tooltipWindow, nullptr) << "dropped before the pointer was away for a second";
    editor->timerCallback();
    EXPECT_EQ (editor->tooltipWindow, nullptr) << "kept with the pointer away";

    mouse.move (inside);
    EXPECT_NE (editor->tooltipWindow, nullptr) << "not back as the pointer entered";

    editor = nullptr;
    dispatch();
}
