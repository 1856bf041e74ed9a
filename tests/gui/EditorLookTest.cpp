// What a user sees of the finish and of the editor's pop-ups: a finish change
// reaches every mode box however it was applied, every menu wears the
// editor's look, the panel menu opens at the pointer, the value bubble is the
// parameter's own text on the editor, and the editor holds the keyboard
// focus once shown.

#include "gui/MenuRig.h"

#include <editor/EditorMenus.h>
#include <editor/LibraryBrowser.h>
#include <look/Contrast.h>
#include <look/Palette.h>
#include <panels/Controls.h>
#include <panels/Jack.h>
#include <panels/Knobs.h>
#include <presets/ModulePresetStore.h>
#include <presets/PatchLibrary.h>

namespace rig = velunk::rig;
using velunk::rig::GuiTest;
using velunk::test::EditorMenuFixture;
using velunk::test::pick;

namespace
{
// A selected choice reads when its text stands out from its box at least this
// much (the rule's floor for large text; the boxes' text is bold enough).
constexpr double readableContrast = 3.0;

template <typename Kind>
void collect (juce::Component& root, std::vector<Kind*>& out)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Kind*> (child))
            out.push_back (found);
        collect (*child, out);
    }
}

juce::Label* textOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

struct LookTest : EditorMenuFixture
{
    void SetUp() override
    {
        EditorMenuFixture::SetUp();
        open();
    }

    // One panel of every kind the case can hold, made and laid out side by
    // side as a case holds them: stacked on one another, every panel's
    // picture would paint all the panels beneath it again at each finish.
    void makeEveryKindOfPanel()
    {
        juce::StringArray kinds;
        int x = 0;
        for (auto& entry : editor->pool)
            if (! kinds.contains (entry.kindCode))
            {
                kinds.add (entry.kindCode);
                auto& panel = panelOf (entry.key);
                panel.setBounds (x, 40, entry.width * 300, 432);
                x += entry.width * 300;
            }
    }

    std::vector<velunk::ModeBox*> modeBoxes()
    {
        std::vector<velunk::ModeBox*> boxes;
        collect (editor->content, boxes);
        return boxes;
    }

    // The pop-up menu open now, painted: the share of its pixels in colour c.
    static double shareOfColour (juce::Colour c)
    {
        auto* menu = topModal();
        if (menu == nullptr)
            return -1.0;
        const auto image = rig::paintToImage (*menu);
        const int near = rig::countPixels (image, [c] (juce::Colour p) { return rig::coloursNear (p, c, 3); });
        return (double) near / (double) (image.getWidth() * image.getHeight());
    }

    static void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        rig::dispatch();
    }
};

// Every mode box, whatever finish came before, draws its selected choice in
// the text colour of the finish now applied, readable on its box.
TEST_F (LookTest, EveryFinishInTurnReachesEveryModeBoxReadably)
{
    makeEveryKindOfPanel();
    const auto boxes = modeBoxes();
    ASSERT_GT (boxes.size(), 10u);

    const auto menu = velunk::menus::themeMenu (*editor);
    for (int finish = 0; finish < velunk::numThemes; ++finish)
    {
        ASSERT_TRUE (pick (menu, velunk::themeDefs()[(size_t) finish].name));
        dispatch();
        const auto text = velunk::colours::text;
        const auto background = velunk::colours::panelHi.brighter (0.1f);
        EXPECT_GE (velunk::contrastRatio (text, background), readableContrast) << "finish " << finish;

        for (auto* modeBox : boxes)
        {
            auto* label = textOf (modeBox->box);
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->findColour (juce::Label::textColourId), text)
                << "finish " << finish << ", " << modeBox->paramId;
        }

        // On screen: the selected choice's strokes in the finish's text colour.
        auto* probe = boxes[(size_t) finish % boxes.size()];
        const auto image = rig::paintToImage (*probe);
        EXPECT_GT (rig::countPixels (image, [text] (juce::Colour p) { return rig::coloursNear (p, text, 40); }), 3)
            << "finish " << finish << ", " << probe->paramId;
    }
}

// A finish applied by any other path (a history step, a loaded state) shows
// after one display tick.
TEST_F (LookTest, AFinishAppliedElsewhereReachesTheModeBoxesOnTheNextTick)
{
    makeEveryKindOfPanel();
    const auto boxes = modeBoxes();
    ASSERT_FALSE (boxes.empty());

    for (const int finish : { 1, 0, 9, 10 })
    {
        velunk::applyTheme (finish);
        editor->timerCallback();
        for (auto* modeBox : boxes)
            EXPECT_EQ (textOf (modeBox->box)->findColour (juce::Label::textColourId), velunk::colours::text)
                << "finish " << finish << ", " << modeBox->paramId;
        EXPECT_EQ (editor->lookAndFeel.findColour (juce::PopupMenu::backgroundColourId),
                   velunk::colours::panelHi.brighter (0.1f));
    }
}

