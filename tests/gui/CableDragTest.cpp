// Patching with the mouse, in-process: drags from jacks and from the plugs of
// drawn cables, sent as synthetic mouse events to the real editor, and what
// they leave in the processor's cable list and patch history.

#include "gui/CaseRig.h"

#include <frame/Ports.h>

#include <optional>

namespace rig = velunk::rig;
namespace ports = velunk::ports;
using velunk::Jack;
using velunk::rig::GuiTest;

namespace
{

struct CableDrag : velunk::test::CaseFixture
{
    int osc1 = -1, lpgA = -1;

    void SetUp() override
    {
        CaseFixture::SetUp();
        unplugAll();
        osc1 = processor.indexForKey ("osc1");
        lpgA = processor.indexForKey ("lpgA");
        open (true);
    }

    Jack& oscOut() { return *jackOf ("osc1", ports::osc::out::final, Jack::output); }
    Jack& gateIn (int port) { return *jackOf ("lpgA", port, Jack::input); }

    velunk::Cable oscToGate (int port) const { return { osc1, ports::osc::out::final, lpgA, port }; }

    std::vector<velunk::Cable> cables() const { return processor.graph.copyCables(); }

    // Steps the history can go back.
    int historySteps() const { return juce::jmax (0, processor.history.cursor); }

