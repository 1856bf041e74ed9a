// Jacks pressed by the synthetic mouse and painted; lamps painted.

#include "gui/GuiRig.h"

#include "look/PaletteGuard.h"

#include <look/Palette.h>
#include <panels/Jack.h>
#include <panels/Led.h>

using velunk::rig::GuiTest;
namespace rig = velunk::rig;
using namespace velunk;

namespace
{

struct RecordingHost : CableHost
{
    void jackDragStart (Jack* j) override
    {
        calls.add ("start");
        last = j;
    }
    void jackDragMove (juce::Point<int>) override { calls.add ("move"); }
    void jackDragEnd (juce::Point<int>) override { calls.add ("end"); }
    void jackRightClicked (Jack* j) override
    {
        calls.add ("right");
        last = j;
    }

    juce::StringArray calls;
    Jack* last = nullptr;
};

juce::Image paintJack (Port::Kind kind, Jack::Dir dir)
{
    RecordingHost host;
    Jack jack (host, 0, 0, dir, kind, "IN");
    return rig::paintToImage (jack);
}

TEST_F (GuiTest, JackHoldsItsPortAndTakesTheStandardSize)
{
    RecordingHost host;
    Jack jack (host, 42, 3, Jack::output, Port::pulse, "TICK");
    EXPECT_EQ (jack.module, 42);
    EXPECT_EQ (jack.port, 3);
    EXPECT_EQ (jack.dir, Jack::output);
    EXPECT_EQ (jack.kind, Port::pulse);
    EXPECT_EQ (jack.label, "TICK");
    EXPECT_EQ (jack.getBounds(), juce::Rectangle<int> (0, 0, 34, 40));
    EXPECT_EQ (jack.plugPoint(), juce::Point<float> (17.0f, 13.0f));
    EXPECT_EQ ((int) Jack::input, 0);
    EXPECT_EQ ((int) Jack::output, 1);
}

TEST_F (GuiTest, JackLeftGesturesDragAndPopupPressesReachOnlyTheRightClick)
{
    using Mods = juce::ModifierKeys;
    const struct
    {
        Mods mods;
        juce::StringArray calls;
    } cases[] = {
        { Mods (Mods::leftButtonModifier), { "start", "end" } },
        { Mods (Mods::rightButtonModifier), { "right" } },
        { Mods (Mods::leftButtonModifier | Mods::ctrlModifier), { "right" } },
    };

    for (const auto& c : cases)
    {
        RecordingHost host;
        Jack jack (host, 1, 0, Jack::input, Port::cv, "PITCH");
        showOnDesktop (jack);
        mouseOn (jack).click ({ 17.0f, 13.0f }, c.mods);
        EXPECT_EQ (host.calls, c.calls) << c.mods.getRawFlags();
        EXPECT_EQ (host.last, &jack);
    }

    // A drag after a right-click still reports the move; the host ignores it.
    RecordingHost host;
    Jack jack (host, 1, 0, Jack::input, Port::cv, "PITCH");
    showOnDesktop (jack);
    mouseOn (jack).dragFromTo ({ 17.0f, 13.0f }, { 30.0f, 30.0f }, Mods (Mods::rightButtonModifier), 1);
    EXPECT_EQ (host.calls, juce::StringArray ({ "right", "move" }));
}

TEST_F (GuiTest, JackShowsItsKindInTheShapeAndItsDirectionInTheRing)
{
    test::PaletteGuard guard;

    // Every socket has a black hole in its middle.
    for (auto kind : { Port::cv, Port::audio, Port::pulse })
        for (auto dir : { Jack::input, Jack::output })
            EXPECT_TRUE (rig::pixelNear (paintJack (kind, dir), { 17, 13 }, juce::Colours::black)) << kind << dir;

    // Control voltage blue, pulse orange; an input's socket is dark, an output's shaded.
    EXPECT_TRUE (rig::pixelNear (paintJack (Port::cv, Jack::input), { 17, 3 }, colours::capBlue));
    EXPECT_TRUE (rig::pixelNear (paintJack (Port::pulse, Jack::input), { 17, 3 }, colours::jackOrange));
    EXPECT_TRUE (rig::pixelNear (paintJack (Port::cv, Jack::input), { 17, 6 }, juce::Colour (0xFF2A2A2E)));
    EXPECT_FALSE (rig::pixelNear (paintJack (Port::cv, Jack::output), { 17, 6 }, juce::Colour (0xFF2A2A2E), 30));

    // Audio: a grey nut with a flat top side (corners 30 degrees off straight up).
    const auto nut = paintJack (Port::audio, Jack::input);
    EXPECT_GT (rig::pixelAt (nut, { 17, 4 }).getBrightness(), 0.3f);
    EXPECT_EQ (rig::pixelAt (nut, { 17, 1 }).getAlpha(), 0);
    EXPECT_TRUE (rig::pixelNear (nut, { 17, 7 }, juce::Colour (0xFF0B0B0D)));
    // An output's light rim of radius 7.2 about the socket, over the nut's dark lower side.
    EXPECT_GT (rig::pixelAt (paintJack (Port::audio, Jack::output), { 17, 20 }).getBrightness(),
               rig::pixelAt (nut, { 17, 20 }).getBrightness() + 0.2f);

    // The legend in the bottom 13 pixels.
    EXPECT_FALSE (rig::boundsOfInk (nut, juce::Colours::transparentBlack, 24, { 0, 27, 34, 13 }).isEmpty());
}

TEST_F (GuiTest, LampLensGoesFromDarkToItsColourAndGlowsWhenLit)
{
    Led lamp;
    lamp.setSize (30, 30);
    EXPECT_TRUE (rig::pixelNear (rig::paintToImage (lamp), { 15, 16 }, juce::Colour (0xFF33100C)));
    // A dim lamp has no glow outside its body.
    lamp.setLevel (0.04f);
    EXPECT_EQ (rig::pixelAt (rig::paintToImage (lamp), { 3, 15 }).getAlpha(), 0);

    lamp.setLevel (1.0f);
    const auto lit = rig::paintToImage (lamp);
    EXPECT_TRUE (rig::pixelNear (lit, { 15, 16 }, juce::Colour (0xFFD8402E)));
    EXPECT_GT (rig::pixelAt (lit, { 3, 15 }).getAlpha(), 0);

    // Smaller than 10 px: no body, but a lit lamp still glows.
    Led tiny;
    tiny.setSize (8, 8);
    tiny.setLevel (1.0f);
    EXPECT_GT (rig::pixelAt (rig::paintToImage (tiny), { 4, 4 }).getAlpha(), 0);
}

} // namespace