// THEME, SYSTEM, the panel menu, a program slot, a module preset chip and the
// library's delete menu all open in the finish's menu colours.
TEST_F (LookTest, EveryMenuTheEditorOpensWearsTheFinish)
{
    velunk::applyTheme (3); // Neon: far from the framework's own dark grey
    editor->showFinish();
    const auto background = velunk::colours::panelHi.brighter (0.1f);

    const auto placed = processor.getPlacements();
    ASSERT_FALSE (placed.empty());
    auto& casePanel = panelOf (placed.front().first);
    auto& oscPanel = panelOf ("osc1");

    const auto file = qorv::PatchLibrary::save ("Melodic", "Look Here", *processor.createPatchXml());
    ASSERT_TRUE (file.existsAsFile());

    const std::vector<std::pair<const char*, std::function<void()>>> openers = {
        { "THEME", [&] { editor->showThemeMenu(); } },
        { "SYSTEM", [&] { editor->showSystemMenu(); } },
        { "panel",
          [&] {
              mouseOn (casePanel).rightClick ({ 150.0f, 200.0f });
          } },
        { "slot", [&] { editor->showSlotMenu (2); } },
        { "module preset", [&] { editor->showModulePresetMenu ("osc1", "osc", &oscPanel); } },
        { "library delete",
          [&]
          {
              click (editor->libraryButton);
              auto* browser = openBrowser<velunk::LibraryBrowser>();
              ASSERT_NE (browser, nullptr);
              const int column = browser->categories.indexOf ("Melodic");
              const int row = browser->files[(size_t) column].indexOf (file);
              ASSERT_GE (row, 0);
              mouseOn (*browser).rightClick (velunk::LibraryBrowser::rowArea (column, row).getCentre().toFloat());
          } },
    };

    for (const auto& [name, openMenu] : openers)
    {
        openMenu();
        dispatch();
        ASSERT_TRUE (dispatchUntil (
            [] { return dynamic_cast<juce::AlertWindow*> (topModal()) == nullptr && topModal() != nullptr; }))
            << name;
        EXPECT_GT (shareOfColour (background), 0.3) << name;
        EXPECT_LT (shareOfColour (juce::Colour (0xFF323E44)), 0.01) << name;
        closeMenus();
    }
}

// A case drawn small (a first start on a laptop opens at 0.4) draws its
// menus no smaller than the framework's own menu of the same items, whether
// they hang from a button, open at the pointer on the case or from a slot;
// a zoom above 1 may make them larger.
TEST_F (LookTest, MenusAreNoSmallerThanTheFrameworksOwnAtAnyZoom)
{
    const auto placed = processor.getPlacements();
    ASSERT_FALSE (placed.empty());
    editor->layoutCabinet();
    dispatch();
    auto& casePanel = *editor->pool[(size_t) editor->poolIndex.at (placed.front().first)].panel;

    auto openSize = []
    {
        auto* menu = topModal();
        return menu != nullptr ? menu->getScreenBounds() : juce::Rectangle<int>();
    };

    // The same items shown as any program's menu is, at the framework's size.
    auto frameworkSize = [&] (juce::PopupMenu menu)
    {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 40, 40, 1, 1 }));
        dispatch();
        const auto size = openSize();
        closeMenus();
        return size;
    };

    juce::PopupMenu panelMenu;
    panelMenu.addSectionHeader (editor->pool[(size_t) editor->poolIndex.at (placed.front().first)].title);
    panelMenu.addItem (1, "Remove from case");

    struct Opener
    {
        const char* name;
        std::function<void()> open;
        juce::PopupMenu same;
    };
    const std::vector<Opener> openers = {
        { "THEME", [&] { editor->showThemeMenu(); }, velunk::menus::themeMenu (*editor) },
        { "SYSTEM", [&] { editor->showSystemMenu(); }, velunk::menus::systemMenu (*editor) },
        { "panel",
          [&] {
              mouseOn (casePanel).rightClick ({ 40.0f, 120.0f });
          },
          panelMenu },
        { "slot", [&] { editor->showSlotMenu (2); }, velunk::menus::slotMenu (*editor, 2) },
    };

    for (const double zoom : { 0.4, 0.667, 1.5 })
    {
        editor->setZoom (zoom);
        dispatch();
        for (const auto& opener : openers)
        {
            SCOPED_TRACE (juce::String (opener.name) + " at zoom " + juce::String (zoom));
            const auto own = frameworkSize (opener.same);
            ASSERT_FALSE (own.isEmpty());
            opener.open();
            dispatch();
            const auto shownSize = openSize();
            EXPECT_GE (shownSize.getWidth(), own.getWidth()) << shownSize.toString() << " against " << own.toString();
            EXPECT_GE (shownSize.getHeight(), juce::jmin (own.getHeight(), 300))
                << shownSize.toString() << " against " << own.toString();
            closeMenus();
        }
    }
}

