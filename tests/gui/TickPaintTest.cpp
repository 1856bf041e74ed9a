// What the display tick costs the screen, counted: the areas each tick asks
// to repaint and the components whose paint runs when those areas are
// painted as the window would, over ticks of a playing factory patch at the
// zoom that fits the case on a 1920 x 1200 screen. And that the picture the
// ticks build up is the picture a whole paint gives.

#include "FullCaseRoll.h"
#include "gui/EditorFixture.h"
#include "gui/RepaintRecorder.h"
#include "gui/TickedEditor.h"

#include <editor/DisplayTick.h>
#include <editor/PluginEditor.h>
#include <frame/KnobWrites.h>
#include <frame/StateKeys.h>
#include <panels/Controls.h>
#include <panels/Knobs.h>
#include <panels/Led.h>
#include <panels/PanelBase.h>
#include <paint/PixelCache.h>
#include <processor/Animator.h>
#include <processor/PluginProcessor.h>

#include <map>
#include <set>
#include <tuple>

namespace rig = velunk::rig;

namespace
{

// Stands in a component's place in painting (a component's cached image is
// what its parent paints) and writes down that it painted, and where.
struct Painted
{
    juce::Component* component;
    juce::Rectangle<int> area; // the part painted, in the component's coordinates
};

class PaintSpy : public juce::CachedComponentImage
{
public:
    PaintSpy (juce::Component& c, std::vector<Painted>& log) : component (c), painted (log) {}

    void paint (juce::Graphics& g) override
    {
        painted.push_back ({ &component, g.getClipBounds() });
        component.paintEntireComponent (g, false);
    }
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

private:
    juce::Component& component;
    std::vector<Painted>& painted;
};

struct TickPaint : rig::EditorTest, ::testing::WithParamInterface<int>
{
    rig::TickAudio audio { processor };
    rig::RepaintRecorder* recorder = nullptr;
    juce::Image screen;
    std::vector<Painted> painted;

    // A factory program; with program heavyRoll the 24-slot roll of seed 19
    // (23 modules, 70 cables), with withFaders the first factory program
    // that places a Spectra; with animate, ANIMATE on as the editor opens.
    static constexpr int heavyRoll = -1, withFaders = -2;
    void open (int program, bool flow, bool animate = false)
    {
        rig::preparePlaying (processor, flow);
        if (program == heavyRoll)
            ASSERT_EQ (velunk::rig::rollFullCase (processor, 19), 19);
        else if (program == withFaders)
        {
            const auto placesFaders = [this]
            {
                const auto placed = processor.getPlacedModules();
                return std::any_of (placed.begin(), placed.end(),
                                    [] (const auto& key) { return key.startsWith ("spc"); });
            };
            for (int i = 0; i < processor.getNumPrograms() && ! placesFaders(); ++i)
                processor.applyPreset (i);
            ASSERT_TRUE (placesFaders());
        }
        else
            processor.applyPreset (program);
        processor.parameters.state.setProperty (velunk::options::animOn.key, animate, nullptr);
        editor = rig::tickedEditor (processor);
        ASSERT_LT (editor->zoom, 0.99);

        recorder = &rig::RepaintRecorder::install (*editor);
        screen = rig::paintWhole (*editor);
        for (int i = 0; i < 30; ++i)
            tickAndPaint();
        // As a window that was exposed: every picture whole again.
        screen = rig::paintWhole (*editor);
    }

    // One tick's worth of audio and the tick; the areas it asked to repaint
    // are in the recorder. With ANIMATE on, the animator's ticks come
    // between the display's, 20 to its 30 a second.
    void tick()
    {
        audio.play();
        recorder->areas.clear();
        if (processor.animator != nullptr && (ticks + 1) * 2 / 3 != ticks * 2 / 3)
            processor.animator->timerCallback();
        ++ticks;
        editor->timerCallback();
    }
    int ticks = 0;

    // A tick, then what it asked for painted.
    void tickAndPaint()
    {
        tick();
        rig::paintOver (screen, *editor, recorder->areas, editor->getLocalBounds());
    }

