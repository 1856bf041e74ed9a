#include "editor/PluginEditor.h"

#include "editor/EditorState.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "frame/StateKeys.h"
#include "frame/KnobSets.h"
#include "panels/PanelRegistry.h"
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
// Everything that may call back into this editor is disconnected first; the
// members then go in reverse order, the pool with its panels last.
VelunkEditor::~VelunkEditor()
{
    stopDisplayClock();
    displayClock.onRidingChanged = nullptr;
    tookMorpher = tookMorpher && processor.morpher != nullptr;
    if (tookMorpher && processor.morpher->getTimerInterval() == morpherTakenMs)
        processor.morpher->startTimer (juce::roundToInt (1000.0 * VelunkProcessor::Morpher::tickSeconds));
    sight.onChange = nullptr;
    processor.knobSets.optOut.onChanged = nullptr;
    processor.onPatchChanged = nullptr;
    processor.onCabinetChanged = nullptr;
    content.setLookAndFeel (nullptr);

    // A call-out still open goes with the editor: what it shows works on
    // the editor's processor, and wears the editor's look.
    if (auto* box = callOut.getComponent())
    {
        for (auto* shown : box->getChildren())
            shown->setLookAndFeel (nullptr);
        box->exitModalState (0);
    }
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
    applyStoredFinish();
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

void VelunkEditor::applyStoredFinish()
{
    const auto& state = processor.parameters.state;
    if (const auto theme = velunk::editorState::presentIndex (state, stateKeys::theme))
    {
        velunk::applyTheme (*theme);
        showFinish();
    }
    if (const auto way = velunk::editorState::presentIndex (state, stateKeys::cableway))
        velunk::applyCableWay (*way);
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
