// The case in-process: where the layout puts panels, blank plates and drawer
// tiles for a case's size and list, what the case surface paints, and the
// zoom the editor applies and stores.

#include "gui/CaseRig.h"

#include <look/Palette.h>

#include <cmath>

namespace rig = velunk::rig;

namespace
{

// The editor in a window that draws its own title bar inside itself, as the
// stand-alone host's does on Linux.
struct HostWindow
{
    juce::DocumentWindow window { "VELUNK", juce::Colours::black, juce::DocumentWindow::closeButton, false };
    std::unique_ptr<rig::OnDesktop> shown;

    explicit HostWindow (VelunkEditor& editor)
    {
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (&editor, true);
        window.setResizable (true, false);
        shown = std::make_unique<rig::OnDesktop> (window);
    }

    ~HostWindow()
    {
        shown.reset();
        window.clearContentComponent();
    }
};

struct CaseLayout : velunk::test::CaseFixture
{
    // Every plate on show: the module panels and the blank plates.
    std::vector<juce::Component*> visiblePlates()
    {
        std::vector<juce::Component*> plates;
        for (auto& entry : editor->pool)
            if (entry.panel != nullptr && entry.panel->isVisible())
                plates.push_back (entry.panel.get());
        for (auto& blank : editor->blanks)
            if (blank->isVisible())
                plates.push_back (blank.get());
        return plates;
    }

    std::vector<juce::Rectangle<int>> visibleBlanks()
    {
        std::vector<juce::Rectangle<int>> result;
        for (auto& blank : editor->blanks)
            if (blank->isVisible())
                result.push_back (blank->getBounds());
        return result;
    }
};

TEST_F (CaseLayout, DefaultCasePutsEachModuleInItsSlotAndBlanksInTheRest)
{
    open();

    // The default list in a case of 24: single modules one after another, the
    // wide ones where they fit inside a row.
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "midi", { 198, 40, 300, 432 } },   { "osc1", { 498, 40, 300, 432 } },   { "envB", { 1698, 40, 300, 432 } },
        { "lpgA", { 198, 484, 300, 432 } },  { "spcA", { 1098, 484, 600, 432 } }, { "dlyA", { 1698, 484, 300, 432 } },
        { "out", { 798, 928, 300, 432 } },   { "seq", { 1098, 928, 600, 432 } },  { "kbd", { 198, 1372, 600, 432 } },
        { "rotA", { 798, 1372, 600, 432 } },
    };
    for (const auto& [key, bounds] : expected)
    {
        auto* panel = panelOf (key);
        ASSERT_NE (panel, nullptr) << key;
        EXPECT_TRUE (panel->isVisible()) << key;
        EXPECT_EQ (panel->getBounds(), bounds) << key;
    }

    // Slots 17, 22 and 23 are free.
    const std::vector<juce::Rectangle<int>> blanks { { 1698, 928, 300, 432 },
                                                     { 1398, 1372, 300, 432 },
                                                     { 1698, 1372, 300, 432 } };
    EXPECT_EQ (visibleBlanks(), blanks);

    // No panel is made for a module that is not placed.
    EXPECT_EQ (panelOf ("osc4"), nullptr);

    EXPECT_EQ (editor->designW, 2036);
    EXPECT_EQ (editor->designH, 1830);
    EXPECT_EQ (editor->contentH, 1816);
    EXPECT_EQ (editor->content.rows, 4);
    EXPECT_EQ (editor->overlay.getBounds(), juce::Rectangle<int> (0, 0, 2036, 1830));

    // One tile per kind with a free instance, in drawer order: every kind but
    // the single Translator and Bridge, both placed.
    const juce::StringArray tiles { "type:kbd", "type:osc", "type:env", "type:lpg",  "type:flt", "type:seq",
                                    "type:rot", "type:spc", "type:dly", "type:rev",  "type:sou", "type:pen",
                                    "type:mm",  "type:mix", "type:rtr", "type:loop", "type:tws", "type:shf" };
    EXPECT_EQ (tileIds(), tiles);
    EXPECT_EQ (editor->tiles[1]->title, "WAVEFORM REACTOR");
    EXPECT_EQ (editor->tiles[1]->subtitle, "DUAL FOLDING OSCILLATOR");
    EXPECT_EQ (editor->tiles[2]->getPosition(), juce::Point<int> (6, 196));
    EXPECT_EQ (editor->drawerContent.getHeight(), 18 * 98);
}