    // How many pixels of the screen the ticks built up differ by more than
    // `tolerance` levels from the whole editor painted afresh, every picture
    // drawn anew (kept in `wholePaint`).
    juce::Image wholePaint;
    int differingFromAWholePaint (int tolerance)
    {
        std::function<void (juce::Component&)> forget = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* picture = dynamic_cast<velunk::PixelCache*> (child->getCachedComponentImage()))
                    picture->releaseResources();
                forget (*child);
            }
        };
        forget (editor->content);
        wholePaint = rig::paintWhole (*editor);

        int differing = 0;
        for (int y = 0; y < wholePaint.getHeight(); ++y)
            for (int x = 0; x < wholePaint.getWidth(); ++x)
                if (! rig::coloursNear (wholePaint.getPixelAt (x, y), screen.getPixelAt (x, y), tolerance))
                    ++differing;
        return differing;
    }

    // Every component under the case that has no picture of its own gets a spy.
    void spyOnEverything (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getCachedComponentImage() == nullptr)
                child->setCachedComponentImage (new PaintSpy (*child, painted));
            spyOnEverything (*child);
        }
    }

    std::vector<velunk::Led*> lamps()
    {
        std::vector<velunk::Led*> all;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* lamp = dynamic_cast<velunk::Led*> (child))
                    all.push_back (lamp);
                walk (*child);
            }
        };
        walk (editor->content);
        return all;
    }

    juce::Rectangle<int> inEditor (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); }

    // Every component but the cable layer painted only in a panel where a
    // lamp changed: the lamp itself, or what shares pixels with it. (The
    // framework clips each to the area repainted; a panel's picture also
    // redraws the rim left around a lamp that changed on an earlier tick
    // when it is next painted there, so `changed` holds the lamps changed
    // so far.) Everything else on the screen was copied.
    ::testing::AssertionResult paintedOnlyWithin (const std::set<velunk::Led*>& changed)
    {
        for (const auto& p : painted)
        {
            if (p.component == &editor->overlay)
                continue; // the layer above everything, drawing only cables that cross the area
            const bool inALampsPanel = std::any_of (changed.begin(), changed.end(),
                                                    [&] (velunk::Led* lamp)
                                                    {
                                                        auto* panel =
                                                            lamp->findParentComponentOfClass<velunk::PanelBase>();
                                                        return panel != nullptr && panel->isParentOf (p.component);
                                                    });
            if (! inALampsPanel && changed.count (dynamic_cast<velunk::Led*> (p.component)) == 0)
                return ::testing::AssertionFailure() << typeid (*p.component).name() << " painted "
                                                     << editor->getLocalArea (p.component, p.area).toString();
        }
        return ::testing::AssertionSuccess();
    }

    std::set<velunk::Led*> changedSince (const std::map<velunk::Led*, float>& before)
    {
        std::set<velunk::Led*> changed;
        for (const auto& [lamp, level] : before)
            if (lamp->level != level)
                changed.insert (lamp);
        return changed;
    }

    std::map<velunk::Led*, float> levels()
    {
        std::map<velunk::Led*, float> all;
        for (auto* lamp : lamps())
            all[lamp] = lamp->level;
        return all;
    }
};

TEST_F (TickPaint, AStillPatchPaintsNothing)
{
    open (50, true);
    // No audio: the meters and lamps stand still.
    spyOnEverything (editor->content);
    // Sparks already on their way finish their run first.
    for (int i = 0; i < 30; ++i)
    {
        recorder->areas.clear();
        editor->timerCallback();
    }
    for (int i = 0; i < 30; ++i)
    {
        recorder->areas.clear();
        editor->timerCallback();
        EXPECT_TRUE (recorder->areas.empty()) << recorder->covered().toString();
    }
}

