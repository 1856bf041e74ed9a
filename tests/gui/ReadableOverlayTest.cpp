// The cable overlay's texts read at any zoom: while a cable is dragged with
// HINTS on, the suggestion panel's texts are drawn at least as large as the
// menus draw theirs, on the part of the case the editor shows, clear of the
// jack under the pointer and of the suggested jacks, and a panel that steps
// aside repaints its old and new place alone; the label that follows a
// dragged module reads the same way.

#include "gui/RepaintRecorder.h"
#include "gui/ShownCaseFixture.h"
#include "gui/TextsDrawn.h"

#include <editor/CaseGeometry.h>
#include <editor/OverlayTexts.h>
#include <editor/PluginEditor.h>
#include <frame/Ports.h>
#include <processor/PluginProcessor.h>

#include <algorithm>

namespace rig = velunk::rig;
namespace ports = velunk::ports;
using velunk::Jack;

namespace
{

struct ReadableOverlay : rig::ShownCaseTest
{
    // The scale the editor's menus open at: the framework's size, unless
    // the look lets them grow with the case.
    double menusScale()
    {
        auto& button = editor->hintsButton;
        const bool grows = editor->lookAndFeel.shouldPopupMenuScaleWithTargetComponent (
            juce::PopupMenu::Options().withTargetComponent (&button));
        return grows ? (double) juce::Component::getApproximateScaleFactorForComponent (&button) : 1.0;
    }

    // What the editor shows of the case, in its own coordinates.
    juce::Rectangle<float> shownInEditor()
    {
        return editor->getLocalArea (&editor->content, editor->visibleCaseArea().toFloat())
            .getIntersection (editor->getLocalBounds().toFloat());
    }

    juce::Rectangle<float> panelInEditor()
    {
        return editor->getLocalArea (&editor->overlay, editor->overlay.texts.panelBounds());
    }

    // An oscillator's output the editor shows whole, to pull a cable from.
    Jack* shownOscillatorOutput()
    {
        const auto inView = shownInEditor();
        for (auto* jack : editor->jacks)
            if (jack->dir == Jack::output && jack->port == ports::osc::out::final && jack->isShowing()
                && processor.keyForIndex (jack->module).startsWith ("osc")
                && inView.contains (editor->getLocalArea (jack, jack->getLocalBounds().toFloat())))
                return jack;
        return nullptr;
    }

    // The first jack of a module whose key begins with `key` that the editor
    // shows whole and no cable plugs into; with `control`, not an audio one.
    Jack* freeJack (Jack::Dir dir, const char* key, bool control = false)
    {
        const auto cables = processor.graph.copyCables();
        const auto inView = shownInEditor();
        for (auto* jack : editor->jacks)
        {
            const bool busy = std::any_of (cables.begin(), cables.end(),
                                           [jack] (const velunk::Cable& c)
                                           {
                                               return jack->dir == Jack::output
                                                        ? c.srcModule == jack->module && c.srcPort == jack->port
                                                        : c.dstModule == jack->module && c.dstPort == jack->port;
                                           });
            if (jack->dir == dir && ! busy && ! (control && jack->kind == velunk::Port::audio)
                && processor.keyForIndex (jack->module).startsWith (key)
                && inView.contains (editor->getLocalArea (jack, jack->getLocalBounds().toFloat())))
                return jack;
        }
        return nullptr;
    }

    // The texts the overlay draws at the framework's size, as they would be
    // drawn at zoom 1: a layer of its own with the editor's suggestions or
    // module-drag label.
    static std::vector<rig::DrawnText> atFrameworkSize (const velunk::CableOverlay& from)
    {
        velunk::CableOverlay layer;
        layer.setSize (from.getWidth(), from.getHeight());
        layer.texts = from.texts.atFrameworkSize();
        return rig::textsDrawn (layer);
    }