TEST_F (CaseLayout, ACaseSmallerThanFourShowsNoModuleOnTopOfAnother)
{
    setCase (2, velunk::caseLayout::defaultModules());
    open();

    const auto plates = visiblePlates();
    ASSERT_EQ (plates.size(), 4u) << "four slots: two modules and two blank plates";
    for (size_t i = 0; i < plates.size(); ++i)
        for (size_t j = i + 1; j < plates.size(); ++j)
            EXPECT_FALSE (plates[i]->getBounds().intersects (plates[j]->getBounds()))
                << plates[i]->getBounds().toString() << " and " << plates[j]->getBounds().toString();

    EXPECT_TRUE (panelOf ("midi")->isVisible());
    EXPECT_TRUE (panelOf ("osc1")->isVisible());

    // Everything else stays listed in the case and waits in the drawer.
    int unracked = 0;
    for (auto& tile : editor->tiles)
        unracked += tile->subtitle.endsWith ("  (unracked)") ? 1 : 0;
    EXPECT_EQ (unracked, processor.getPlacedModules().size() - 2);
}

TEST_F (CaseLayout, ShrinkingTheCaseSendsTheLastRowsToTheDrawerAsUnrackedTiles)
{
    open();
    processor.setCaseSize (12);

    for (const auto* key : { "revA", "souA", "out", "seq", "kbd", "rotA" })
    {
        EXPECT_FALSE (panelOf (key)->isVisible()) << key;
        EXPECT_TRUE (processor.getPlacedModules().contains (key)) << key;
    }
    EXPECT_TRUE (panelOf ("dlyA")->isVisible());
    EXPECT_TRUE (visibleBlanks().empty());

    // Unracked modules stand in pool order among the kinds, each for itself.
    const juce::StringArray tiles { "kbd",      "type:kbd", "type:osc",  "type:env", "type:lpg", "type:flt",
                                    "seq",      "type:seq", "rotA",      "type:rot", "type:spc", "type:dly",
                                    "revA",     "type:rev", "souA",      "type:sou", "type:pen", "type:mm",
                                    "type:mix", "type:rtr", "type:loop", "type:tws", "type:shf", "out" };
    EXPECT_EQ (tileIds(), tiles);
    EXPECT_EQ (editor->tiles[0]->subtitle, "CAPACITIVE TOUCH KEYS  (unracked)");
    EXPECT_EQ (editor->tiles[23]->subtitle, "OUTPUT + MASTER  (unracked)");

    // Back to 24: they return to their slots.
    processor.setCaseSize (24);
    EXPECT_TRUE (panelOf ("rotA")->isVisible());
    EXPECT_EQ (tileIds().indexOf ("rotA"), -1);
}

TEST_F (CaseLayout, ModuleListedTwiceIsShownOnceAndUnknownKeysNowhere)
{
    setCase (24, "osc1@0,nosuch@1,osc1@2,midi@3");
    open();
    EXPECT_EQ (panelOf ("osc1")->getBounds().getPosition(), juce::Point<int> (198, 40));
    EXPECT_EQ (panelOf ("midi")->getBounds().getPosition(), juce::Point<int> (1098, 40));
    // Slot 1 (the unknown key's) and slot 2 (the repeat's) take blank plates.
    EXPECT_EQ (visibleBlanks().size(), 22u);
    EXPECT_EQ (tileIds().indexOf ("osc1"), -1);
}