    // A whole gesture from one editor point to another.
    void drag (juce::Point<float> from, juce::Point<float> to,
               rig::SyntheticMouse::Mods mods = rig::SyntheticMouse::Mods::leftButtonModifier)
    {
        mouseOn (*editor).dragFromTo (from, to, mods);
        dispatch();
    }
};

TEST_F (CableDrag, DragFromAnOutputToAnInputAddsOneCableInOneStepAndBackRemovesIt)
{
    ASSERT_TRUE (cables().empty());
    const int before = historySteps();

    drag (plugOf (oscOut()), plugOf (gateIn (ports::lpg::in::in1)));

    EXPECT_EQ (cables(), std::vector<velunk::Cable> { oscToGate (ports::lpg::in::in1) });
    EXPECT_EQ (historySteps(), before + 1);
    ASSERT_EQ (editor->overlay.drawn.size(), 1u);
    EXPECT_EQ (editor->overlay.drawn[0].cable, oscToGate (ports::lpg::in::in1));
    EXPECT_TRUE (editor->overlay.drawn[0].audio);
    EXPECT_FALSE (editor->overlay.dragging);
    EXPECT_TRUE (editor->overlay.targets.empty());

    editor->historyBackButton.triggerClick();
    dispatch();
    EXPECT_TRUE (cables().empty());
    EXPECT_TRUE (editor->overlay.drawn.empty());
}

TEST_F (CableDrag, DraggingFromAnOutputMarksCompatibleInputsAndTheDuplicate)
{
    processor.addCableAndPersist (oscToGate (ports::lpg::in::in2));
    editor->refreshCables();

    // The output's plug lies over the jack: shift takes a new cable from it.
    auto mouse = mouseOn (*editor);
    mouse.press (plugOf (oscOut()),
                 rig::SyntheticMouse::Mods::leftButtonModifier | rig::SyntheticMouse::Mods::shiftModifier);
    mouse.drag (plugOf (oscOut()) + juce::Point<float> (40.0f, 40.0f));
    dispatch();

    ASSERT_TRUE (editor->overlay.dragging);
    const auto markAt = [this] (Jack& jack) -> const velunk::CableOverlay::TargetMark*
    {
        const auto at = editor->plugPointOf (jack);
        for (const auto& mark : editor->overlay.targets)
            if (mark.position.getDistanceFrom (at) < 0.5f)
                return &mark;
        return nullptr;
    };
    const auto* audioIn = markAt (gateIn (ports::lpg::in::in1));
    const auto* taken = markAt (gateIn (ports::lpg::in::in2));
    const auto* control = markAt (gateIn (ports::lpg::in::cv1));
    ASSERT_NE (audioIn, nullptr);
    ASSERT_NE (taken, nullptr);
    ASSERT_NE (control, nullptr);
    EXPECT_TRUE (audioIn->valid);
    EXPECT_FALSE (taken->valid) << "the same cable twice";
    EXPECT_FALSE (control->valid) << "audio into a control input";
    EXPECT_EQ (markAt (oscOut()), nullptr) << "outputs are no targets for a cable from an output";

    mouse.release (plugOf (oscOut()) + juce::Point<float> (40.0f, 40.0f));
    dispatch();
    EXPECT_FALSE (editor->overlay.dragging);
    EXPECT_TRUE (editor->overlay.targets.empty());
}

TEST_F (CableDrag, GrabbedPlugMovesItsCableInPlaceOrUnplugsItInEmptySpace)
{
    // The cable under test sits between two others: its place in the list is its meter.
    const velunk::Cable first { processor.indexForKey ("osc2"), ports::osc::out::final, lpgA, ports::lpg::in::in3 };
    const velunk::Cable last { processor.indexForKey ("osc3"), ports::osc::out::final, lpgA, ports::lpg::in::in4 };
    processor.addCableAndPersist (first);
    processor.addCableAndPersist (oscToGate (ports::lpg::in::in1));
    processor.addCableAndPersist (last);
    editor->refreshCables();
    const int before = historySteps();

    // The overlay takes the press on the plug and the editor moves the loose end.
    drag (plugOf (gateIn (ports::lpg::in::in1)), plugOf (gateIn (ports::lpg::in::in2)));
    const std::vector<velunk::Cable> moved { first, oscToGate (ports::lpg::in::in2), last };
    EXPECT_EQ (cables(), moved);
    EXPECT_EQ (historySteps(), before + 1);

    // Let go over an empty blank plate: the cable is gone, the others stay.
    auto& blank = *editor->blanks.front();
    ASSERT_TRUE (blank.isVisible());
    drag (plugOf (gateIn (ports::lpg::in::in2)), inEditor (blank, blank.getLocalBounds().getCentre().toFloat()));
    const std::vector<velunk::Cable> unplugged { first, last };
    EXPECT_EQ (cables(), unplugged);
    EXPECT_EQ (historySteps(), before + 2);
}

TEST_F (CableDrag, AudioDroppedOnAControlJackChangesAndRecordsNothing)
{
    const int before = historySteps();
    const auto stateBefore = processor.parameters.state.createCopy();

    drag (plugOf (oscOut()), plugOf (gateIn (ports::lpg::in::cv1)));

    EXPECT_TRUE (cables().empty());
    EXPECT_EQ (historySteps(), before);
    EXPECT_TRUE (processor.parameters.state.isEquivalentTo (stateBefore));
    EXPECT_FALSE (editor->overlay.dragging);
}

TEST_F (CableDrag, RightClickOnABusyOutputRemovesTheNewestCable)
{
    for (const int port : { ports::lpg::in::in1, ports::lpg::in::in2, ports::lpg::in::in3 })
        processor.addCableAndPersist (oscToGate (port));
    editor->refreshCables();

    // Three plugs stacked 3 px apart at the output, in list order.
    const auto plug = editor->plugPointOf (oscOut());
    int atOutput = 0;
    for (const auto& d : editor->overlay.drawn)
    {
        EXPECT_EQ (d.a, plug.translated (0.0f, -3.0f * (float) atOutput));
        ++atOutput;
    }
    EXPECT_EQ (atOutput, 3);

    // A point of the jack away from the plugs and the cables, where the jack
    // itself takes the click.
    auto& jack = oscOut();
    std::optional<juce::Point<float>> corner;
    for (int y = jack.getHeight() - 2; y > 0 && ! corner; --y)
        for (int x = 1; x < jack.getWidth() - 1 && ! corner; ++x)
            if (const auto on = editor->overlay.getLocalPoint (&jack, juce::Point<int> (x, y));
                ! editor->overlay.hitTest (on.x, on.y))
                corner = juce::Point<float> ((float) x, (float) y);
    ASSERT_TRUE (corner.has_value());

    const int before = historySteps();
    mouseOn (*editor).rightClick (inEditor (jack, *corner));
    dispatch();

    const std::vector<velunk::Cable> left { oscToGate (ports::lpg::in::in1), oscToGate (ports::lpg::in::in2) };
    EXPECT_EQ (cables(), left);
    EXPECT_EQ (historySteps(), before + 1);
    EXPECT_FALSE (editor->overlay.dragging);
}

TEST_F (CableDrag, RightClickOnACableBodyOrDeleteOnTheSelectedOneUnplugsIt)
{
    processor.addCableAndPersist (oscToGate (ports::lpg::in::in1));
    processor.addCableAndPersist (oscToGate (ports::lpg::in::in2));
    editor->refreshCables();

    // The middle of the first cable's curve, in overlay coordinates.
    const auto& first = editor->overlay.drawn[0];
    const auto middle = editor->overlay.curve (first.a, first.b).at (0.5f);
    const auto inEditorMiddle = inEditor (editor->overlay, middle);

    // A click selects it; Delete removes it.
    mouseOn (*editor).click (inEditorMiddle);
    dispatch();
    EXPECT_EQ (editor->overlay.hovered, oscToGate (ports::lpg::in::in1));
    EXPECT_TRUE (editor->overlay.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    dispatch();
    EXPECT_EQ (cables(), std::vector<velunk::Cable> { oscToGate (ports::lpg::in::in2) });
    EXPECT_LT (editor->overlay.hovered.srcModule, 0);
    EXPECT_FALSE (editor->overlay.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)))
        << "with nothing selected the key goes on to others";

