// Moving modules with the mouse, in-process: drawer tiles dropped into the
// case, panels dragged by their header, and the marks the drag leaves on the
// cable overlay. Under AddressSanitizer this also shows that a drop, which
// lays the case out again and may delete the tile being released, touches
// nothing that is gone.

#include "gui/CaseRig.h"

#include <frame/Ports.h>

namespace rig = velunk::rig;
namespace ports = velunk::ports;

namespace
{

struct ModuleDrag : velunk::test::CaseFixture
{
    // Centre of a case slot (unscaled case coordinates), in the editor's.
    juce::Point<float> slotCentre (int slot)
    {
        const int left = editor->shelfOpen ? 198 : 38;
        return caseInEditor ({ (float) (left + (slot % 6) * 300 + 150), (float) ((slot / 6) * 444 + 40 + 216) });
    }

    juce::Point<float> centreOf (juce::Component& c) { return inEditor (c, c.getLocalBounds().getCentre().toFloat()); }

    // A point on a panel's header, left of its preset chip.
    juce::Point<float> headerOf (juce::Component& panel) { return inEditor (panel, { 20.0f, 18.0f }); }

    int slotOf (const juce::String& key)
    {
        for (const auto& [k, slot] : processor.getPlacements())
            if (k == key)
                return slot;
        return -1000;
    }

