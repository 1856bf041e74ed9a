// Every text the editor draws, read off its paint (gui/TextsDrawn.h): each
// stands out from the ground it is painted on in every finish, and none is
// cut short at the zooms a case takes when fitted to a laptop's or a large
// screen.

#include "gui/MenuRig.h"
#include "gui/TextsDrawn.h"

#include "panels/NullPanelHost.h"
#include "panels/PanelArgsFor.h"

#include <editor/NoticeLine.h>
#include <frame/ModuleKinds.h>
#include <frame/Ports.h>
#include <frame/StateKeys.h>
#include <look/Contrast.h>
#include <look/Palette.h>
#include <panels/Knobs.h>
#include <panels/PanelRegistry.h>
#include <panels/VectorFieldPanel.h>
#include <presets/ModulePresets.h>

#include <algorithm>
#include <cmath>

namespace rig = velunk::rig;
using velunk::test::EditorMenuFixture;

namespace
{
// The editor at zoom 1 with the drawer and the Flight Computer column open,
// a notice along its foot, and a panel of every kind the drawer offers beside
// it, dressed in the editor's look.
struct TextsRead : EditorMenuFixture
{
    velunk::test::NullPanelHost host;
    std::vector<std::unique_ptr<velunk::PanelBase>> ownPanels;
    struct Shown
    {
        juce::String kind;
        velunk::PanelBase* panel;
    };
    std::vector<Shown> panels; // one of every kind, the column's Flight Computer included

    void SetUp() override
    {
        EditorMenuFixture::SetUp();
        auto& state = processor.parameters.state;
        state.setProperty (velunk::options::sysOpen.key, true, nullptr);
        state.setProperty (velunk::stateKeys::zoom, 1.0, nullptr);
        open();

        editor->noticeLine = std::make_unique<velunk::NoticeLine> (
            "The settings file \"/home/someone/.config/VELUNK.settings\" could not be read. It was moved aside to "
            "\"VELUNK.settings.unreadable\" and VELUNK started with its own settings.");
        editor->addAndMakeVisible (*editor->noticeLine);
        editor->resized();

        panels.push_back ({ "prg", editor->flightComputerPanel.get() });
        for (const auto& kind : velunk::kinds::table)
        {
            if (kind.drawerPosition < 0)
                continue;
            const auto args = velunk::test::panelArgsFor (processor, host, velunk::kinds::moduleKey (kind, 0));
            auto panel = velunk::createPanel (args);
            ASSERT_NE (panel, nullptr) << kind.code;
            panel->setLookAndFeel (&editor->lookAndFeel);
            panel->setSize (kind.width * 300, 432);
            panel->onPresetMenu = [] (velunk::PanelBase*) {}; // so it shows its chip

            // Its four sources apart and at four levels, as the display
            // timer shows them while sound moves.
            if (auto* field = dynamic_cast<velunk::VectorFieldPanel*> (panel.get()))
                for (int i = 0; i < velunk::VectorFieldPanel::numSources; ++i)
                    field->setSource (i, (float) i / 3.0f, i % 2 == 0 ? -0.6f : 0.6f, i < 2 ? 0.6f : -0.6f);

            panels.push_back ({ kind.code, panel.get() });
            ownPanels.push_back (std::move (panel));
        }
    }

    void TearDown() override
    {
        for (auto& panel : ownPanels)
            panel->setLookAndFeel (nullptr);
        ownPanels.clear();
        EditorMenuFixture::TearDown();
    }

    void showFinish (int finish)
    {
        velunk::applyTheme (finish);
        editor->showFinish();
        for (auto& panel : ownPanels)
            panel->sendLookAndFeelChange();
        dispatch();
    }

    struct Scene
    {
        juce::String name;
        std::function<std::vector<rig::DrawnText>()> texts;
    };

    // The browser or option pop-up a click opens, read while it is open at
    // the scale it is shown at.
    Scene popUp (const juce::String& name, juce::Component& button, juce::ModifierKeys mods)
    {
        return { name, [this, &button, mods]
                 {
                     click (button, mods);
                     auto* box = editor->callOut.getComponent();
                     EXPECT_NE (box, nullptr);
                     // The box's transform is a scale alone.
                     auto texts = box != nullptr
                                    ? rig::textsDrawn (*box,
                                                       std::sqrt (std::abs (box->getTransform().getDeterminant())))
                                    : std::vector<rig::DrawnText>();
                     juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                     dispatch();
                     return texts;
                 } };
    }