TEST_F (CaseLayout, SideBandsMoveTheGridAndTheColumn)
{
    processor.parameters.state.setProperty ("shelfOpen", false, nullptr);
    processor.parameters.state.setProperty ("sysOpen", true, nullptr);
    open();

    EXPECT_EQ (panelOf ("midi")->getBounds(), juce::Rectangle<int> (38, 40, 300, 432));
    EXPECT_EQ (editor->designW, 2168);
    EXPECT_FALSE (editor->drawerViewport.isVisible());
    EXPECT_EQ (editor->modulesButton.getBounds(), juce::Rectangle<int> (4, 42, 18, 20));
    EXPECT_EQ (editor->content.drawerWidth, 26);
    EXPECT_TRUE (editor->columnHolder.isVisible());
    EXPECT_EQ (editor->columnHolder.getBounds(), juce::Rectangle<int> (1850, 66, 310, 1742));
    EXPECT_EQ (editor->computerButton.getBounds(), juce::Rectangle<int> (1850, 42, 310, 20));
    EXPECT_EQ (editor->computerButton.getButtonText(), "COMPUTER");
    ASSERT_NE (editor->flightComputerPanel, nullptr);
    EXPECT_EQ (editor->flightComputerPanel->getBounds(), juce::Rectangle<int> (0, 0, 300, 660));
    EXPECT_TRUE (editor->flightComputerPanel->isVisible());

    // The buttons flip the bands, write them and lay the case out again.
    editor->modulesButton.triggerClick();
    editor->computerButton.triggerClick();
    dispatch();
    EXPECT_TRUE ((bool) processor.parameters.state.getProperty ("shelfOpen"));
    EXPECT_FALSE ((bool) processor.parameters.state.getProperty ("sysOpen"));
    EXPECT_EQ (panelOf ("midi")->getX(), 198);
    EXPECT_EQ (editor->designW, 2036);
    EXPECT_TRUE (editor->drawerViewport.isVisible());
    EXPECT_FALSE (editor->columnHolder.isVisible());
    EXPECT_EQ (editor->computerButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x25C2));
}

TEST_F (CaseLayout, SurfacePaintsSeamsDrawerBandAndName)
{
    open();
    const auto image = rig::paintToImage (editor->content);
    rig::saveForInspection (image, "case-surface");

    // In the gap between rows 1 and 2, the seam is darker than the gap above it.
    const auto seam = rig::pixelAt (image, { 1000, 479 });
    const auto gap = rig::pixelAt (image, { 1000, 474 });
    EXPECT_LT (seam.getBrightness(), gap.getBrightness());

    // The drawer band darkens the case left of the tiles; the grid's left
    // margin keeps the case colour.
    const auto band = rig::pixelAt (image, { 2, 1800 });
    const auto margin = rig::pixelAt (image, { 192, 1800 });
    EXPECT_LT (band.getBrightness(), margin.getBrightness());

    // Plates are light against the dark case, edge to edge with their slots.
    EXPECT_GT (rig::pixelAt (image, { 200, 100 }).getBrightness(), margin.getBrightness() + 0.3f);
    EXPECT_GT (rig::pixelAt (image, { 1996, 100 }).getBrightness(), margin.getBrightness() + 0.3f);
    EXPECT_LT (rig::pixelAt (image, { 2002, 100 }).getBrightness(), 0.3f);

    const auto name = rig::boundsOfInk (image, rig::pixelAt (image, { 8, 4 }), 60, { 0, 0, 354, 36 });
    ASSERT_FALSE (name.isEmpty());
    EXPECT_GE (name.getX(), 14);
    EXPECT_LT (name.getRight(), 200);
}

TEST_F (CaseLayout, ZoomReadsUnreadableAsOneAndClampsTheRest)
{
    processor.parameters.state.setProperty ("zoom", "nan", nullptr);
    open();
    EXPECT_DOUBLE_EQ (editor->zoom, 1.0);

    processor.parameters.state.setProperty ("zoom", "5", nullptr);
    editor->layoutCabinet();
    EXPECT_DOUBLE_EQ (editor->zoom, 3.0);
    EXPECT_FLOAT_EQ (editor->content.getTransform().mat00, 3.0f);
    EXPECT_EQ (editor->zoomHolder.getWidth(), 3 * 2036);
    EXPECT_EQ (editor->zoomHolder.getHeight(), 3 * 1830);
    // Only the next change stores the clamped value.
    EXPECT_EQ (processor.parameters.state.getProperty ("zoom").toString(), "5");
}