    // Each text the overlay draws at the framework's size is drawn in the
    // editor, whole, inside `area`, at least as large as the menus draw.
    void expectReadable (juce::Rectangle<float> area)
    {
        const auto wanted = atFrameworkSize (editor->overlay);
        ASSERT_FALSE (wanted.empty());
        const auto drawn = rig::textsDrawn (*editor, 1.0f, area.getSmallestIntegerContainer().expanded (2));
        const auto scale = menusScale();
        for (const auto& text : wanted)
        {
            SCOPED_TRACE (text.describe());
            const auto found = std::find_if (drawn.begin(), drawn.end(),
                                             [&] (const rig::DrawnText& d)
                                             { return d.text == text.text && area.expanded (1.0f).contains (d.box); });
            ASSERT_NE (found, drawn.end()) << "inside " << area.toString();
            EXPECT_GE (found->height, text.height * scale * 0.999) << found->describe();
            EXPECT_FALSE (found->ellipsis || found->clipped) << found->describe();
        }
    }

    // The panel lies on what the editor shows, its texts readable, and
    // leaves the jack under the pointer and the suggested jacks' dots in
    // sight.
    void expectPanelReadableAndClear (juce::Point<float> pointer)
    {
        const auto& overlay = editor->overlay;
        ASSERT_FALSE (overlay.texts.suggestions().empty());
        const auto panel = panelInEditor();
        const auto inView = shownInEditor();
        EXPECT_TRUE (inView.contains (panel)) << panel.toString() << " in " << inView.toString();
        EXPECT_FALSE (panel.contains (pointer)) << pointer.toString() << " under " << panel.toString();
        if (auto* under = editor->jackAtScreen (editor->localPointToGlobal (pointer).roundToInt(), Jack::input))
        {
            EXPECT_FALSE (panel.intersects (editor->getLocalArea (under, under->getLocalBounds().toFloat())));
        }
        for (const auto& s : overlay.texts.suggestions())
        {
            const auto dot = editor->getLocalPoint (&editor->content, s.position);
            if (inView.contains (dot))
            {
                EXPECT_FALSE (panel.contains (dot)) << s.label;
            }
        }
        expectReadable (panel);
    }
};

// Program 0 as a first start on a 1366 x 768 screen shows it.
struct FirstStartOnLaptop : ReadableOverlay
{
    static constexpr double zoom = 0.401;