// Counted: no panel's own paint runs for a lamp, since each panel's picture
// keeps what lies beneath its lamps; a tick paints the lamps that changed
// and nothing else under the cable layer.
TEST_F (TickPaint, WithFlowOffATickPaintsOnlyTheLampsThatChanged)
{
    open (50, false);
    spyOnEverything (editor->content);
    // The spies' arrival repainted every widget: a window shows it whole.
    screen = rig::paintWhole (*editor);

    std::vector<velunk::PixelCache*> pictures;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* picture = dynamic_cast<velunk::PixelCache*> (child->getCachedComponentImage()))
                pictures.push_back (picture);
            walk (*child);
        }
    };
    walk (editor->content);
    ASSERT_GE (pictures.size(), 5u);
    const auto panelPaints = [&]
    {
        juce::int64 n = 0;
        for (auto* picture : pictures)
            n += picture->ownerPaints;
        return n;
    };
    const auto paintsBefore = panelPaints();

    int changedLamps = 0;
    for (int t = 0; t < 30; ++t)
    {
        const auto before = levels();
        painted.clear();
        tickAndPaint();
        const auto changed = changedSince (before);
        changedLamps += (int) changed.size();

        for (const auto& p : painted)
            EXPECT_TRUE (p.component == &editor->overlay
                         || changed.count (dynamic_cast<velunk::Led*> (p.component)) == 1)
                << typeid (*p.component).name() << " painted " << editor->getLocalArea (p.component, p.area).toString()
                << " on tick " << t;
        for (auto* lamp : changed)
            EXPECT_TRUE (
                std::any_of (painted.begin(), painted.end(), [lamp] (const Painted& p) { return p.component == lamp; }))
                << "a changed lamp did not paint on tick " << t;
        for (const auto& area : recorder->areas)
        {
            const bool ofALamp = std::any_of (changed.begin(), changed.end(),
                                              [&] (velunk::Led* lamp)
                                              { return inEditor (*lamp).expanded (2).contains (area); });
            EXPECT_TRUE (ofALamp) << area.toString() << " on tick " << t;
        }
    }
    EXPECT_EQ (panelPaints(), paintsBefore);
    // The sequencer and the clock ran: lamps changed.
    EXPECT_GT (changedLamps, 10);
}

TEST_F (TickPaint, WithFlowOnCablesRepaintOnlyAlongThemselves)
{
    open (50, true);
    spyOnEverything (editor->content);
    screen = rig::paintWhole (*editor); // the spies' own repaints
    const auto all = lamps();

    std::vector<juce::Rectangle<int>> strips;
    for (const auto& d : editor->overlay.drawn)
    {
        juce::Rectangle<int> along;
        for (const auto& r :
             velunk::display::flowStrips (editor->overlay.curve (d.a, d.b), velunk::display::flowArea (d.a, d.b)))
            along = along.isEmpty() ? r : along.getUnion (r);
        strips.push_back (editor->getLocalArea (&editor->overlay, along));
    }

    // What the flow display draws from, per cable.
    const auto flowOf = [] (const velunk::CableOverlay::DrawnCable& d)
    { return std::make_tuple (d.peak, d.wiggle, d.wave, d.sparks); };

    std::set<velunk::Led*> changedSoFar;
    int ticksWithOtherPaints = 0;
    int cableAreas = 0;
    const auto stillPictures = editor->overlay.stillPicturesDrawn;
    ASSERT_GT (stillPictures, 0) << "the cables lying still are shown from their picture";
    const auto caseDrawn = editor->casePixelsDrawn;
    juce::int64 lampPixels = 0; // repainted for lamps alone
    for (int t = 0; t < 30; ++t)
    {
        const auto before = levels();
        const auto cablesBefore = editor->overlay.drawn;
        painted.clear();
        tickAndPaint();
        ASSERT_EQ (cablesBefore.size(), strips.size());
        ASSERT_EQ (editor->overlay.drawn.size(), strips.size());
        for (const auto& area : recorder->areas)
        {
            const bool ofALamp = std::any_of (all.begin(), all.end(),
                                              [&] (velunk::Led* lamp)
                                              { return inEditor (*lamp).expanded (2).contains (area); });
            // Only a cable whose flow display changed on this tick repaints,
            // and only along itself.
            bool alongAChangedCable = false;
            for (size_t i = 0; i < strips.size(); ++i)
                if (flowOf (cablesBefore[i]) != flowOf (editor->overlay.drawn[i])
                    && strips[i].expanded (2).contains (area))
                    alongAChangedCable = true;
            cableAreas += (alongAChangedCable && ! ofALamp) ? 1 : 0;
            if (ofALamp)
                lampPixels += (juce::int64) area.expanded (1).getWidth() * area.expanded (1).getHeight();
            EXPECT_TRUE (ofALamp || alongAChangedCable) << area.toString() << " on tick " << t;
        }
        const auto changed = changedSince (before);
        changedSoFar.insert (changed.begin(), changed.end());
        if (! paintedOnlyWithin (changedSoFar))
            ++ticksWithOtherPaints;
    }
    // Panels under a cable are copied: now and then a picture redraws a
    // pixel it shares with a neighbour, nothing more.
    EXPECT_LE (ticksWithOtherPaints, 3);
    // The clock's cables carried pulses: some cable did repaint.
    EXPECT_GT (cableAreas, 0);
    // The cables lying still beneath the flow were copied, never drawn again.
    EXPECT_EQ (editor->overlay.stillPicturesDrawn, stillPictures);
    // The case beneath the flow is kept as a picture: drawn anew at most
    // where lamps alone asked, never where only the flow moved.
    EXPECT_LE (editor->casePixelsDrawn - caseDrawn, lampPixels);
}