TEST_F (CaseLayout, ZoomButtonsStepAndStopAtTheEnds)
{
    processor.parameters.state.setProperty ("zoom", 1.0, nullptr);
    open();

    editor->zoomInButton.triggerClick();
    dispatch();
    EXPECT_DOUBLE_EQ ((double) processor.parameters.state.getProperty ("zoom"), 1.15);
    EXPECT_DOUBLE_EQ (editor->zoom, 1.15);
    EXPECT_EQ (editor->zoomHolder.getWidth(), (int) std::lround (2036 * 1.15));

    editor->setZoom (0.25);
    editor->zoomOutButton.triggerClick();
    dispatch();
    EXPECT_DOUBLE_EQ (editor->zoom, 0.25);

    editor->setZoom (3.0);
    editor->zoomInButton.triggerClick();
    dispatch();
    EXPECT_DOUBLE_EQ (editor->zoom, 3.0);
}

// The window, title bar and border included, stays on the screen whatever
// the zoom.
TEST_F (CaseLayout, WindowTakesTheZoomedSizeWithinTheScreen)
{
    open();
    HostWindow host (*editor);
    auto& window = host.window;

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    const auto frameW = window.getWidth() - editor->getWidth();
    const auto frameH = window.getHeight() - editor->getHeight();
    ASSERT_GE (frameH, window.getTitleBarHeight());

    // Small: exactly the zoomed size.
    EXPECT_EQ (editor->getWidth(), 1018);
    EXPECT_EQ (editor->getHeight(), 915);

    // Too big for the screen: the window fills the screen at most and the
    // viewport scrolls the rest.
    editor->setZoom (3.0);
    dispatch();
    EXPECT_TRUE (area.contains (window.getBounds())) << window.getBounds().toString();
    EXPECT_GT (editor->zoomHolder.getWidth(), editor->getWidth());
    EXPECT_EQ (editor->viewport.getBounds(), editor->getLocalBounds());

    // FIT counts the title bar: the whole case shows, the window stays on the
    // screen, and one side of it reaches the screen's.
    window.setTopLeftPosition (300, 200);
    editor->fitButton.triggerClick();
    dispatch();
    const double fit = juce::jmin ((double) (area.getWidth() - frameW) / 2036.0,
                                   (double) (area.getHeight() - frameH) / 1830.0);
    EXPECT_NEAR (editor->zoom, fit, 1.0e-9);
    EXPECT_TRUE (area.contains (window.getBounds())) << window.getBounds().toString();
    EXPECT_EQ (editor->getWidth(), editor->zoomHolder.getWidth());
    EXPECT_EQ (editor->getHeight(), editor->zoomHolder.getHeight());
    EXPECT_TRUE (std::abs (window.getWidth() - area.getWidth()) <= 1
                 || std::abs (window.getHeight() - area.getHeight()) <= 1)
        << window.getBounds().toString();
}

// Full screen refits the zoom once the window has the screen; leaving it
// brings back the zoom from before, whatever changed it meanwhile.
TEST_F (CaseLayout, LeavingFullScreenBringsBackTheZoomFromBefore)
{
    open();
    HostWindow host (*editor);
    auto& window = host.window;
    ASSERT_DOUBLE_EQ (editor->zoom, 0.5);

    editor->setFullScreen (true);
    EXPECT_TRUE (window.isFullScreen());
    EXPECT_DOUBLE_EQ (editor->zoomBeforeFullScreen, 0.5);
    ASSERT_TRUE (dispatchUntil ([this] { return editor->zoom != 0.5; })) << "no refit after entering full screen";
    EXPECT_NEAR (editor->zoom, juce::jlimit (0.25, 3.0, editor->fitZoom()), 1.0e-9);

    editor->zoomInButton.triggerClick();
    dispatch();
    editor->setFullScreen (false);
    EXPECT_FALSE (window.isFullScreen());
    EXPECT_DOUBLE_EQ (editor->zoom, 0.5);
    EXPECT_DOUBLE_EQ ((double) processor.parameters.state.getProperty ("zoom"), 0.5);
    EXPECT_DOUBLE_EQ (editor->zoomBeforeFullScreen, 0.0);
}

} // namespace
