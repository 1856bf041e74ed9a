// The delay panel's knobs follow a SYNC switch that a host automates from its
// own thread: the change reaches the panel through the message loop.

#include "gui/GuiRig.h"

#include "panels/NullPanelHost.h"

#include <panels/DelayAndReverbPanels.h>
#include <panels/Knobs.h>
#include <processor/PluginProcessor.h>

#include <thread>

using velunk::rig::GuiTest;
using namespace velunk;

namespace
{

TEST_F (GuiTest, TimeRiftKnobsFollowASyncSwitchedFromAnotherThread)
{
    VelunkProcessor processor;
    test::NullPanelHost host;
    const int index = processor.indexForKey ("dlyC");
    TimeRiftPanel panel (processor.parameters, host, index, "dlyC", "C");
    panel.setSize (300, 432);

    auto* sync = panel.syncParam;
    ASSERT_NE (sync, nullptr);
    auto* time = panel.knob (".timeA");
    auto* division = panel.knob (".divA");
    ASSERT_TRUE (time->isVisible());
    ASSERT_FALSE (division->isVisible());

    std::thread automation ([sync] { sync->setValueNotifyingHost (1.0f); });
    automation.join();
    EXPECT_TRUE (dispatchUntil ([&] { return division->isVisible(); }));
    EXPECT_FALSE (time->isVisible());
    EXPECT_TRUE (panel.syncButton().getToggleState());
}

} // namespace
