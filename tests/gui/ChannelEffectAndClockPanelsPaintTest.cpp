// The panels of the envelopes, gates, delay, reverb, clock, utility bays and
// mixer painted into images: their section frames stand where the panels are
// drawn to stand, the brand line only where it belongs; the delay's knobs
// follow its switches from another thread too.

#include "gui/GuiRig.h"

#include "look/PaletteGuard.h"
#include "panels/NullCableHost.h"

#include <frame/ModuleKinds.h>
#include <look/Palette.h>
#include <panels/DelayAndReverbPanels.h>
#include <panels/Knobs.h>
#include <panels/PanelRegistry.h>
#include <processor/PluginProcessor.h>

#include <thread>

using velunk::rig::GuiTest;
namespace rig = velunk::rig;
using namespace velunk;

namespace
{

using NullHost = velunk::test::NullCableHost;

struct PanelMaker
{
    // The panel of the last instance of a kind, at its plate size.
    std::unique_ptr<PanelBase> make (const char* code)
    {
        const auto& kind = *kinds::find (juce::String (code));
        const auto key = kinds::moduleKey (kind, kind.instances - 1);
        const int index = processor.indexForKey (key);
        PanelArgs args { processor.parameters, host, code, index, key, "X", *processor.graph.modules[(size_t) index] };
        auto panel = createPanel (args);
        panel->setSize (kind.width * 300, 432);
        return panel;
    }

    VelunkProcessor processor;
    NullHost host;
};

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue());
}

bool nearAnyChild (const juce::Component& panel, juce::Point<int> p)
{
    for (auto* child : panel.getChildren())
        if (child->isVisible() && child->getBounds().expanded (3).contains (p))
            return true;
    return false;
}

// A section frame is a 1.2 px line centred on the rectangle's edges: across a
// side at coordinate e, pixels e - 1 and e take the line's colour, pixels
// e - 2 and e + 1 do not. Each side is probed away from the corners, the
// label and the widgets.
::testing::AssertionResult frameAt (const juce::Image& image, const juce::Component& panel, juce::Rectangle<int> r)
{
    struct Side
    {
        juce::Point<int> from, along, across;
    };
    const Side sides[] = {
        { { r.getRight() - 8, r.getY() }, { -1, 0 }, { 0, 1 } },  // top, right of the label
        { { r.getCentreX(), r.getBottom() }, { 1, 0 }, { 0, 1 } },
        { { r.getX(), r.getCentreY() }, { 0, 1 }, { 1, 0 } },
        { { r.getRight(), r.getCentreY() }, { 0, 1 }, { 1, 0 } },
    };

    for (const auto& side : sides)
    {
        auto p = side.from;
        while (nearAnyChild (panel, p) && r.expanded (1).contains (p))
            p += side.along;
        if (! r.expanded (1).contains (p))
            return ::testing::AssertionFailure() << "no free stretch on a side of " << r.toString();

        const auto at = [&] (int k) { return rig::pixelAt (image, p + side.across * k); };
        const auto line = colours::boxLine;
        const int lit = juce::jmax (distance (at (-1), line), distance (at (0), line));
        const int unlit = juce::jmin (distance (at (-2), line), distance (at (1), line));
        if (lit >= unlit)
            return ::testing::AssertionFailure() << "no frame line at " << p.toString() << " of " << r.toString()
                                                 << " (line distance " << lit << ", beside it " << unlit << ")";
    }
    return ::testing::AssertionSuccess();
}

juce::Rectangle<int> channelBox (int channel)
{
    return { 8, 46 + 96 * channel, 284, 92 };
}

TEST_F (GuiTest, ChannelEffectAndClockPanelsDrawTheirSectionFramesWhereTheirPlatesAreLaidOut)
{
    test::PaletteGuard guard;
    PanelMaker panels;

    const std::vector<juce::Rectangle<int>> channels { channelBox (0), channelBox (1), channelBox (2), channelBox (3) };
    const struct
    {
        const char* code;
        std::vector<juce::Rectangle<int>> boxes;
    } cases[] = {
        { "env", channels },
        { "lpg", channels },
        { "mm", channels },
        { "dly", { { 8, 46, 284, 158 }, { 8, 204, 284, 110 }, { 8, 322, 284, 104 } } },
        { "rev", { { 8, 46, 284, 160 }, { 8, 214, 284, 102 }, { 8, 326, 284, 100 } } },
        { "pen", { { 8, 46, 284, 148 }, { 8, 200, 284, 100 }, { 8, 306, 284, 104 } } },
        { "mix", { { 8, 40, 284, 324 }, { 8, 372, 284, 56 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        auto panel = panels.make (c.code);
        const auto image = rig::paintToImage (*panel);
        rig::saveForInspection (image, juce::String ("panel-") + c.code);
        for (const auto& box : c.boxes)
            EXPECT_TRUE (frameAt (image, *panel, box));
    }
}

TEST_F (GuiTest, BrandLineOnlyOnTheChannelAndEffectPanels)
{
    test::PaletteGuard guard;
    PanelMaker panels;
    // The brand's letters in the dim text colour at the foot of the plate.
    const auto letterPixels = [] (PanelBase& panel)
    {
        const auto image = rig::paintToImage (panel);
        return rig::countPixels (image, [] (juce::Colour c) { return distance (c, colours::textDim) < 60; },
                                 { 100, 419, 100, 8 });
    };

    EXPECT_GT (letterPixels (*panels.make ("env")), 10);
    EXPECT_GT (letterPixels (*panels.make ("dly")), 10);
    // Below the pulsar's lowest frame the foot of the plate is bare.
    EXPECT_EQ (letterPixels (*panels.make ("pen")), 0);
}

TEST_F (GuiTest, TimeRiftKnobsFollowASyncSwitchedFromAnotherThread)
{
    PanelMaker panels;
    auto panel = panels.make ("dly");
    auto& rift = dynamic_cast<TimeRiftPanel&> (*panel);
    auto* sync = rift.syncParam;
    ASSERT_NE (sync, nullptr);
    auto* time = rift.knob (".timeA");
    auto* division = rift.knob (".divA");
    ASSERT_TRUE (time->isVisible());

    // A host automates the switch from its own thread.
    std::thread host ([sync] { sync->setValueNotifyingHost (1.0f); });
    host.join();
    EXPECT_TRUE (dispatchUntil ([&] { return division->isVisible(); }));
    EXPECT_FALSE (time->isVisible());
    EXPECT_TRUE (rift.syncButton().getToggleState());
}

} // namespace
