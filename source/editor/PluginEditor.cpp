#include "editor/PluginEditor.h"

#include "editor/AppSettings.h"
#include "editor/EditorState.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "frame/StateKeys.h"
#include "generation/KnobSets.h"
#include "panels/PanelRegistry.h"
#include "paint/PixelCache.h"
#include "processor/Animator.h"
#include "processor/Morpher.h"

#include <set>

namespace options = velunk::options;
namespace stateKeys = velunk::stateKeys;

//==============================================================================
VelunkEditor::Content::~Content() = default;

VelunkEditor::DiceButton::~DiceButton() = default;

void VelunkEditor::DiceButton::mouseDown (const juce::MouseEvent& e)
{
    // The press never reaches the button, so it neither clicks nor toggles.
    if (velunk::isPopupPress (e) && onRightClick)
    {
        onRightClick();
        return;
    }
    juce::TextButton::mouseDown (e);
}

//==============================================================================
VelunkEditor::VelunkEditor (VelunkProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    auto& state = processor.parameters.state;

    lookAndFeel.applyPalette();
    shownFinishGen = velunk::gThemeGen;
    content.setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    focusTicksLeft = focusTicks;
    // A repaint of the whole case (a finish, the knob marks, a new patch)
    // draws the panels' pictures anew.
    content.setCachedComponentImage (new velunk::RepaintReachesPictures (content));
    // The case paints every pixel of itself.
    content.setOpaque (true);

    addAndMakeVisible (viewport);
    if (const auto notice = velunk::settings::takeNotice(); notice.isNotEmpty())
    {
        noticeLine = std::make_unique<velunk::NoticeLine> (notice);
        addAndMakeVisible (*noticeLine);
    }
    viewport.setViewedComponent (&zoomHolder, false);
    viewport.setScrollBarThickness (12);
    zoomHolder.addAndMakeVisible (content);
    keepCaseAsPicture();

    buildPool();

    for (int i = 0; i < 24; ++i)
    {
        blanks.push_back (std::make_unique<velunk::BlankPanel>());
        velunk::PixelCache::coverWhole (*blanks.back());
        content.addAndMakeVisible (*blanks.back());
    }

    drawerViewport.setViewedComponent (&drawerContent, false);
    drawerViewport.setScrollBarsShown (true, false, true, false);
    drawerViewport.setScrollBarThickness (9);
    content.addAndMakeVisible (drawerViewport);

    modulesButton.onClick = [this]
    {
        shelfOpen = ! shelfOpen;
        processor.parameters.state.setProperty (options::shelfOpen.key, shelfOpen, nullptr);
        layoutCabinet();
    };
    content.addAndMakeVisible (modulesButton);

    computerButton.onClick = [this]
    {
        sysOpen = ! sysOpen;
        processor.parameters.state.setProperty (options::sysOpen.key, sysOpen, nullptr);
        layoutCabinet();
    };
    content.addAndMakeVisible (computerButton);
    content.addAndMakeVisible (columnHolder);

    // The first Flight Computer has the column of its own; a click on one of
    // its slots opens that slot's menu.
    {
        const int index = processor.prgIndex[0];
        flightComputerPanel = std::make_unique<velunk::FlightComputerPanel> (processor.parameters, *this, index,
                                                                             processor.keyForIndex (index),
                                                                             processor.prgModules[0], juce::String());
        flightComputerPanel->onSlotClick = [this] (int slot) { showSlotMenu (slot); };
        velunk::PixelCache::coverWhole (*flightComputerPanel);
        columnViewport.setViewedComponent (flightComputerPanel.get(), false);
        columnViewport.setScrollBarsShown (true, false, true, false);
        columnViewport.setScrollBarThickness (9);
        columnHolder.addAndMakeVisible (columnViewport);
    }

    content.addAndMakeVisible (overlay);

    patchNameButton.onClick = [this] { showPresetBrowser(); };

    flowButton.setClickingTogglesState (true);
    flowButton.setToggleState (velunk::readFlag (state, options::flow), juce::dontSendNotification);
    overlay.flowOn = flowButton.getToggleState();
    flowButton.onClick = [this]
    {
        overlay.flowOn = flowButton.getToggleState();
        processor.parameters.state.setProperty (options::flow.key, overlay.flowOn, nullptr);
        overlay.repaint();
    };

    hintsButton.setClickingTogglesState (true);
    hintsButton.setToggleState (velunk::readFlag (state, options::patchHints), juce::dontSendNotification);
    hintsButton.setTooltip ("Show suggested patch destinations while dragging a cable.");
    hintsButton.onClick = [this]
    {
        processor.parameters.state.setProperty (options::patchHints.key, hintsButton.getToggleState(), nullptr);
        updateCableDragTargets();
        overlay.repaint();
    };

    themeButton.onClick = [this] { showThemeMenu(); };

    randomButton.onRightClick = [this] { showRandomOptions(); };
    repatchButton.onRightClick = [this] { showRepatchOptions(); };
    reknobButton.onRightClick = [this] { showReknobOptions(); };
    animateButton.onRightClick = [this] { showAnimateOptions(); };

    animateButton.setClickingTogglesState (true);
    animateButton.setToggleState (velunk::readFlag (state, options::animOn), juce::dontSendNotification);
    animateButton.setButtonText (animateButton.getToggleState() ? "ANIM ON" : "ANIMATE");

    // Animation is not a patch change: no history step.
    animateButton.onClick = [this]
    {
        const bool on = animateButton.getToggleState();
        processor.setAnimating (on);
        animateButton.setButtonText (on ? "ANIM ON" : "ANIMATE");
        refreshAnimationBadges();
        content.repaint();
    };

    // Recorded changes: each enters the patch history as one step.
    reknobButton.onClick = [this]
    {
        processor.performPatchChange ([this] { processor.reknobPatch (juce::Random::getSystemRandom().nextInt()); });
        updateHistoryButtons();
        content.repaint();
    };
    repatchButton.onClick = [this]
    {
        processor.performPatchChange ([this]
                                      { processor.randomizePatch (juce::Random::getSystemRandom().nextInt(), true); });
        updateHistoryButtons();
        content.repaint();
    };
    randomButton.onClick = [this]
    {
        processor.performPatchChange ([this] { rollRandomPatch(); });
        updateHistoryButtons();
        content.repaint();
    };
    prevPatchButton.onClick = [this]
    {
        processor.performPatchChange ([this]
                                      { processor.applyPreset (juce::jmax (processor.getCurrentProgram(), 1) - 1); });
        updateHistoryButtons();
    };
    nextPatchButton.onClick = [this]
    {
        processor.performPatchChange (
            [this] {
                processor.applyPreset (juce::jmin (processor.getCurrentProgram() + 1, processor.getNumPrograms() - 1));
            });
        updateHistoryButtons();
    };

    historyBackButton.setName ("Patch history back");
    historyForwardButton.setName ("Patch history forward");
    historyBackButton.onClick = [this] { recallHistory (-1); };
    historyForwardButton.onClick = [this] { recallHistory (1); };

    quickSaveButton.setName ("Quick save patch");
    quickSaveButton.setTooltip ("Generate a new name and save this patch to My Patches.");
    quickSaveButton.onClick = [this] { quickSave(); };

    updateHistoryButtons();

    libraryButton.onClick = [this] { showLibraryBrowser(); };
    systemButton.onClick = [this] { showSystemMenu(); };

    installOverlayCallbacks();
    columnViewport.onScroll = [this] { refreshCables(); };

    // The top bar, in the order it is added to the case surface, with its
    // place (y 8, height 22 in case coordinates).
    const struct
    {
        juce::Component* control;
        int x, width;
    } topBar[] = {
        { &systemButton, 360, 70 },       { &patchNameButton, 440, 192 },      { &prevPatchButton, 638, 24 },
        { &nextPatchButton, 664, 24 },    { &libraryButton, 694, 74 },         { &quickSaveButton, 774, 72 },
        { &historyBackButton, 1028, 24 }, { &historyForwardButton, 1056, 24 }, { &flowButton, 852, 50 },
        { &hintsButton, 906, 54 },        { &themeButton, 964, 58 },           { &randomButton, 1086, 64 },
        { &repatchButton, 1154, 72 },     { &reknobButton, 1230, 68 },         { &animateButton, 1302, 74 },
        { &zoomOutButton, 1454, 22 },     { &zoomInButton, 1478, 22 },         { &fitButton, 1502, 34 },
        { &fullButton, 1540, 46 },
    };
    for (const auto& item : topBar)
        content.addAndMakeVisible (*item.control);

    fullButton.onClick = [this] { toggleFullScreen(); };
    zoomOutButton.onClick = [this]
    {
        firstWindowTicksLeft = 0;
        setZoom (zoom / 1.15);
    };
    zoomInButton.onClick = [this]
    {
        firstWindowTicksLeft = 0;
        setZoom (zoom * 1.15);
    };
    fitButton.onClick = [this]
    {
        firstWindowTicksLeft = 0;
        setZoom (fitZoom());
    };

    for (const auto& item : topBar)
    {
        item.control->setBounds (item.x, 8, item.width, 22);
        content.topBarRight = juce::jmax (content.topBarRight, item.x + item.width);
    }

    updateFullButton();

    if (const auto theme = velunk::editorState::presentIndex (state, stateKeys::theme))
    {
        velunk::applyTheme (*theme);
        showFinish();
    }
    if (const auto way = velunk::editorState::presentIndex (state, stateKeys::cableway))
        velunk::applyCableWay (*way);

    shelfOpen = velunk::readFlag (state, options::shelfOpen);
    sysOpen = velunk::readFlag (state, options::sysOpen);

    processor.knobSets.optOut.fromStorage (state.getProperty (stateKeys::knobHeld).toString());
    processor.knobSets.optOut.onChanged = [this]
    {
        auto& s = processor.parameters.state;
        s.setProperty (stateKeys::knobHeld, processor.knobSets.optOut.toStorage(), nullptr);
        s.setProperty (options::animKnobMode.key, options::animKnobModes::custom, nullptr);
        processor.syncAnimationSelection();
        refreshAnimationBadges();
    };

    restoreAnimationState();

    processor.onPatchChanged = [this]
    {
        refreshCables();
        restoreAnimationState();
    };
    processor.onCabinetChanged = [this]
    {
        layoutCabinet();
        processor.syncAnimationSelection();
        refreshAnimationBadges();
    };

    // First open of a state (a first start, the host's reset): show a fresh
    // random patch rather than the default one. It is not a recorded change,
    // so the history still starts empty. A program or state a host gave the
    // processor before its first editor is marked opened (the user chose it).
    processor.editorHasOpened.store (true);
    if (! state.hasProperty (stateKeys::opened))
    {
        state.setProperty (stateKeys::opened, true, nullptr);
        processor.randomizePatch (juce::Random::getSystemRandom().nextInt(), false);
    }

    layoutCabinet();

    zoomFittedOnOpen = ! state.hasProperty (stateKeys::zoom);
    if (zoomFittedOnOpen)
        setZoom (juce::jmin (fitZoom(), 1.0));

    setResizable (true, true);
    // Repaints reach the window through a gate, shut while it is unseen.
    setCachedComponentImage (new velunk::RepaintGate (*this));
    sight.onChange = [this] { followSight(); };
    followSight();

    displayClock.onRidingChanged = [this] { followClock(); };
    displayClock.start();
}