    // Every browser and option pop-up the top bar opens.
    std::vector<Scene> popUps()
    {
        const auto right = juce::ModifierKeys::rightButtonModifier, left = juce::ModifierKeys::leftButtonModifier;
        return { popUp ("RANDOM", editor->randomButton, right),
                 popUp ("REPATCH", editor->repatchButton, right),
                 popUp ("REKNOB", editor->reknobButton, right),
                 popUp ("ANIMATE", editor->animateButton, right),
                 popUp ("factory patches", editor->patchNameButton, left),
                 popUp ("library", editor->libraryButton, left) };
    }

    // A knob's value bubble, shown while the knob is dragged.
    std::vector<rig::DrawnText> valueBubble()
    {
        std::vector<velunk::RClickSlider*> sliders;
        findAll (editor->content, sliders);
        velunk::RClickSlider* knob = nullptr;
        for (auto* s : sliders)
            if (s->isShowing() && s->touchParam != nullptr && editor->getScreenBounds().contains (s->getScreenBounds()))
            {
                knob = s;
                break;
            }
        EXPECT_NE (knob, nullptr);
        if (knob == nullptr)
            return {};

        auto mouse = mouseOn (*knob);
        const auto held = mouse.holdDraggedUp();
        std::vector<juce::BubbleComponent*> bubbles;
        findAll (*editor, bubbles);
        EXPECT_EQ (bubbles.size(), 1u);
        auto texts = bubbles.empty() ? std::vector<rig::DrawnText>() : rig::textsDrawn (*bubbles.front());
        mouse.release (held);
        dispatch();
        return texts;
    }

    // The texts the editor draws inside an area of its own.
    std::vector<rig::DrawnText> editorTextsIn (juce::Rectangle<float> area)
    {
        auto texts = rig::textsDrawn (*editor, 1.0f, area.getSmallestIntegerContainer().expanded (2));
        texts.erase (std::remove_if (texts.begin(), texts.end(),
                                     [area] (const rig::DrawnText& t)
                                     { return ! area.expanded (1.0f).contains (t.box); }),
                     texts.end());
        return texts;
    }

    // A point of a component that the editor shows, in the editor's coordinates.
    bool shownInEditor (juce::Component& c, juce::Point<float> p)
    {
        const auto inView = editor->getLocalArea (&editor->content, editor->visibleCaseArea().toFloat());
        return c.isShowing() && inView.contains (editor->getLocalPoint (&c, p));
    }

    // The suggestion panel, read while a cable pulled from an oscillator's
    // output is held with HINTS on; let go where it began.
    Scene suggestionPanel()
    {
        return { "suggestion panel", [this]
                 {
                     if (! editor->hintsButton.getToggleState())
                         click (editor->hintsButton);
                     velunk::Jack* from = nullptr;
                     for (auto* jack : editor->jacks)
                         if (jack->dir == velunk::Jack::output && jack->port == velunk::ports::osc::out::final
                             && processor.keyForIndex (jack->module).startsWith ("osc")
                             && shownInEditor (*jack, jack->plugPoint()))
                         {
                             from = jack;
                             break;
                         }
                     EXPECT_NE (from, nullptr);
                     if (from == nullptr)
                         return std::vector<rig::DrawnText>();
                     auto mouse = mouseOn (*editor);
                     const auto start = editor->getLocalPoint (from, from->plugPoint());
                     mouse.press (start);
                     mouse.drag (start + juce::Point<float> (0.0f, 40.0f));
                     dispatch();
                     EXPECT_FALSE (editor->overlay.texts.suggestions().empty());
                     const auto panel = editor->getLocalArea (&editor->overlay, editor->overlay.texts.panelBounds());
                     EXPECT_FALSE (panel.intersects (editor->noticeLine->getBounds().toFloat()))
                         << "the notice along the foot would hide it";
                     auto texts = editorTextsIn (panel);
                     mouse.drag (start);
                     mouse.release (start);
                     dispatch();
                     return texts;
                 } };
    }

    // The label that follows a drawer tile into the case, or a placed
    // module's header over the drawer ("REMOVE"); put back where it began.
    Scene moduleLabel (bool remove)
    {
        return { remove ? "REMOVE label" : "module label", [this, remove]
                 {
                     editor->drawerViewport.setViewPosition (0, 0);
                     auto& tile = *editor->tiles.front();
                     const auto overDrawer = editor->getLocalPoint (&tile, tile.getLocalBounds().getCentre().toFloat());
                     auto start = overDrawer;
                     if (remove)
                         for (auto& entry : editor->pool)
                             if (entry.panel != nullptr && shownInEditor (*entry.panel, { 20.0f, 18.0f }))
                             {
                                 start = editor->getLocalPoint (entry.panel.get(), juce::Point<float> (20.0f, 18.0f));
                                 break;
                             }
                     const auto to = remove ? overDrawer : editor->getLocalBounds().getCentre().toFloat();
                     auto mouse = mouseOn (*editor);
                     mouse.press (start);
                     mouse.drag (to);
                     dispatch();
                     const auto& drag = editor->overlay.texts.moduleDrag();
                     EXPECT_TRUE (drag);
                     EXPECT_EQ (drag && drag->overRemove, remove);
                     auto texts = editorTextsIn (
                         editor->getLocalArea (&editor->content, editor->overlay.texts.labelBounds()));
                     mouse.drag (start);
                     mouse.release (start);
                     dispatch();
                     return texts;
                 } };
    }