    void SetUp() override
    {
        processor.applyPreset (0);
        ReadableOverlay::SetUp();
        editor->setZoom (zoom);
        dispatch();
    }
};

// Program 0 on a case of one row, at the zoom of a first start on a laptop:
// an editor about 200 px high.
struct OneRowOnLaptop : ReadableOverlay
{
    void SetUp() override
    {
        processor.applyPreset (0);
        setCase (velunk::caseGeometry::slotsPerRow, cabinet()[velunk::stateKeys::caseModules].toString());
        ReadableOverlay::SetUp();
        editor->setZoom (0.4);
        dispatch();
    }
};

// At the zoom of a first start on a 1366 x 768 screen, and at full size
// (where this screen shows only part of the case): the panel reads where
// the cable starts, steps aside when the pointer comes under it, repainting
// its old and new place and not the case between, and keeps clear of the
// suggested jack the cable is brought to.
TEST_F (ReadableOverlay, SuggestionPanelReadsOnTheShownCaseClearOfThePointer)
{
    for (const double zoom : { 0.4, 1.0 })
    {
        SCOPED_TRACE ("zoom " + juce::String (zoom));
        editor->setZoom (zoom);
        dispatch();
        ASSERT_TRUE (editor->hintsButton.getToggleState());

        auto* from = shownOscillatorOutput();
        ASSERT_NE (from, nullptr);
        auto mouse = mouseOn (*editor);
        const auto start = editor->getLocalPoint (from, from->plugPoint());
        mouse.press (start);
        auto pointer = start + juce::Point<float> (0.0f, 40.0f);
        mouse.drag (pointer);
        dispatch();
        ASSERT_TRUE (editor->overlay.dragging);
        {
            SCOPED_TRACE ("near its start");
            expectPanelReadableAndClear (pointer);
        }

        // Into the middle of the panel: it moves, and the repaint takes its
        // old and new place each alone.
        auto& recorder = rig::RepaintRecorder::install (editor->overlay);
        const auto before = editor->overlay.texts.panelBounds();
        pointer = panelInEditor().getCentre();
        mouse.drag (pointer);
        dispatch();
        const auto after = editor->overlay.texts.panelBounds();
        EXPECT_NE (before, after);
        const auto repainted = [&recorder] (juce::Rectangle<float> area)
        {
            return std::any_of (recorder.areas.begin(), recorder.areas.end(),
                                [area] (juce::Rectangle<int> r) { return r.toFloat().contains (area); });
        };
        EXPECT_TRUE (repainted (before));
        EXPECT_TRUE (repainted (after));
        EXPECT_FALSE (repainted (before.getUnion (after))) << "the case between them is not painted again";
        {
            SCOPED_TRACE ("moved aside");
            expectPanelReadableAndClear (pointer);
        }
        editor->overlay.setCachedComponentImage (nullptr);

        // Onto the best suggested jack, where the cable would land.
        const auto target = editor->getLocalPoint (&editor->content,
                                                   editor->overlay.texts.suggestions().front().position);
        if (shownInEditor().contains (target))
        {
            SCOPED_TRACE ("over the suggested jack");
            pointer = target;
            mouse.drag (pointer);
            dispatch();
            expectPanelReadableAndClear (pointer);
        }

        // Let go where the drag began: no cable.
        const auto cables = processor.graph.copyCables();
        mouse.drag (start);
        mouse.release (start);
        dispatch();
        EXPECT_FALSE (editor->overlay.dragging);
        EXPECT_TRUE (editor->overlay.texts.panelBounds().isEmpty());
        EXPECT_EQ (processor.graph.copyCables(), cables);
    }
}

// The label that follows a module from the drawer, and the REMOVE that a
// placed module's label shows over the drawer, read as the menus do.
TEST_F (ReadableOverlay, ModuleDragLabelReadsAtEveryZoom)
{
    for (const double zoom : { 0.4, 1.0 })
    {
        SCOPED_TRACE ("zoom " + juce::String (zoom));
        editor->setZoom (zoom);
        editor->drawerViewport.setViewPosition (0, 0);
        dispatch();

        ASSERT_FALSE (editor->tiles.empty());
        auto& tile = *editor->tiles.front();
        const auto inView = shownInEditor();
        const auto grip = editor->getLocalPoint (&tile, tile.getLocalBounds().getCentre().toFloat());
        ASSERT_TRUE (inView.contains (grip));
        auto mouse = mouseOn (*editor);
        mouse.press (grip);
        mouse.drag (inView.getCentre());
        dispatch();
        ASSERT_TRUE (editor->overlay.texts.moduleDrag());
        ASSERT_FALSE (editor->overlay.texts.moduleDrag()->label.isEmpty());
        expectReadable (editor->getLocalArea (&editor->content, editor->overlay.texts.labelBounds()));
        mouse.drag (grip);
        mouse.release (grip);
        dispatch();

        // A placed panel's header, dragged over the drawer.
        velunk::PanelBase* panel = nullptr;
        for (auto& entry : editor->pool)
            if (entry.panel != nullptr && entry.panel->isVisible()
                && inView.contains (editor->getLocalArea (entry.panel.get(), juce::Rectangle<float> (10, 10, 20, 20))))
            {
                panel = entry.panel.get();
                break;
            }
        ASSERT_NE (panel, nullptr);
        const auto header = editor->getLocalPoint (panel, juce::Point<float> (20.0f, 18.0f));
        mouse.press (header);
        mouse.drag (grip);
        dispatch();
        ASSERT_TRUE (editor->overlay.texts.moduleDrag()->overRemove);
        expectReadable (editor->getLocalArea (&editor->content, editor->overlay.texts.labelBounds()));
        mouse.drag (header);
        mouse.release (header);
        dispatch();
        EXPECT_FALSE (editor->overlay.texts.moduleDrag());
    }
}

// A cable pulled from the Waveform Reactor's free output, whose plug lies
// under the panel's upper left corner: the pointer going back and forth
// across the edge of the panel's reach moves it once at most, and a sweep
// along the lower panels' edge moves it only where the pointer reaches it.
TEST_F (FirstStartOnLaptop, PanelMovesOnlyWhereThePointerReachesIt)
{
    ASSERT_TRUE (editor->hintsButton.getToggleState());
    const auto cables = processor.graph.copyCables();
    auto* from = freeJack (Jack::output, "osc");
    ASSERT_NE (from, nullptr);

    auto mouse = mouseOn (*editor);
    const auto start = editor->getLocalPoint (from, from->plugPoint());
    mouse.press (start);
    mouse.drag (start + juce::Point<float> (0.0f, 40.0f));
    dispatch();
    ASSERT_FALSE (editor->overlay.texts.suggestions().empty());

    // It begins in the lower left; the upper left, the same box mirrored,
    // holds the plug the cable hangs from.
    const auto inView = shownInEditor();
    const auto lowerLeft = panelInEditor();
    ASSERT_LT (std::abs (lowerLeft.getBottom() - inView.getBottom()), std::abs (lowerLeft.getY() - inView.getY()));
    ASSERT_LT (std::abs (lowerLeft.getX() - inView.getX()), std::abs (lowerLeft.getRight() - inView.getRight()));
    const auto upperLeft = lowerLeft.withY (inView.getY() + inView.getBottom() - lowerLeft.getBottom());
    ASSERT_TRUE (upperLeft.contains (start)) << start.toString() << " outside " << upperLeft.toString();

    // What the pointer reaches: the jack under it, or a suggested jack's
    // mark it comes to, in the editor's pixels.
    const float scale = (float) zoom;
    const float reach = velunk::overlayTexts::jackReach * scale;
    const auto reaches = [&] (juce::Rectangle<float> panel, juce::Point<float> pointer)
    {
        if (panel.expanded (reach).contains (pointer))
            return true;
        for (const auto& s : editor->overlay.texts.suggestions())
        {
            const auto dot = editor->getLocalPoint (&editor->content, s.position);
            if (dot.getDistanceFrom (pointer) <= reach
                && panel.expanded (velunk::overlayTexts::markReach * scale).contains (dot))
                return true;
        }
        return false;
    };

    {
        SCOPED_TRACE ("back and forth across the edge of its reach");
        const float edge = lowerLeft.getRight() + reach, y = lowerLeft.getCentreY();
        int moves = 0;
        for (int crossing = 0; crossing < 6; ++crossing)
        {
            const auto before = panelInEditor();
            mouse.drag ({ edge + (crossing % 2 == 0 ? -6.0f : 6.0f), y });
            dispatch();
            moves += panelInEditor() != before ? 1 : 0;
        }
        EXPECT_LE (moves, 1);
    }
    mouse.drag (start);
    mouse.release (start);
    dispatch();

    mouse.press (start);
    mouse.drag (start + juce::Point<float> (0.0f, 40.0f));
    dispatch();
    ASSERT_EQ (panelInEditor(), lowerLeft);

    {
        SCOPED_TRACE ("along the lower panels' edge and back");
        const auto lowestRow = velunk::caseGeometry::slotBounds ((editor->content.rows - 1)
                                                                     * velunk::caseGeometry::slotsPerRow,
                                                                 1, 0);
        const float y =
            editor->getLocalPoint (&editor->content, juce::Point<float> (0.0f, (float) lowestRow.getBottom())).y;
        int moves = 0;
        for (int step = 0; step <= 400; ++step)
        {
            const float along = (float) (step <= 200 ? step : 400 - step) / 200.0f;
            const juce::Point<float> pointer (inView.getX() + 2.0f + along * (inView.getWidth() - 4.0f), y);
            const auto before = panelInEditor();
            mouse.drag (pointer);
            dispatch();
            if (panelInEditor() != before)
            {
                ++moves;
                EXPECT_TRUE (reaches (before, pointer))
                    << "moved from " << before.toString() << " with the pointer at " << pointer.toString();
                EXPECT_FALSE (reaches (panelInEditor(), pointer));
            }
        }
        EXPECT_GE (moves, 1) << "the pointer passed under it";
    }

    mouse.drag (start);
    mouse.release (start);
    dispatch();
    EXPECT_EQ (processor.graph.copyCables(), cables);
}

// The label that follows a module stays whole inside the case the editor
// shows where the pointer takes it to the right-most column, the bottom row
// or both.
TEST_F (ReadableOverlay, ModuleDragLabelStaysWholeAtTheCasesEdges)
{
    editor->setZoom (0.4);
    editor->drawerViewport.setViewPosition (0, 0);
    dispatch();

    ASSERT_FALSE (editor->tiles.empty());
    auto& tile = *editor->tiles.front();
    const auto grip = editor->getLocalPoint (&tile, tile.getLocalBounds().getCentre().toFloat());
    const auto lastSlot = editor->content.rows * velunk::caseGeometry::slotsPerRow - 1;
    const auto corner =
        velunk::caseGeometry::slotBounds (lastSlot, 1, velunk::caseGeometry::gridLeft (editor->shelfOpen)).toFloat();
    const auto rightColumn = velunk::caseGeometry::slotBounds (velunk::caseGeometry::slotsPerRow - 1, 1,
                                                               velunk::caseGeometry::gridLeft (editor->shelfOpen))
                                 .toFloat();
    const auto bottomRow = velunk::caseGeometry::slotBounds (lastSlot + 1 - velunk::caseGeometry::slotsPerRow, 1,
                                                             velunk::caseGeometry::gridLeft (editor->shelfOpen))
                               .toFloat();
    const struct
    {
        const char* where;
        juce::Point<float> at; // case coordinates
    } table[] = {
        { "right-most column", { rightColumn.getRight() - 8.0f, rightColumn.getCentreY() } },
        { "bottom row", { bottomRow.getCentreX(), bottomRow.getBottom() - 8.0f } },
        { "both", corner.getBottomRight() - juce::Point<float> (8.0f, 8.0f) },
    };

    auto mouse = mouseOn (*editor);
    mouse.press (grip);
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.where);
        mouse.drag (editor->getLocalPoint (&editor->content, row.at));
        dispatch();
        ASSERT_TRUE (editor->overlay.texts.moduleDrag());
        EXPECT_FALSE (editor->overlay.texts.moduleDrag()->slot.isEmpty()) << "over a slot";
        const auto label = editor->getLocalArea (&editor->content, editor->overlay.texts.labelBounds());
        EXPECT_TRUE (shownInEditor().contains (label)) << label.toString() << " in " << shownInEditor().toString();
        expectReadable (label);
    }
    mouse.drag (grip);
    mouse.release (grip);
    dispatch();
    EXPECT_FALSE (editor->overlay.texts.moduleDrag());
}