// The browsers and the option pop-ups are drawn no smaller than the menus
// at the same zoom, so their names, captions and slider labels read as the
// menus do: at 0.4 (a first start on a laptop) at the framework's size on
// the editor, at 1 on the case surface as they always were. Each is drawn at
// its own size in pixels at both.
TEST_F (LookTest, BrowsersAndOptionPopupsAreDrawnNoSmallerThanTheMenus)
{
    auto rightClick = [this] (juce::Component& c) { click (c, juce::ModifierKeys::rightButtonModifier); };
    const std::vector<std::pair<const char*, std::function<void()>>> openers = {
        { "RANDOM", [&] { rightClick (editor->randomButton); } },
        { "REPATCH", [&] { rightClick (editor->repatchButton); } },
        { "REKNOB", [&] { rightClick (editor->reknobButton); } },
        { "ANIMATE", [&] { rightClick (editor->animateButton); } },
        { "factory patches", [&] { click (editor->patchNameButton); } },
        { "library", [&] { click (editor->libraryButton); } },
    };
    auto drawnScale = [] (juce::Component& c)
    { return (double) juce::Component::getApproximateScaleFactorForComponent (&c); };

    for (const double zoom : { 0.4, 1.0 })
    {
        editor->setZoom (zoom);
        dispatch();

        editor->showThemeMenu();
        dispatch();
        auto* menu = topModal();
        ASSERT_NE (menu, nullptr);
        const double menuScale = drawnScale (*menu);
        closeMenus();

        for (const auto& [name, open] : openers)
        {
            SCOPED_TRACE (juce::String (name) + " at zoom " + juce::String (zoom));
            open();
            auto* box = editor->callOut.getComponent();
            ASSERT_NE (box, nullptr);
            ASSERT_EQ (box->getNumChildComponents(), 1);
            auto* popup = box->getChildComponent (0);
            if (auto* frame = dynamic_cast<juce::Viewport*> (popup))
                popup = frame->getViewedComponent();

            EXPECT_GE (drawnScale (*popup), menuScale - 1.0e-6) << "menus drawn at " << menuScale;
            EXPECT_EQ (popup->getScreenBounds().getWidth(), popup->getWidth());
            EXPECT_EQ (popup->getScreenBounds().getHeight(), popup->getHeight());
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            dispatch();
        }
    }
}

TEST_F (LookTest, ThePanelMenuOpensAtThePointer)
{
    const auto placed = processor.getPlacements();
    ASSERT_FALSE (placed.empty());
    editor->layoutCabinet();
    dispatch();
    auto* panel = editor->pool[(size_t) editor->poolIndex.at (placed.front().first)].panel.get();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isShowing());

    for (const auto at : { juce::Point<float> (40.0f, 120.0f), juce::Point<float> (220.0f, 300.0f) })
    {
        mouseOn (*panel).rightClick (at);
        dispatch();
        auto* menu = topModal();
        ASSERT_NE (menu, nullptr);
        const auto pointer = panel->localPointToGlobal (at).roundToInt();
        const auto corner = menu->getScreenBounds().getTopLeft();
        EXPECT_LE (corner.getDistanceFrom (pointer), 4)
            << corner.toString() << " for a press at " << pointer.toString();
        closeMenus();
    }
}

