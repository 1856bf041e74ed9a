#include "editor/PluginEditor.h"

#include "editor/RepaintGate.h"
#include "look/Palette.h"
#include "frame/StateKeys.h"
#include "frame/KnobSets.h"
#include "paint/PixelCache.h"
#include "settings/AppSettings.h"
#include "settings/SettingsCheck.h"

// The editor's construction: the steps the constructor takes, and the top
// bar's table. The top of the editor's files: it calls into the others, and
// none calls back into it.

namespace options = velunk::options;
namespace stateKeys = velunk::stateKeys;

VelunkEditor::VelunkEditor (VelunkProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    dressCase();
    buildViews();
    buildPool();
    buildCaseSurface();
    buildTopBar();
    restoreCaseOptions();
    connectProcessor();
    openCase();
    startShowing();
}

void VelunkEditor::dressCase()
{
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
}

void VelunkEditor::buildViews()
{
    addAndMakeVisible (viewport);
    // The app's own settings file is checked when first asked for, which in a
    // plug-in host could be long after this editor has taken the notice: asked
    // for now, a file moved aside is told by the first editor.
    velunk::settings::appSettings();
    if (const auto notice = velunk::settings::takeNotice(); notice.isNotEmpty())
    {
        noticeLine = std::make_unique<velunk::NoticeLine> (notice);
        addAndMakeVisible (*noticeLine);
    }
    viewport.setViewedComponent (&zoomHolder, false);
    viewport.setScrollBarThickness (12);
    zoomHolder.addAndMakeVisible (content);
    keepCaseAsPicture();
}

void VelunkEditor::buildCaseSurface()
{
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
    installOverlayCallbacks();
    columnViewport.onScroll = [this] { refreshCables(); };
}

struct VelunkEditor::TopBarControl
{
    juce::TextButton& button;
    int x, width; // y 8, height 22 in case coordinates
    juce::String text;
    const char* name;                  // the text, when none
    const char* tooltip;               // none where the control writes its own as things change, or has none
    const velunk::FlagOption* toggles; // the option a toggle shows on opening
    std::function<void()> click;
    std::function<void()> options; // a dice button's popup press
};

// Recorded changes: each enters the patch history as one step; the rolls
// repaint the whole case.
std::function<void()> VelunkEditor::recordedChange (std::function<void()> change, bool repaintCase)
{
    return [this, change, repaintCase]
    {
        processor.performPatchChange (change);
        updateHistoryButtons();
        if (repaintCase)
            content.repaint();
    };
}

// The user's own zoom ends the fitting of the first window.
std::function<void()> VelunkEditor::userZoom (std::function<double()> zoomFor)
{
    return [this, zoomFor]
    {
        firstWindowTicksLeft = 0;
        setZoom (zoomFor());
    };
}

void VelunkEditor::flowClicked()
{
    overlay.flowOn = flowButton.getToggleState();
    processor.parameters.state.setProperty (options::flow.key, overlay.flowOn, nullptr);
    overlay.repaint();
}

void VelunkEditor::hintsClicked()
{
    processor.parameters.state.setProperty (options::patchHints.key, hintsButton.getToggleState(), nullptr);
    updateCableDragTargets();
    overlay.repaint();
}

// Animation is not a patch change: no history step.
void VelunkEditor::animateClicked()
{
    const bool on = animateButton.getToggleState();
    processor.setAnimating (on);
    animateButton.setButtonText (on ? "ANIM ON" : "ANIMATE");
    refreshAnimationBadges();
    content.repaint();
}