// On a case of one row the panel cannot lie whole clear of every jack: it
// takes a form that leaves the jack under the pointer in sight wherever a
// cable, pulled from an output or from a control input, is brought to land, and
// its texts still read as the menus do.
TEST_F (OneRowOnLaptop, ShortEditorLeavesTheTargetJackInSight)
{
    ASSERT_TRUE (editor->hintsButton.getToggleState());
    ASSERT_LT (editor->getHeight(), 210);
    const auto cables = processor.graph.copyCables();
    const auto inView = shownInEditor();
    for (auto* from : { freeJack (Jack::output, "osc"), freeJack (Jack::input, "lpg", true) })
    {
        ASSERT_NE (from, nullptr);
        SCOPED_TRACE (processor.keyForIndex (from->module) + " " + from->label);
        auto mouse = mouseOn (*editor);
        const auto start = editor->getLocalPoint (from, from->plugPoint());
        mouse.press (start);
        mouse.drag (start + juce::Point<float> (0.0f, 10.0f));
        dispatch();
        ASSERT_TRUE (editor->overlay.dragging);
        ASSERT_FALSE (editor->overlay.texts.suggestions().empty());
        expectReadable (panelInEditor());

        const auto marks = editor->overlay.targets;
        int landed = 0;
        for (const auto& mark : marks)
        {
            const auto pointer = editor->getLocalPoint (&editor->content, mark.position);
            auto* target = editor->jackAtScreen (editor->localPointToGlobal (pointer).roundToInt(),
                                                 from->dir == Jack::output ? Jack::input : Jack::output);
            if (! mark.valid || target == nullptr)
                continue;
            ++landed;
            mouse.drag (pointer);
            dispatch();
            const auto panel = panelInEditor();
            EXPECT_TRUE (inView.contains (panel));
            EXPECT_FALSE (panel.intersects (editor->getLocalArea (target, target->getLocalBounds().toFloat())))
                << processor.keyForIndex (target->module) << " " << target->label << " under " << panel.toString();
        }
        EXPECT_GT (landed, 3);

        mouse.drag (start);
        mouse.release (start);
        dispatch();
        EXPECT_EQ (processor.graph.copyCables(), cables);
    }
}

} // namespace