// A knob's bubble shows what the parameter says its value is, and lives on
// the editor rather than in a window of its own.
TEST_F (LookTest, TheValueBubbleShowsTheParametersTextOnTheEditor)
{
    struct Case
    {
        const char* id;
        float plain;
        const char* shown;
    };
    const Case cases[] = {
        { "osc1.timbre", 0.3012552f, "0.301" },
        { "osc1.timbre", 0.5f, "0.5" },
        { "osc1.timbre", 0.0f, "0" },
    };
    for (const auto& c : cases)
    {
        auto* param = processor.parameters.getParameter (c.id);
        ASSERT_NE (param, nullptr) << c.id;
        EXPECT_EQ (velunk::valueBubbleText (*param, c.plain), c.shown) << c.id;
    }

    // A choice shows its name, not its index.
    for (auto* param : processor.getParameters())
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
        {
            EXPECT_EQ (velunk::valueBubbleText (*choice, 1.0), choice->choices[1]) << choice->paramID;
            break;
        }

    // Dragged on screen: the bubble is a child of the editor.
    editor->layoutCabinet();
    dispatch();
    std::vector<velunk::RClickSlider*> sliders;
    collect (editor->content, sliders);
    velunk::RClickSlider* knob = nullptr;
    for (auto* s : sliders)
        if (s->isShowing() && s->touchParam != nullptr)
        {
            knob = s;
            break;
        }
    ASSERT_NE (knob, nullptr);

    auto mouse = mouseOn (*knob);
    const auto held = mouse.holdDraggedUp();

    std::vector<juce::BubbleComponent*> bubbles;
    collect (*editor, bubbles);
    ASSERT_EQ (bubbles.size(), 1u);
    EXPECT_EQ (bubbles.front()->getParentComponent(), editor.get());
    EXPECT_FALSE (bubbles.front()->isOnDesktop());
    EXPECT_EQ (knob->getTextFromValue (knob->getValue()),
               velunk::valueBubbleText (*knob->touchParam, knob->getValue()));
    mouse.release (held);
}

// Where a text is wider than its box at its font height, it is drawn
// narrower down to the floor before it is cut: every choice of every mode
// box and every caption of the top bar fits at that floor. The usage line
// keeps right of the last top-bar button, and is left out where no room is.
TEST_F (LookTest, EveryChoiceAndCaptionFitsItsBoxAtTheNarrowestItMayBe)
{
    makeEveryKindOfPanel();
    const float narrowest = velunk::VelunkLookAndFeel::narrowestText;
    for (auto* modeBox : modeBoxes())
    {
        auto* label = textOf (modeBox->box);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getMinimumHorizontalScale(), narrowest);
        const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        for (int i = 0; i < modeBox->box.getNumItems(); ++i)
        {
            const auto text = modeBox->box.getItemText (i);
            EXPECT_LE (label->getFont().getStringWidthFloat (text) * narrowest, (float) area.getWidth())
                << modeBox->paramId << " \"" << text << "\" in " << area.getWidth();
        }
    }

    // Every jack's legend fits its jack.
    std::vector<velunk::Jack*> jacks;
    collect (editor->content, jacks);
    ASSERT_GT (jacks.size(), 50u);
    for (auto* jack : jacks)
        EXPECT_LE (velunk::Jack::legendFont().getStringWidthFloat (jack->label) * narrowest, (float) jack->getWidth())
            << "\"" << jack->label << "\" in " << jack->getWidth();

    const std::vector<std::pair<juce::TextButton*, juce::StringArray>> captions = {
        { &editor->systemButton, { "SYSTEM" } },
        { &editor->libraryButton, { "LIBRARY" } },
        { &editor->quickSaveButton, { "QUICK SAVE", "SAVED" } },
        { &editor->flowButton, { "FLOW" } },
        { &editor->hintsButton, { "HINTS" } },
        { &editor->themeButton, { "THEME" } },
        { &editor->randomButton, { "RANDOM" } },
        { &editor->repatchButton, { "REPATCH" } },
        { &editor->reknobButton, { "REKNOB" } },
        { &editor->animateButton, { "ANIMATE", "ANIM ON" } },
        { &editor->fitButton, { "FIT" } },
        { &editor->fullButton, { "FULL", "WINDOW" } },
        { &editor->modulesButton, { "MODULES" } },
    };
    for (const auto& [button, texts] : captions)
    {
        const auto font = editor->lookAndFeel.getTextButtonFont (*button, button->getHeight());
        const auto area = velunk::VelunkLookAndFeel::buttonTextArea (*button, font);
        for (const auto& text : texts)
            EXPECT_LE (font.getStringWidthFloat (text) * narrowest, (float) area.getWidth())
                << "\"" << text << "\" in " << area.getWidth();
    }

    // The full usage line where it has room; none on the narrowest case.
    const int topBarRight = editor->fullButton.getRight();
    for (const int width : { 1600, 1700, 2328 })
    {
        editor->content.setSize (width, editor->content.getHeight());
        const auto area = editor->content.usageLineArea();
        if (width == 1600)
            EXPECT_TRUE (area.isEmpty()) << area.toString();
        else
        {
            EXPECT_GE (area.getX(), topBarRight) << width;
            EXPECT_EQ (area.getRight(), width - 14);
        }
        if (width == 2328)
        {
            EXPECT_EQ (area.getWidth(), 650);
        }
    }
}

} // namespace

