// A window nobody can see costs no painting: while the editor's window is
// minimised (as a window manager does it) or unmapped, display ticks over a
// playing patch ask the window for nothing and nothing paints; seen again,
// the areas it then asks for, painted over what the window showed before,
// give the picture of an editor that was ticked and shown all along. Counted
// in ticks and paints, with a second editor of the same processor, never
// hidden, as the continuous run.

#include "gui/EditorFixture.h"
#include "gui/RepaintRecorder.h"
#include "gui/TickedEditor.h"
#include "gui/XConnection.h"

#include <editor/PluginEditor.h>
#include <editor/RepaintGate.h>
#include <editor/WindowSight.h>
#include <frame/StateKeys.h>
#include <processor/PluginProcessor.h>

// The loop's descriptors, which the framework names only in this header.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>

namespace rig = velunk::rig;
namespace xconnection = velunk::rig::xconnection;
using velunk::rig::EditorTest;
using velunk::rig::GuiTest;

namespace
{

// The window around the editor, as the stand-alone app's window holds it:
// counts its paints, and records what reaches it to be repainted.
// (Counted over its children: the editor covers it, so its own paint is
// skipped wherever the editor paints.)
struct Holder : juce::Component
{
    int paints = 0;
    void paintOverChildren (juce::Graphics&) override { ++paints; }
};

enum class HiddenBy
{
    minimised, // iconic, then unmapped, by another client
    unmapped   // the window's own unmapping
};

struct UnseenWindow : rig::EditorTest, ::testing::WithParamInterface<HiddenBy>
{
    static constexpr int unseenTicks = 45;

    rig::TickAudio audio { processor };
    std::unique_ptr<VelunkEditor> watched, continuous;
    Holder holder;
    rig::RepaintRecorder* recorder = nullptr;

    std::unique_ptr<VelunkEditor> openEditor()
    {
        auto ticked = rig::tickedEditor (processor);
        ticked->firstWindowTicksLeft = 0;
        return ticked;
    }

    void SetUp() override
    {
        rig::EditorTest::SetUp();
        rig::preparePlaying (processor, true);
        processor.applyPreset (50);

        watched = openEditor();
        continuous = openEditor();
        holder.setSize (watched->getWidth(), watched->getHeight());
        holder.addAndMakeVisible (*watched);
        recorder = &rig::RepaintRecorder::install (holder);
        shown = std::make_unique<rig::OnDesktop> (holder);
        ASSERT_NE (shown->peer(), nullptr);
        ASSERT_TRUE (dispatchUntil ([&] { return holder.paints > 0 && watched->sight.isSeen(); }))
            << "the window never painted or was never seen";
    }

    void TearDown() override
    {
        shown.reset();
        holder.removeAllChildren();
        watched.reset();
        continuous.reset();
        rig::EditorTest::TearDown();
    }

    // A tick's worth of audio, then the tick of both editors, then whatever
    // the window was asked for painted, as its next frame would.
    void tickBoth()
    {
        audio.play();
        watched->timerCallback();
        continuous->timerCallback();
        shown->peer()->performAnyPendingRepaintsNow();
    }

    void hide()
    {
        auto& peer = *shown->peer();
        if (GetParam() == HiddenBy::minimised)
            xconnection::minimiseFromAnotherClient (peer);
        else
            peer.setVisible (false);
    }

    void reveal()
    {
        auto& peer = *shown->peer();
        if (GetParam() == HiddenBy::minimised)
            xconnection::restoreFromAnotherClient (peer);
        else
            peer.setVisible (true);
    }
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                ++differing;
    return differing;
}

} // namespace

TEST_P (UnseenWindow, TicksPaintNothingAndTheFirstSeenFrameIsTheContinuousOne)
{
    // Playing, and shown as the window shows it.
    for (int i = 0; i < 30; ++i)
        tickBoth();

    hide();
    ASSERT_TRUE (dispatchUntil ([&] { return ! watched->sight.isSeen(); })) << "the editor never learnt it was hidden";
    shown->peer()->performAnyPendingRepaintsNow();
    rig::dispatch();
    recorder->areas.clear();
    holder.paints = 0;
    // What the window showed when it went.
    auto screen = rig::paintWhole (*watched);

    auto* gate = watched->repaintGate.get();
    ASSERT_NE (gate, nullptr);
    for (int i = 0; i < unseenTicks; ++i)
    {
        tickBoth();
        rig::dispatch();
    }
    EXPECT_TRUE (recorder->areas.empty()) << recorder->areas.size() << " repaints reached the hidden window, first "
                                          << recorder->areas.front().toString();
    EXPECT_EQ (holder.paints, 0);
    EXPECT_FALSE (gate->held().isEmpty()) << "the patch changed nothing on screen: the test shows nothing";

    reveal();
    ASSERT_TRUE (dispatchUntil ([&] { return watched->sight.isSeen(); })) << "the editor never learnt it was shown";
    tickBoth();
    // (The window's requests are in the holder's coordinates.)
    rig::paintOver (screen, *watched, recorder->areas, watched->getBounds());

    const auto expected = rig::paintWhole (*continuous);
    rig::saveForInspection (screen, "unseen-window-after");
    rig::saveForInspection (expected, "unseen-window-continuous");
    EXPECT_EQ (differingPixels (screen, expected), 0);
}