// Every slider under the case (the knobs, the sequencers' stage knobs, the
// faders), in the order they are painted, with the value it shows.
std::vector<std::pair<juce::Slider*, double>> sliderValues (juce::Component& root)
{
    std::vector<std::pair<juce::Slider*, double>> all;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                all.emplace_back (slider, slider->getValue());
            walk (*child);
        }
    };
    walk (root);
    return all;
}

// The panels' pictures and how often the panels' own paint has run in them.
juce::int64 panelPaints (juce::Component& root)
{
    juce::int64 n = 0;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* picture = dynamic_cast<velunk::PixelCache*> (child->getCachedComponentImage()))
                n += picture->ownerPaints;
            walk (*child);
        }
    };
    walk (root);
    return n;
}

// ANIMATE on, counted: a knob that moves repaints its own rectangle and is
// drawn there alone, from what its panel's picture keeps beneath it; no
// panel's own paint runs, and no knob that stood still is drawn. First one
// knob turned as the animator turns it, then whole frames of the animator,
// over the heavy 24-slot roll (knobs and sequencer stage knobs) and over a
// factory patch with a filter bank's faders. No audio plays: the lamps
// stand still.
struct AnimatedFrame : TickPaint
{
};

TEST_P (AnimatedFrame, DrawsTheKnobsThatMovedAndNothingElse)
{
    ASSERT_NO_FATAL_FAILURE (open (GetParam(), false, true));
    ASSERT_NE (processor.animator, nullptr);
    spyOnEverything (editor->content);
    screen = rig::paintWhole (*editor); // the spies' own repaints
    for (int i = 0; i < 3; ++i)
        tickAndPaint(); // lamps settle without audio
    const auto paintsBefore = panelPaints (editor->content);

    // What a frame repainted and drew, against the knobs that moved.
    const auto checkFrame = [&] (const std::vector<std::pair<juce::Slider*, double>>& before, const char* what)
    {
        // Hidden knobs (a Time Rift's free times while it syncs) move unseen.
        const auto onEditor = [this] (juce::Component* c)
        {
            for (; c != editor.get(); c = c->getParentComponent())
                if (! c->isVisible())
                    return false;
            return true;
        };
        std::set<juce::Component*> moved;
        for (const auto& [slider, value] : before)
            if (slider->getValue() != value && onEditor (slider))
                moved.insert (slider);

        for (const auto& area : recorder->areas)
            EXPECT_TRUE (std::any_of (moved.begin(), moved.end(),
                                      [&] (juce::Component* knob)
                                      { return inEditor (*knob).expanded (2).contains (area); }))
                << what << ": " << area.toString() << " is no moved knob's";

        painted.clear();
        rig::paintOver (screen, *editor, recorder->areas, editor->getLocalBounds());
        std::set<juce::Component*> drawn;
        for (const auto& p : painted)
        {
            if (p.component == &editor->overlay)
                continue; // the cables over the knobs, copied from their picture
            const auto where = editor->getLocalArea (p.component, p.area);
            // A lamp that shares an edge pixel with a moved fader is drawn
            // again in that pixel, over it in turn.
            const bool sharedPixels = dynamic_cast<velunk::Led*> (p.component) != nullptr
                                   && std::any_of (moved.begin(), moved.end(),
                                                   [&] (juce::Component* knob)
                                                   { return inEditor (*knob).expanded (2).contains (where); });
            EXPECT_TRUE (moved.count (p.component) == 1 || sharedPixels)
                << what << ": " << typeid (*p.component).name() << " painted " << where.toString();
            if (moved.count (p.component) == 1)
                drawn.insert (p.component);
        }
        EXPECT_EQ (drawn.size(), moved.size()) << what << ": every knob that moved is drawn";
        return moved.size();
    };

    // One knob of the case, turned as the animator turns one.
    auto sliders = sliderValues (editor->content);
    velunk::RClickSlider* one = nullptr;
    for (const auto& [slider, value] : sliders)
        if (auto* knob = dynamic_cast<velunk::RClickSlider*> (slider);
            one == nullptr && knob != nullptr && knob->touchParam != nullptr && knob->isVisible())
            one = knob;
    ASSERT_NE (one, nullptr);
    recorder->areas.clear();
    velunk::setNotifyingHost (*one->touchParam, one->touchParam->getValue() > 0.5f ? 0.25f : 0.75f);
    EXPECT_EQ (checkFrame (sliders, "one knob"), 1u);

    // Frames of the animator.
    size_t movedInAll = 0, fadersMoved = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        sliders = sliderValues (editor->content);
        recorder->areas.clear();
        processor.animator->timerCallback();
        movedInAll += checkFrame (sliders, ("frame " + std::to_string (frame)).c_str());
        for (const auto& [slider, value] : sliders)
            fadersMoved += dynamic_cast<velunk::Fader*> (slider) != nullptr && slider->getValue() != value ? 1u : 0u;
    }
    EXPECT_GT (movedInAll, 6u * 20u) << "the knobs swing";
    if (GetParam() == withFaders)
    {
        EXPECT_GT (fadersMoved, 6u) << "the faders swing";
    }
    EXPECT_EQ (panelPaints (editor->content), paintsBefore) << "a panel's own paint ran for a knob";
}

