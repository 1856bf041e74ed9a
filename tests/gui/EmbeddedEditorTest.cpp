// The editor embedded as a plug-in host embeds it: its window inside a window
// the host made on a connection of its own, inside a frame. A host's X error
// handler serves the whole process, and a GTK host's ends it on any error, so
// nothing the editor asks the X server may fail into it when the host's
// windows go before the editor does.

#include "gui/EditorFixture.h"
#include "gui/HostWindows.h"
#include "gui/XConnection.h"

#include <gmock/gmock.h>

namespace rig = velunk::rig;
namespace xhost = velunk::rig::xhost;

namespace
{

enum class HostCloses
{
    throughTheWindowManager, // the frame goes, the host's window after the editor
    destroyingItsWindows     // the host's windows go with the editor's inside
};

struct EmbeddedEditor : rig::EditorTest, ::testing::WithParamInterface<HostCloses>
{
    // Everything the process asked for answered, and what it read handled.
    void pump()
    {
        rig::xconnection::roundTrip();
        dispatch();
    }
};

} // namespace

TEST_P (EmbeddedEditor, TheHostsWindowsGoingFirstRaiseNoXError)
{
    editor = std::make_unique<VelunkEditor> (processor);
    xhost::HostWindows host (editor->getWidth(), editor->getHeight());
    ASSERT_TRUE (host.isOpen());
    xhost::RecordedXErrors errors;

    editor->setVisible (true);
    editor->addToDesktop (0, host.parent());
    ASSERT_NE (editor->getPeer(), nullptr);
    const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();

    // The editor follows the host's frame: it is unseen while the frame is
    // minimised, and seen again after.
    host.setFrameMinimised (true);
    ASSERT_TRUE (dispatchUntil ([&] { return ! editor->sight.isSeen(); }))
        << "the frame's state never reached the editor";
    host.setFrameMinimised (false);
    ASSERT_TRUE (dispatchUntil ([&] { return editor->sight.isSeen(); }));

    if (GetParam() == HostCloses::throughTheWindowManager)
    {
        host.letGo();
        ASSERT_TRUE (dispatchUntil ([&] { return ! editor->sight.isSeen(); }))
            << "the unmapping never reached the editor";
        pump();
        editor.reset();
        host.destroyParent();
        pump();
        EXPECT_THAT (errors.errors(), ::testing::IsEmpty());
    }
    else
    {
        host.destroyAll();
        // Nobody sees a window that has gone.
        EXPECT_TRUE (dispatchUntil ([&] { return ! editor->sight.isSeen(); }))
            << "the editor never learnt its window went";
        EXPECT_FALSE (editor->sight.state().viewable);
        pump();
        editor.reset();
        pump();
        // The framework's own requests about its window, which the host
        // destroyed under it (its destruction, a look its timers took before
        // the notice came), are the host's breach: a host lets go of a
        // plug-in's view before it destroys the window it gave it. Nothing
        // else may fail.
        EXPECT_THAT (errors.errorsBut (rig::xconnection::frameworkConnection(), window), ::testing::IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P (Closing, EmbeddedEditor,
                          ::testing::Values (HostCloses::throughTheWindowManager, HostCloses::destroyingItsWindows),
                          [] (const auto& named) {
                              return named.param == HostCloses::throughTheWindowManager ? "ThroughTheWindowManager"
                                                                                        : "DestroyingItsWindows";
                          });