    void expectMarksClean()
    {
        const auto& texts = editor->overlay.texts;
        EXPECT_FALSE (texts.moduleDrag());
        EXPECT_TRUE (texts.reach().isEmpty()) << "no label or slot mark left";
        EXPECT_TRUE (editor->moduleDragId.isEmpty());
    }
};

TEST_F (ModuleDrag, DroppingTheLastTileOfAKindPlacesItAndTheTileGoes)
{
    // The Translator has one instance: placing it takes its tile out of the
    // drawer, so the layout the drop causes deletes the tile under the pointer.
    setCase (24, "osc1@0");
    open (true);
    auto* tile = tileWithId ("type:midi");
    ASSERT_NE (tile, nullptr);

    mouseOn (*editor).dragFromTo (centreOf (*tile), slotCentre (3));
    dispatch();

    EXPECT_EQ (slotOf ("midi"), 3);
    EXPECT_EQ (tileIds().indexOf ("type:midi"), -1);
    ASSERT_NE (panelOf ("midi"), nullptr);
    EXPECT_TRUE (panelOf ("midi")->isVisible());
    EXPECT_EQ (panelOf ("midi")->getBounds(), juce::Rectangle<int> (1098, 40, 300, 432));
    expectMarksClean();
}

TEST_F (ModuleDrag, AKindTilePlacesTheFirstFreeInstance)
{
    open (true);
    auto* tile = tileWithId ("type:osc");
    ASSERT_NE (tile, nullptr);

    // Slot 17 is free in the default case; osc1 to osc3 are placed.
    mouseOn (*editor).dragFromTo (centreOf (*tile), slotCentre (17));
    dispatch();
    EXPECT_EQ (slotOf ("osc4"), 17);
    EXPECT_NE (tileWithId ("type:osc"), nullptr) << "more Waveform Reactors are free";
    expectMarksClean();
}

TEST_F (ModuleDrag, WideTileOverTheLastColumnTargetsTheLastTwoAndAsksForItsSlot)
{
    setCase (24, "midi@0");
    open (true);
    auto* tile = tileWithId ("type:seq");
    ASSERT_NE (tile, nullptr);

    auto mouse = mouseOn (*editor);
    mouse.press (centreOf (*tile));
    mouse.drag (slotCentre (4));
    mouse.drag (slotCentre (5));
    dispatch();

    const auto& texts = editor->overlay.texts;
    ASSERT_TRUE (texts.moduleDrag());
    EXPECT_FALSE (texts.moduleDrag()->overRemove) << "a tile is not in the case";
    EXPECT_EQ (texts.moduleDrag()->label, "FLIGHT PATH");
    EXPECT_EQ (texts.moduleDrag()->slot, juce::Rectangle<float> (1398.0f, 40.0f, 600.0f, 432.0f));
    // Two slots' label, drawn at the framework's size on this case at 0.5.
    const float growth = editor->overlayTextsRoom().growth;
    EXPECT_EQ (growth, 2.0f);
    EXPECT_EQ (texts.labelBounds().getWidth(), 300.0f * growth);
    EXPECT_EQ (editor->slotFromPoint (editor->content.getLocalPoint (editor.get(), slotCentre (5))), 5);

    mouse.release (slotCentre (5));
    dispatch();
    // Asked for slot 5, the processor fits the two slots inside the row.
    EXPECT_EQ (slotOf ("seq"), 4);
    expectMarksClean();
}

TEST_F (ModuleDrag, ADropWhereNothingFitsLeavesTheCaseAndTheMarksClean)
{
    setCase (4, "midi,osc1,osc2,osc3");
    open (true);
    const auto modulesBefore = cabinet()["modules"].toString();
    auto* tile = tileWithId ("type:env");
    ASSERT_NE (tile, nullptr);

    auto mouse = mouseOn (*editor);
    mouse.press (centreOf (*tile));
    mouse.drag (slotCentre (2));
    dispatch();
    ASSERT_TRUE (editor->overlay.texts.moduleDrag());
    EXPECT_FALSE (editor->overlay.texts.moduleDrag()->slot.isEmpty());

    mouse.release (slotCentre (2));
    dispatch();
    EXPECT_EQ (cabinet()["modules"].toString(), modulesBefore);
    EXPECT_FALSE (processor.getPlacedModules().contains ("envA"));
    expectMarksClean();

    // A release outside every slot (the top bar) does nothing either.
    mouseOn (*editor).dragFromTo (centreOf (*tileWithId ("type:env")), caseInEditor ({ 800.0f, 20.0f }));
    dispatch();
    EXPECT_EQ (cabinet()["modules"].toString(), modulesBefore);
    expectMarksClean();
}

TEST_F (ModuleDrag, HeaderDraggedOverTheDrawerTakesTheModuleAndItsCablesOut)
{
    open (true);
    unplugAll();
    const int osc1 = processor.indexForKey ("osc1"), osc2 = processor.indexForKey ("osc2");
    const int lpgA = processor.indexForKey ("lpgA");
    const velunk::Cable fromOsc1 { osc1, ports::osc::out::final, lpgA, ports::lpg::in::in1 };
    const velunk::Cable fromOsc2 { osc2, ports::osc::out::final, lpgA, ports::lpg::in::in2 };
    const velunk::Cable intoOsc1 { processor.indexForKey ("envA"), ports::env::out::env1, osc1,
                                   ports::osc::in::timbre };
    processor.addCableAndPersist (fromOsc1);
    processor.addCableAndPersist (fromOsc2);
    processor.addCableAndPersist (intoOsc1);
    editor->refreshCables();
    ASSERT_EQ (editor->overlay.drawn.size(), 3u);

    auto* panel = panelOf ("osc1");
    ASSERT_NE (panel, nullptr);
    auto mouse = mouseOn (*editor);
    mouse.press (headerOf (*panel));
    mouse.drag (caseInEditor ({ 100.0f, 300.0f }));
    dispatch();
    ASSERT_TRUE (editor->overlay.texts.moduleDrag());
    EXPECT_TRUE (editor->overlay.texts.moduleDrag()->overRemove);
    EXPECT_TRUE (editor->overlay.texts.moduleDrag()->slot.isEmpty());

    mouse.release (caseInEditor ({ 100.0f, 300.0f }));
    dispatch();

    EXPECT_FALSE (processor.getPlacedModules().contains ("osc1"));
    EXPECT_EQ (processor.graph.copyCables(), std::vector<velunk::Cable> { fromOsc2 });
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (editor->overlay.drawn.size(), 1u);
    expectMarksClean();
}

TEST_F (ModuleDrag, HeaderDraggedToAnotherSlotMovesThePanel)
{
    open (true);
    auto* panel = panelOf ("osc1");
    ASSERT_NE (panel, nullptr);

    mouseOn (*editor).dragFromTo (headerOf (*panel), slotCentre (22));
    dispatch();
    EXPECT_EQ (slotOf ("osc1"), 22);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (1398, 1372, 300, 432));
    expectMarksClean();
}

} // namespace