// Shown on its own (not brought to the front by the fixture), the editor
// takes the keyboard focus by itself within its first display ticks, so the
// full-screen key reaches it without a click.
TEST_F (GuiTest, AFreshEditorTakesTheKeyboardFocusItself)
{
    velunk::test::PaletteGuard palette;
    VelunkProcessor processor;
    processor.parameters.state.setProperty ("opened", true, nullptr);
    processor.parameters.state.setProperty ("zoom", 0.5, nullptr);
    VelunkEditor editor (processor);
    showOnDesktop (editor);

    ASSERT_TRUE (dispatchUntil ([&] { return editor.hasKeyboardFocus (true); }));
    ASSERT_NE (editor.getPeer(), nullptr);
    EXPECT_TRUE (editor.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::F11Key)));
}

// When a menu, a pop-up or a dialog the editor opened closes, the editor has
// the keyboard focus back, so its shortcuts work without a click.
TEST_F (LookTest, TheEditorHasTheKeyboardFocusBackWhenAnythingItOpenedCloses)
{
    ASSERT_TRUE (dispatchUntil ([&] { return editor->hasKeyboardFocus (true); }));
    auto focusBack = [&]
    { return dispatchUntil ([&] { return topModal() == nullptr && editor->hasKeyboardFocus (true); }); };

    // The module preset dialog is a window of its own, which holds the X
    // focus while open; nothing of the editor's asks for the focus back when
    // it closes, the display tick does once it has seen a dialog open. A
    // user's dialog is open for many ticks; the test's would open and close
    // between two, so it stays open until the tick has seen it.
    auto openPresetDialog = [&]() -> juce::AlertWindow*
    {
        editor->saveModulePreset ("osc1", "osc");
        dispatch();
        EXPECT_TRUE (dispatchUntil ([&] { return editor->modalSeen; }));
        return openAlert();
    };
    auto buttonOf = [] (juce::AlertWindow& dialog, const juce::String& text) -> juce::Button*
    {
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                if (button->getButtonText() == text)
                    return button;
        return nullptr;
    };

    const std::vector<std::pair<const char*, std::function<void()>>> closings = {
        { "THEME menu",
          [&]
          {
              editor->showThemeMenu();
              dispatch();
              ASSERT_NE (topModal(), nullptr);
              topModal()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
          } },
        { "RANDOM options",
          [&]
          {
              click (editor->randomButton, juce::ModifierKeys::rightButtonModifier);
              ASSERT_NE (topModal(), nullptr);
              juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
          } },
        { "preset dialog, Escape",
          [&]
          {
              auto* dialog = openPresetDialog();
              ASSERT_NE (dialog, nullptr);
              ASSERT_NE (dialog->getPeer(), nullptr);
              EXPECT_TRUE (dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
          } },
        { "preset dialog, Cancel",
          [&]
          {
              auto* dialog = openPresetDialog();
              ASSERT_NE (dialog, nullptr);
              auto* cancel = buttonOf (*dialog, "Cancel");
              ASSERT_NE (cancel, nullptr);
              click (*cancel);
          } },
        { "preset dialog, Save",
          [&]
          {
              auto* dialog = openPresetDialog();
              ASSERT_NE (dialog, nullptr);
              dialog->getTextEditor ("name")->setText ("Focus");
              auto* save = buttonOf (*dialog, "Save");
              ASSERT_NE (save, nullptr);
              click (*save);
          } },
    };

    for (const auto& [name, openAndClose] : closings)
    {
        SCOPED_TRACE (name);
        // Long after the window's first ticks and the last closing's, so the
        // focus comes back for this closing and not for an earlier one.
        ASSERT_TRUE (dispatchUntil ([&] { return editor->focusTicksLeft == 0; }));
        openAndClose();
        dispatch();
        EXPECT_TRUE (focusBack());
        ASSERT_NE (editor->getPeer(), nullptr);
        EXPECT_TRUE (editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::F11Key)));
        dispatch();
    }
    EXPECT_EQ (qorv::ModulePresetStore::names ("osc"), juce::StringArray ({ "Focus" }));
}