    // A right-click on the other's body removes it at once.
    const auto& second = editor->overlay.drawn[0];
    mouseOn (*editor).rightClick (inEditor (editor->overlay, editor->overlay.curve (second.a, second.b).at (0.5f)));
    dispatch();
    EXPECT_TRUE (cables().empty());
}

// The overlay alone: which plug a press grabs.
TEST_F (GuiTest, OverlayGrabsTheLaterPlugWhereTheyOverlapAndTheSourceEndOnATie)
{
    velunk::CableOverlay overlay;
    overlay.setSize (800, 600);
    const auto addCable = [&overlay] (juce::Point<float> a, juce::Point<float> b, velunk::Cable cable)
    {
        velunk::CableOverlay::DrawnCable d;
        d.a = a;
        d.b = b;
        d.cable = cable;
        overlay.drawn.push_back (d);
    };
    addCable ({ 100, 100 }, { 500, 100 }, { 1, 0, 2, 0 });
    addCable ({ 104, 100 }, { 500, 300 }, { 3, 0, 4, 0 });
    addCable ({ 300, 400 }, { 310, 400 }, { 5, 0, 6, 0 });

    std::vector<std::pair<velunk::Cable, bool>> grabs;
    overlay.onGrabEnd = [&grabs] (velunk::Cable cable, bool sourceEnd) { grabs.emplace_back (cable, sourceEnd); };
    showOnDesktop (overlay);
    auto mouse = mouseOn (overlay);

    mouse.click ({ 102, 100 });
    mouse.click ({ 305, 400 });
    dispatch();

    ASSERT_EQ (grabs.size(), 2u);
    EXPECT_EQ (grabs[0].first, (velunk::Cable { 3, 0, 4, 0 })) << "the cable drawn last";
    EXPECT_TRUE (grabs[0].second);
    EXPECT_EQ (grabs[1].first, (velunk::Cable { 5, 0, 6, 0 }));
    EXPECT_TRUE (grabs[1].second) << "a tie grabs the source end";
    EXPECT_EQ (overlay.hovered, (velunk::Cable { 5, 0, 6, 0 }));
}

} // namespace