    // What the cable overlay writes: the suggestion panel, the module labels.
    std::vector<Scene> overlayTexts() { return { suggestionPanel(), moduleLabel (false), moduleLabel (true) }; }

    template <typename Kind>
    static void findAll (juce::Component& root, std::vector<Kind*>& out)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* found = dynamic_cast<Kind*> (child))
                out.push_back (found);
            findAll (*child, out);
        }
    }
};

// Every text stands at least 4.5 : 1 (the readability rule's floor for text,
// which the menus keep too) from its ground as painted, in every finish:
// legends dim or not, knob scales, mode boxes, lamp and jack captions, the
// brand line, section labels, the chip, the top bar and its buttons lit or
// not, the drawer's tiles, the notice line, the Flight Computer's slots, the
// Vector Field's dots, the value bubble, the browsers and the option pop-ups,
// the suggestion panel of a cable drag and the label of a module drag.
TEST_F (TextsRead, EveryTextStandsOutFromItsGroundInEveryFinish)
{
    std::vector<Scene> scenes;
    for (const auto& [kind, panel] : panels)
        scenes.push_back ({ panel->title, [panel = panel] { return rig::textsDrawn (*panel); } });
    scenes.push_back ({ "editor", [this] { return rig::textsDrawn (*editor); } });
    scenes.push_back ({ "editor, drawer and column closed", [this]
                        {
                            click (editor->modulesButton);
                            click (editor->computerButton);
                            auto texts = rig::textsDrawn (*editor);
                            click (editor->modulesButton);
                            click (editor->computerButton);
                            return texts;
                        } });
    scenes.push_back ({ "value bubble", [this] { return valueBubble(); } });
    for (auto& scene : popUps())
        scenes.push_back (std::move (scene));
    for (auto& scene : overlayTexts())
        scenes.push_back (std::move (scene));

    for (int finish = 0; finish < velunk::numThemes; ++finish)
    {
        showFinish (finish);
        for (const auto& scene : scenes)
        {
            SCOPED_TRACE (juce::String (velunk::themeDefs()[(size_t) finish].name) + ", " + scene.name);
            const auto texts = scene.texts();
            EXPECT_FALSE (texts.empty());
            for (const auto& text : texts)
                EXPECT_GE (text.contrast, velunk::menuContrast) << text.describe();
        }
    }
}

// Nothing the editor writes is cut at the zooms a case takes when fitted:
// 0.40 on a 1366 x 768 screen at the first start, 0.637 and 0.667 on a
// 1920 x 1200 one, 1 where a small case fits: no text ends in an ellipsis or
// runs out of the area it may paint, on any kind's panel, its chip naming
// any of the kind's presets, anywhere on the editor around the case, in a
// browser or option pop-up as it is shown there, or in the suggestion panel
// or a module's label as the editor draws them. Texts the editor's
// scrolling views show only in part are scrolled, not cut.
TEST_F (TextsRead, NoTextIsCutAtTheZoomsAFittedCaseTakes)
{
    auto expectWhole = [] (const std::vector<rig::DrawnText>& texts)
    {
        EXPECT_FALSE (texts.empty());
        for (const auto& text : texts)
            EXPECT_FALSE (text.ellipsis || text.clipped) << text.describe();
    };

    for (const float zoom : { 0.40f, 0.637f, 0.667f, 1.0f })
    {
        for (const auto& [kind, panel] : panels)
        {
            SCOPED_TRACE (panel->title + " at zoom " + juce::String (zoom));
            expectWhole (rig::textsDrawn (*panel, zoom));

            for (const auto& preset : qorv::modulePresetsFor (kind))
            {
                SCOPED_TRACE (preset.name);
                panel->presetName = preset.name;
                expectWhole (rig::textsDrawn (*panel, zoom));
            }
            panel->presetName = velunk::PanelBase::customPresetName;
        }

        SCOPED_TRACE ("editor at zoom " + juce::String (zoom));
        editor->setZoom (zoom);
        dispatch();
        expectWhole (rig::textsDrawn (*editor));

        for (const auto& scene : popUps())
        {
            SCOPED_TRACE (scene.name);
            expectWhole (scene.texts());
        }
        for (const auto& scene : overlayTexts())
        {
            SCOPED_TRACE (scene.name);
            expectWhole (scene.texts());
        }
    }
}
} // namespace