// In the order the top bar is added to the case surface.
std::vector<VelunkEditor::TopBarControl> VelunkEditor::topBarControls()
{
    const auto seed = [] { return juce::Random::getSystemRandom().nextInt(); };
    const auto programBack =
        recordedChange ([this] { processor.applyPreset (juce::jmax (processor.getCurrentProgram(), 1) - 1); }, false);
    const auto programForward = recordedChange (
        [this]
        { processor.applyPreset (juce::jmin (processor.getCurrentProgram() + 1, processor.getNumPrograms() - 1)); },
        false);
    const auto rollRandom = recordedChange ([this] { rollRandomPatch(); }, true);
    const auto rollRepatch = recordedChange ([this, seed] { processor.randomizePatch (seed(), true); }, true);
    const auto rollReknob = recordedChange ([this, seed] { processor.reknobPatch (seed()); }, true);
    const auto zoomOut = userZoom ([this] { return zoom / 1.15; });
    const auto zoomIn = userZoom ([this] { return zoom * 1.15; });
    const auto zoomFit = userZoom ([this] { return fitZoom(); });
    const auto arrow = [] (int code) { return juce::String::charToString ((juce::juce_wchar) code); };

    // clang-format off
    return {
        // control                x    w  text            name                     tooltip
        //                      toggles               click                                 popup press
        { systemButton,         360,  70, "SYSTEM",       nullptr,                 nullptr,
                                nullptr,              [this] { showSystemMenu(); },         {} },
        { patchNameButton,      440, 192, {},             nullptr,                 nullptr,
                                nullptr,              [this] { showPresetBrowser(); },      {} },
        { prevPatchButton,      638,  24, "<",            nullptr,                 nullptr,
                                nullptr,              programBack,                          {} },
        { nextPatchButton,      664,  24, ">",            nullptr,                 nullptr,
                                nullptr,              programForward,                       {} },
        { libraryButton,        694,  74, "LIBRARY",      nullptr,                 nullptr,
                                nullptr,              [this] { showLibraryBrowser(); },     {} },
        { quickSaveButton,      774,  72, quickSaveText,  "Quick save patch",      "Generate a new name and save this patch to My Patches.",
                                nullptr,              [this] { quickSave(); },              {} },
        { historyBackButton,   1028,  24, arrow (0x2190), "Patch history back",    nullptr,
                                nullptr,              [this] { recallHistory (-1); },       {} },
        { historyForwardButton,1056,  24, arrow (0x2192), "Patch history forward", nullptr,
                                nullptr,              [this] { recallHistory (1); },        {} },
        { flowButton,           852,  50, "FLOW",         nullptr,                 nullptr,
                                &options::flow,       [this] { flowClicked(); },            {} },
        { hintsButton,          906,  54, "HINTS",        nullptr,                 "Show suggested patch destinations while dragging a cable.",
                                &options::patchHints, [this] { hintsClicked(); },           {} },
        { themeButton,          964,  58, "THEME",        nullptr,                 nullptr,
                                nullptr,              [this] { showThemeMenu(); },          {} },
        { randomButton,        1086,  64, "RANDOM",       nullptr,                 nullptr,
                                nullptr,              rollRandom,                           [this] { showRandomOptions(); } },
        { repatchButton,       1154,  72, "REPATCH",      nullptr,                 nullptr,
                                nullptr,              rollRepatch,                          [this] { showRepatchOptions(); } },
        { reknobButton,        1230,  68, "REKNOB",       nullptr,                 nullptr,
                                nullptr,              rollReknob,                           [this] { showReknobOptions(); } },
        { animateButton,       1302,  74, "ANIMATE",      nullptr,                 nullptr,
                                &options::animOn,     [this] { animateClicked(); },         [this] { showAnimateOptions(); } },
        { zoomOutButton,       1454,  22, "-",            nullptr,                 nullptr,
                                nullptr,              zoomOut,                              {} },
        { zoomInButton,        1478,  22, "+",            nullptr,                 nullptr,
                                nullptr,              zoomIn,                               {} },
        { fitButton,           1502,  34, "FIT",          nullptr,                 nullptr,
                                nullptr,              zoomFit,                              {} },
        { fullButton,          1540,  46, "FULL",         nullptr,                 nullptr,
                                nullptr,              [this] { toggleFullScreen(); },       {} },
    };
    // clang-format on
}

void VelunkEditor::buildTopBar()
{
    const auto& state = processor.parameters.state;
    for (auto& control : topBarControls())
    {
        auto& button = control.button;
        button.setButtonText (control.text);
        button.setName (control.name != nullptr ? juce::String (control.name) : control.text);
        if (control.tooltip != nullptr)
            button.setTooltip (control.tooltip);
        if (control.toggles != nullptr)
        {
            button.setClickingTogglesState (true);
            button.setToggleState (velunk::readFlag (state, *control.toggles), juce::dontSendNotification);
        }
        button.onClick = std::move (control.click);
        if (auto* dice = dynamic_cast<DiceButton*> (&button))
            dice->onRightClick = std::move (control.options);

        content.addAndMakeVisible (button);
        button.setBounds (control.x, 8, control.width, 22);
        content.topBarRight = juce::jmax (content.topBarRight, control.x + control.width);
    }

    overlay.flowOn = flowButton.getToggleState();
    animateButton.setButtonText (animateButton.getToggleState() ? "ANIM ON" : "ANIMATE");
    updateHistoryButtons();
    updateFullButton();
}

void VelunkEditor::restoreCaseOptions()
{
    applyStoredFinish();

    const auto& state = processor.parameters.state;
    shelfOpen = velunk::readFlag (state, options::shelfOpen);
    sysOpen = velunk::readFlag (state, options::sysOpen);
}

void VelunkEditor::connectProcessor()
{
    const auto& state = processor.parameters.state;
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
}

void VelunkEditor::openCase()
{
    auto& state = processor.parameters.state;
    // First open of a state (a first start, the host's reset): show a fresh
    // random patch rather than the default one. It is not a recorded change,
    // so the history still starts empty. A program or state a host gave the
    // processor before its first editor, and every state the stand-alone app
    // restores, is marked opened (the user's patch).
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
}

void VelunkEditor::startShowing()
{
    setResizable (true, true);
    // Repaints reach the window through a gate, shut while it is unseen.
    auto* gate = new velunk::RepaintGate (*this);
    setCachedComponentImage (gate);
    repaintGate = gate;
    sight.onChange = [this] { followSight(); };
    followSight();

    displayClock.onRidingChanged = [this] { followClock(); };
    displayClock.start();
}