INSTANTIATE_TEST_SUITE_P (Cases, AnimatedFrame, ::testing::Values (TickPaint::heavyRoll, TickPaint::withFaders));

// With ANIMATE on as well, what the ticks' and the animator's repaints built
// up on the screen is the whole editor painted afresh, to the last level: a
// moving knob's pointer is drawn over what was kept beneath it exactly as a
// whole paint draws it.
TEST_F (TickPaint, AnimatedTicksAddUpToAWholePaint)
{
    ASSERT_NO_FATAL_FAILURE (open (heavyRoll, true, true));
    ASSERT_NE (processor.animator, nullptr);
    for (int i = 0; i < 30; ++i)
        tickAndPaint();
    EXPECT_EQ (differingFromAWholePaint (0), 0);
}

// The window beneath the editor paints only where the zoomed case leaves
// part of a pixel uncovered, along its right and bottom edges; a tick inside
// the case does not reach it. What the window shows is what it showed when
// the window painted beneath the whole case: the holder's claim to cover its
// bounds taken back gives the same pixels. At the fitted zoom and at one
// whose edges end part way through a pixel.
TEST_F (TickPaint, TheWindowPaintsOnlyWhereTheCaseLeavesPixelsUncovered)
{
    open (50, true);

    struct Window : juce::Component
    {
        juce::Rectangle<int> caseCovers; // whole pixels under the case
        juce::Rectangle<int> holder;     // the case's holder
        int paintsUnderTheCase = 0, paintsAlongTheEdges = 0;
        void paint (juce::Graphics& g) override
        {
            paintsUnderTheCase += g.clipRegionIntersects (caseCovers) ? 1 : 0;
            paintsAlongTheEdges += holder.contains (g.getClipBounds()) ? 1 : 0;
            g.fillAll (juce::Colour (0xff405a70));
        }
    };

    // The case's right edge three quarters of the way through a pixel, the
    // whole case on the screen.
    const double edgeZoom = (std::floor (editor->designW * rig::fittedZoom (*editor) * 0.98) + 0.75) / editor->designW;
    for (const double zoom : { rig::fittedZoom (*editor), edgeZoom })
    {
        SCOPED_TRACE (zoom);
        editor->setZoom (zoom);
        Window window;
        window.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (20, 10);
        window.setSize (editor->getRight() + 20, editor->getBottom() + 20);
        const auto covers = editor->content.getBounds().toFloat().transformedBy (editor->content.getTransform());
        window.caseCovers = window.getLocalArea (
            &editor->zoomHolder,
            juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covers.getX()), (int) std::ceil (covers.getY()),
                                                      (int) std::floor (covers.getRight()),
                                                      (int) std::floor (covers.getBottom())));
        window.holder = window.getLocalArea (&editor->zoomHolder, editor->zoomHolder.getLocalBounds());
        ASSERT_FALSE (window.caseCovers.isEmpty());

        const auto paintWindow = [&window] (juce::Image& image, const juce::RectangleList<int>& region)
        {
            for (const auto& r : region)
                image.clear (r);
            juce::Graphics g (image);
            g.reduceClipRegion (region);
            window.paintEntireComponent (g, true);
        };
        juce::Image onScreen (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
        paintWindow (onScreen, juce::RectangleList<int> (window.getLocalBounds()));
        EXPECT_EQ (window.paintsUnderTheCase, 0);
        if (zoom == edgeZoom)
        {
            EXPECT_EQ (window.paintsAlongTheEdges, 1);
        }

        window.paintsUnderTheCase = 0;
        for (int t = 0; t < 30; ++t)
        {
            tick();
            juce::RectangleList<int> dirty;
            for (const auto& area : recorder->areas)
                dirty.add (window.getLocalArea (editor.get(), area.getIntersection (editor->getLocalBounds())));
            if (! dirty.isEmpty())
                paintWindow (onScreen, dirty);
        }
        EXPECT_FALSE (recorder->areas.empty());
        EXPECT_EQ (window.paintsUnderTheCase, 0);

        juce::Image whole (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
        paintWindow (whole, juce::RectangleList<int> (window.getLocalBounds()));
        editor->zoomHolder.setOpaque (false);
        juce::Image beneathAll (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
        paintWindow (beneathAll, juce::RectangleList<int> (window.getLocalBounds()));
        editor->zoomHolder.setOpaque (true);

        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing += whole.getPixelAt (x, y) != beneathAll.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
        window.removeChildComponent (editor.get());
    }
}

// The picture the ticks' repaints built up on the screen is the whole editor
// painted afresh, every picture drawn anew: nothing a tick changed was left
// unpainted or painted from an old picture.
TEST_P (TickPaint, TickedPaintsAddUpToAWholePaint)
{
    open (GetParam(), true);
    for (int i = 0; i < 30; ++i)
        tickAndPaint();

    // A repaint area shown through the zoom is rounded to whole pixels by
    // the framework, so the outermost pixels of a lamp's glow may keep a
    // level a few steps off; nothing more.
    EXPECT_EQ (differingFromAWholePaint (6), 0);
    rig::saveForInspection (screen, "ticked-" + juce::String (GetParam()));
    rig::saveForInspection (wholePaint, "whole-" + juce::String (GetParam()));
}

INSTANTIATE_TEST_SUITE_P (Programs, TickPaint, ::testing::Values (0, 50));

} // namespace