// Everything that may call back into this editor is disconnected first; the
// members then go in reverse order, the pool with its panels last.
VelunkEditor::~VelunkEditor()
{
    stopTimer();
    displayClock.onRidingChanged = nullptr;
    tookMorpher = tookMorpher && processor.morpher != nullptr;
    if (tookMorpher && processor.morpher->getTimerInterval() == morpherTakenMs)
        processor.morpher->startTimer (juce::roundToInt (1000.0 * VelunkProcessor::Morpher::tickSeconds));
    sight.onChange = nullptr;
    processor.knobSets.optOut.onChanged = nullptr;
    processor.onPatchChanged = nullptr;
    processor.onCabinetChanged = nullptr;
    content.setLookAndFeel (nullptr);
}

//==============================================================================
void VelunkEditor::rollRandomPatch()
{
    auto& state = processor.parameters.state;
    auto& rng = juce::Random::getSystemRandom();

    if (velunk::readFlag (state, options::randTheme))
    {
        velunk::applyTheme (rng.nextInt (velunk::numThemes));
        showFinish();
        state.setProperty (stateKeys::theme, velunk::gThemeIndex, nullptr);
    }
    if (velunk::readFlag (state, options::randCableWay))
    {
        const int way = rng.nextInt (velunk::numCableWays);
        velunk::applyCableWay (way);
        state.setProperty (stateKeys::cableway, way, nullptr);
    }
    processor.randomizePatch (rng.nextInt(), false);
}

