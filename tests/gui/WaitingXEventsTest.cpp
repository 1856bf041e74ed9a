// Input the framework's X loop has read but not dispatched is answered by the
// message loop alone, with no further event from the server. The framework
// reads its connection only when its socket has bytes; a round trip made on
// the way (as its painting makes) leaves events in Xlib's queue and the socket
// silent. Here the window first finishes its own business with the server, so
// that nothing of its own will wake the loop; then another client moves it, a
// round trip reads the move's notice into the queue, and the loop must see the
// window where it went. Without a WaitingXEvents it never does.

#include "gui/GuiRig.h"
#include "gui/XConnection.h"

#include <editor/PluginEditor.h>
#include <editor/WaitingXEvents.h>
#include <processor/PluginProcessor.h>

using velunk::rig::GuiTest;
namespace xconnection = velunk::rig::xconnection;

namespace
{
// A window whose content does nothing of its own: the looking is done by a
// WaitingXEvents beside it, as the editor keeps one.
struct PlainWindow
{
    juce::Component component;
    velunk::WaitingXEvents watch;

    PlainWindow() { component.setSize (200, 120); }
    juce::Component& window() { return component; }
};

// The editor, which keeps its own.
struct EditorWindow
{
    VelunkProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditorIfNeeded() };

    ~EditorWindow() { editor = nullptr; }
    juce::Component& window() { return *editor; }
};

// Counts the window's paints. The framework sends its window's position again
// after the first paint (it fears a default placement there), which would take
// back a move made before it; so the test moves the window only once painted.
struct PaintCounter : juce::Component
{
    int paints = 0;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::white);
    }
};
} // namespace

class WaitingXEventsTest : public GuiTest
{
protected:
    void expectWaitingMoveAnswered (juce::Component& window)
    {
        PaintCounter counter;
        counter.setBounds (0, 0, 4, 4);
        window.addAndMakeVisible (counter);
        showOnDesktop (window);
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (dispatchUntil ([&] { return counter.paints > 0; })) << "the window never painted";
        ASSERT_TRUE (xconnection::settle (*peer)) << "the window's own answers from the X server never ended";

        const auto target = window.getScreenPosition() + juce::Point<int> (37, 23);
        xconnection::moveWindowFromAnotherClient (*peer, target.x, target.y);
        xconnection::roundTrip();

        ASSERT_GT (velunk::WaitingXEvents::waitingCount(), 0) << "the move's notice is not in Xlib's queue";
        ASSERT_FALSE (xconnection::socketReadable()) << "the socket has bytes: the framework's loop would look anyway";

        EXPECT_TRUE (dispatchUntil ([&] { return window.getScreenPosition() == target; }))
            << "the window never saw its move to " << target.toString() << "; it is at "
            << window.getScreenPosition().toString();
        window.removeChildComponent (&counter);
    }
};

TEST_F (WaitingXEventsTest, AnEventLeftInXlibsQueueIsAnsweredBesideAPlainWindow)
{
    PlainWindow holder;
    expectWaitingMoveAnswered (holder.window());
}

TEST_F (WaitingXEventsTest, TheEditorAnswersAnEventLeftInXlibsQueue)
{
    EditorWindow holder;
    ASSERT_NE (holder.editor, nullptr);
    expectWaitingMoveAnswered (holder.window());
}