// Nothing can send input to a window that is minimised or unmapped, so its
// frames no longer look into Xlib's queue for input left there; seen again,
// they do.
TEST_P (UnseenWindow, TheQueueIsLookedIntoOnlyWhileInputCanCome)
{
    EXPECT_TRUE (watched->waitingXEvents.isLooking());
    hide();
    ASSERT_TRUE (dispatchUntil ([&] { return ! watched->sight.isSeen(); })) << "the editor never learnt it was hidden";
    EXPECT_FALSE (watched->waitingXEvents.isLooking());
    reveal();
    ASSERT_TRUE (dispatchUntil ([&] { return watched->sight.isSeen(); })) << "the editor never learnt it was shown";
    EXPECT_TRUE (watched->waitingXEvents.isLooking());
}

INSTANTIATE_TEST_SUITE_P (Hidden, UnseenWindow, ::testing::Values (HiddenBy::minimised, HiddenBy::unmapped),
                          [] (const auto& named)
                          { return named.param == HiddenBy::minimised ? "Minimised" : "Unmapped"; });

// The sight itself: a window minimised as a window manager does it, or
// unmapped, is unseen; brought back, seen; a component with no window is seen.
TEST_F (GuiTest, WindowSightFollowsTheWindow)
{
    juce::Component window;
    window.setSize (120, 80);
    velunk::WindowSight sight (window);
    EXPECT_TRUE (sight.isSeen());

    int changes = 0;
    sight.onChange = [&] { ++changes; };
    rig::OnDesktop onScreen (window);
    auto& peer = *onScreen.peer();
    ASSERT_TRUE (dispatchUntil ([&] { return sight.isSeen(); }));
    changes = 0; // (a new window is unmapped before it is mapped)

    xconnection::minimiseFromAnotherClient (peer);
    ASSERT_TRUE (dispatchUntil ([&] { return ! sight.isSeen(); }));
    EXPECT_TRUE (sight.state().minimised);
    xconnection::restoreFromAnotherClient (peer);
    ASSERT_TRUE (dispatchUntil ([&] { return sight.isSeen(); }));

    peer.setVisible (false);
    ASSERT_TRUE (dispatchUntil ([&] { return ! sight.isSeen(); }));
    EXPECT_FALSE (sight.state().viewable);
    peer.setVisible (true);
    ASSERT_TRUE (dispatchUntil ([&] { return sight.isSeen(); }));
    EXPECT_EQ (changes, 4);
}

// In one pass the framework's loop calls every descriptor's callback that was
// ready when it looked, even one that an earlier callback of the pass took
// away. A posted message that deletes the editor (the stand-alone's "Reset to
// default state" does) runs first when the watcher's connection also holds a
// notice, as the message queue's descriptor is the older: what the watcher
// left with the loop must then read nothing. Freed memory is overwritten, so
// a read of it crashes outside AddressSanitizer as well.
TEST_F (EditorTest, AWatcherWhoseEditorAPostedMessageDeletedReadsNothing)
{
    open();

    // Every free descriptor below the loop's own taken, so the watcher's
    // connection lies above the message queue's.
    const auto before = juce::LinuxEventLoopInternal::getRegisteredFds();
    ASSERT_FALSE (before.empty());
    const auto highest = *std::max_element (before.begin(), before.end());
    std::vector<int> taken;
    for (;;)
    {
        const int fd = ::open ("/dev/null", O_RDONLY);
        if (fd < 0 || fd > highest)
        {
            if (fd >= 0)
                ::close (fd);
            break;
        }
        taken.push_back (fd);
    }

    shown = std::make_unique<rig::OnDesktop> (*editor);
    for (auto fd : taken)
        ::close (fd);
    ASSERT_NE (shown->peer(), nullptr);
    ASSERT_TRUE (dispatchUntil ([&] { return editor->sight.isSeen(); }));
    ASSERT_TRUE (xconnection::settle (*shown->peer()));
    rig::dispatch();

    std::vector<pollfd> added;
    for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (std::find (before.begin(), before.end(), fd) == before.end())
            added.push_back ({ fd, POLLIN, 0 });
    ASSERT_FALSE (added.empty()) << "the watcher registered no descriptor";
    ASSERT_TRUE (std::all_of (added.begin(), added.end(), [&] (const pollfd& p) { return p.fd > highest; }));

    // A move the server has told the watcher of, left unread on its socket:
    // nothing dispatches until the pass below.
    xconnection::moveWindowFromAnotherClient (*shown->peer(), 40, 30);
    const auto allReadable = [&]
    { return std::all_of (added.begin(), added.end(), [] (const pollfd& p) { return (p.revents & POLLIN) != 0; }); };
    for (int waits = 0; waits < rig::defaultHangLimitSeconds && ! allReadable(); ++waits)
        ::poll (added.data(), (nfds_t) added.size(), 1000);
    ASSERT_TRUE (allReadable()) << "the watcher was never told of the move";

    juce::MessageManager::callAsync ([&] { editor.reset(); });
    mallopt (M_PERTURB, 0xa5);
    juce::dispatchNextMessageOnSystemQueue (true);
    mallopt (M_PERTURB, 0);
    EXPECT_EQ (editor, nullptr) << "the posted message did not run in the pass";
    rig::dispatch();
}