void VelunkEditor::recallHistory (int direction)
{
    if (! processor.stepPatchHistory (direction))
        return;

    // The restored state brings its finish and cable set; the cables drawn by
    // the patch-changed callback still wear the old colours, so redraw them.
    const auto& state = processor.parameters.state;
    if (const auto theme = velunk::editorState::presentIndex (state, stateKeys::theme))
    {
        velunk::applyTheme (*theme);
        showFinish();
    }
    if (const auto way = velunk::editorState::presentIndex (state, stateKeys::cableway))
        velunk::applyCableWay (*way);
    refreshCables();

    updateHistoryButtons();
    content.repaint();
}

// Runs after every patch change. What it changes repaints itself (the two
// buttons, the badges that flip), so it asks for no repaint of the whole case:
// patch changes may come in quick succession.
void VelunkEditor::restoreAnimationState()
{
    const auto& state = processor.parameters.state;

    hintsButton.setToggleState (velunk::readFlag (state, options::patchHints), juce::dontSendNotification);
    processor.knobSets.optOut.fromStorage (state.getProperty (stateKeys::knobHeld).toString());

    const bool on = velunk::readFlag (state, options::animOn);
    processor.setAnimating (on);
    animateButton.setToggleState (on, juce::dontSendNotification);
    animateButton.setButtonText (on ? "ANIM ON" : "ANIMATE");

    processor.rebuildAnimation();

    refreshAnimationBadges();
}

void VelunkEditor::refreshAnimationBadges()
{
    std::set<juce::String> animatedOwners;
    if (processor.animator != nullptr && processor.animator->on)
        for (const auto& lane : processor.animator->lanes)
            if (lane.param != nullptr)
                animatedOwners.insert (processor.ownerKeyForParam (lane.param->paramID));

    for (auto& entry : pool)
    {
        if (entry.panel == nullptr)
            continue;
        const bool selected = animatedOwners.count (entry.key) > 0;
        if (entry.panel->animSelected != selected)
        {
            entry.panel->animSelected = selected;
            entry.panel->repaint();
        }
    }
}

//==============================================================================
bool VelunkEditor::inResizableWindow() const
{
    return dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()) != nullptr;
}

void VelunkEditor::updateFullButton()
{
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    fullButton.setButtonText (window != nullptr && window->isFullScreen() ? "WINDOW" : "FULL");
    fullButton.setEnabled (window != nullptr);
}

void VelunkEditor::toggleFullScreen()
{
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()))
        setFullScreen (! window->isFullScreen());
    else
        setFullScreen (true);
    updateFullButton();
}

bool VelunkEditor::isFullScreenShortcut (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::F11Key)
        return true;
    return key.getModifiers().isCommandDown()
        && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'F';
}

bool VelunkEditor::keyPressed (const juce::KeyPress& key)
{
    if (! isFullScreenShortcut (key))
        return false;
    toggleFullScreen();
    return true;
}

void VelunkEditor::visibilityChanged()
{
    refreshCables();
    if (isVisible())
    {
        focusTicksLeft = focusTicks;
        takeFocusWhenShown();
    }
}

// The window passes its focus on to its first control (the host's own
// buttons come first) when the window system gives it the focus, which may
// come after the editor took it; so the editor takes it again while its
// first ticks last, unless one of its own controls holds it.
//
// A menu, dialog or pop-up takes the focus while it is open; when the last of
// them closes, the focus may be left nowhere (its window is gone), so the
// editor takes it back the same way. Nothing is taken while one is open: a
// dialog's text field keeps its keys.
void VelunkEditor::takeFocusWhenShown()
{
    const int modal = juce::ModalComponentManager::getInstance()->getNumModalComponents();
    if (modal > 0)
    {
        modalSeen = true;
        return;
    }
    if (modalSeen)
    {
        modalSeen = false;
        focusTicksLeft = juce::jmax (focusTicksLeft, focusBackTicks);
    }

    if (focusTicksLeft <= 0 || ! isShowing())
        return;
    --focusTicksLeft;

    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

void VelunkEditor::takeFocusBack()
{
    modalSeen = true;
    takeFocusWhenShown();
}

//==============================================================================
void VelunkEditor::showFinish()
{
    lookAndFeel.applyPalette();
    content.sendLookAndFeelChange();
    shownFinishGen = velunk::gThemeGen;
}

void VelunkEditor::followFinish()
{
    if (shownFinishGen != velunk::gThemeGen)
        showFinish();
}

void VelunkEditor::showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                             std::function<void (int)> callback)
{
    menu.setLookAndFeel (&lookAndFeel);

    // On the case surface a menu would be drawn at the case's zoom, too small
    // to read in a small case; the editor itself is drawn at full size.
    auto shown = options;
    if (shown.getParentComponent() == &content)
        shown = shown.withParentComponent (this);

    menu.showMenuAsync (shown,
                        [safe = juce::Component::SafePointer<VelunkEditor> (this), callback] (int result)
                        {
                            if (callback)
                                callback (result);
                            if (auto* editor = safe.getComponent())
                                editor->takeFocusBack();
                        });
}

void VelunkEditor::parentHierarchyChanged()
{
    refreshCables();
    updateFullButton();
}
