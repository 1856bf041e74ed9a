#include "editor/PluginEditor.h"

#include "editor/DisplayTick.h"
#include "editor/RepaintGate.h"
#include "look/Palette.h"
#include "panels/PanelRegistry.h"
#include "processor/Morpher.h"

#include <utility>

// The 30 Hz display timer carries to the screen what changes without the user
// touching anything: the modules' lamps and meters, the Flight Computer
// column's lit slot, the cable meters, the patch title, the quick-save
// button's return and the animated finish. It runs whether or not anything
// moved, so every step compares before it writes and repaints only what it
// changed; a tick over a still patch repaints nothing.

namespace
{
// The stretch of a cable a spark at s is drawn on, with some room.
juce::Range<float> sparkSpan (float s)
{
    return { s - 0.07f, s + 0.07f };
}
} // namespace

void VelunkEditor::clockTick()
{
    if (tookMorpher)
    {
        auto* morpher = processor.morpher.get();
        // Stopped, or started anew by someone else: no longer this editor's.
        if (morpher != nullptr && morpher->getTimerInterval() == morpherTakenMs)
            morpher->timerCallback();
        else
            tookMorpher = false;
    }
    timerCallback();
}

void VelunkEditor::followClock()
{
    auto* morpher = processor.morpher.get();
    if (morpher == nullptr)
        return;

    if (displayClock.ridesFrames())
    {
        // Not when stopped, nor when another editor ticks it.
        if (! tookMorpher && morpher->isTimerRunning() && morpher->getTimerInterval() != morpherTakenMs)
        {
            morpher->startTimer (morpherTakenMs);
            tookMorpher = true;
        }
    }
    else if (std::exchange (tookMorpher, false) && morpher->getTimerInterval() == morpherTakenMs)
    {
        morpher->startTimer (juce::roundToInt (1000.0 * VelunkProcessor::Morpher::tickSeconds));
    }
}

void VelunkEditor::timerCallback()
{
    // The history buttons and the title follow the state alone; unseen, they
    // are brought up to date when the window is seen again.
    const bool seen = sight.isSeen();
    if (seen)
        updateHistoryButtons();
    else
    {
        historyHeld = true;
        followWaitingX();
    }
    revertQuickSaveText();
    pushLiveValues();
    followCurrentSlot();
    if (seen)
        updatePatchTitle();
    recoverCables();
    tickPresetChips();
    animateFinish();
    updateFlow();
    followFinish();
    takeFocusWhenShown();
    keepFirstWindowOnScreen();
    if (seen)
        followPointer();
}

void VelunkEditor::revertQuickSaveText()
{
    if (quickSaveTicksLeft > 0 && --quickSaveTicksLeft == 0)
        quickSaveButton.setButtonText (quickSaveText);
}

void VelunkEditor::pushLiveValues()
{
    for (auto& entry : pool)
    {
        if (entry.panel == nullptr || ! entry.panel->isVisible())
            continue;
        if (auto feed = velunk::liveFeedFor (entry.kindCode))
            feed (*entry.panel, *processor.graph.modules[(size_t) entry.graphIndex]);
    }
}

void VelunkEditor::followCurrentSlot()
{
    if (flightComputerPanel != nullptr && processor.prgModules[0] != nullptr)
        velunk::FlightComputerPanel::feed (*flightComputerPanel, *processor.prgModules[0]);
}

void VelunkEditor::updatePatchTitle()
{
    const auto title = velunk::display::patchTitle (processor.parameters.state, processor.getCurrentProgram());
    if (title.isEmpty() || title == patchNameButton.getButtonText())
        return;
    patchNameButton.setButtonText (title);
    patchNameButton.setTooltip (title);
}

// Cables can miss their drawing when they arrive before the jacks they join
// are laid out or shown; while none is drawn and the patch has some, this
// draws them again. A list that still draws nothing (its modules are not in
// the case) is remembered, so the overlay is not rebuilt and repainted on
// every tick for it.
void VelunkEditor::recoverCables()
{
    if (! overlay.drawn.empty())
    {
        undrawnCables.clear();
        return;
    }

    auto cables = processor.graph.copyCables();
    if (cables.empty() || ! isShowing())
    {
        undrawnCables.clear();
        return;
    }
    if (cables == undrawnCables)
        return;

    refreshCables();
    if (overlay.drawn.empty())
        undrawnCables = std::move (cables);
}

// The chips follow the knobs twice a second: every 15th tick. Unseen, no
// preset files are read for them; the window seen again shows them up to
// date.
void VelunkEditor::tickPresetChips()
{
    if (presetLabelTicks++ < 14)
        return;
    presetLabelTicks = 0;
    if (sight.isSeen())
        refreshPresetLabels();
    else
        chipsHeld = true;
}

void VelunkEditor::animateFinish()
{
    if (velunk::gThemeIndex != velunk::auroraTheme)
        return;
    velunk::display::stepAurora();
    content.repaint();
}

// FLOW: the cable meters, read without a lock, into the drawn cables. Only
// the cables whose display changed are repainted, each along its own curve
// (a pulse cable only where its sparks were and are). With FLOW off nothing
// is copied.
void VelunkEditor::updateFlow()
{
    if (! overlay.flowOn)
        return;

    std::vector<juce::Range<float>> spans;
    for (auto& cable : overlay.drawn)
    {
        spans.clear();
        if (cable.pulse)
            for (const float s : cable.sparks)
                spans.push_back (sparkSpan (s));

        const bool showed = velunk::CableOverlay::flowShows (cable);
        if (! velunk::display::copyMeters (processor.graph, cable))
            continue;
        // A signal too weak to show, before and after, draws nothing.
        if (! showed && ! velunk::CableOverlay::flowShows (cable))
            continue;

        if (cable.pulse)
            for (const float s : cable.sparks)
                spans.push_back (sparkSpan (s));
        // A pulse cable repaints nothing more once its last spark has gone
        // and been wiped; other cables show their level along the whole curve.
        if (cable.pulse && spans.empty())
            continue;

        // Unseen, the flow is drawn whole once the window is seen again.
        if (! sight.isSeen())
        {
            flowHeld = true;
            continue;
        }

        // One rectangle per cable: the box of the strips along its curve. A
        // clip region of many small pieces costs every drawing operation in
        // the frame more than the few pixels it saves.
        const auto box = velunk::display::flowArea (cable.a, cable.b);
        juce::Rectangle<int> area;
        for (const auto& strip : velunk::display::flowStrips (overlay.curve (cable.a, cable.b), box, spans))
            area = area.isEmpty() ? strip : area.getUnion (strip);
        if (! area.isEmpty())
        {
            overlay.flowRepainting = true;
            overlay.repaint (area);
            overlay.flowRepainting = false;
        }
    }
}

void VelunkEditor::followSight()
{
    const bool seen = sight.isSeen();
    // A test's recorder may stand in the gate's place; it passes everything.
    if (auto* gate = repaintGate.get())
        gate->setOpen (seen);

    followWaitingX();

    if (seen && tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this);
    else if (! seen)
        tooltipWindow = nullptr;
    pointerAwayFor = 0;

    if (! seen)
        titleHeld = true;
    else if (std::exchange (titleHeld, false))
        updatePatchTitle();
    if (seen && std::exchange (historyHeld, false))
        updateHistoryButtons();
    if (seen && std::exchange (chipsHeld, false))
        refreshPresetLabels();

    if (seen && std::exchange (flowHeld, false))
    {
        overlay.flowRepainting = true;
        overlay.repaint();
        overlay.flowRepainting = false;
    }
}

void VelunkEditor::followPointer()
{
    if (tooltipWindow == nullptr)
        return;
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (under == this || isParentOf (under))
    {
        pointerAwayFor = 0;
        return;
    }
    if (++pointerAwayFor >= pointerAwayTicks && ! tooltipWindow->isVisible())
        tooltipWindow = nullptr;
}

void VelunkEditor::pointerArrived()
{
    pointerAwayFor = 0;
    if (tooltipWindow == nullptr && sight.isSeen())
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this);
}

// Minimised or unmapped, the window is sent no input, so nothing left in
// Xlib's queue can wait on it and its frames need not look; covered, it still
// takes keys, and another window of the app (a dialog, a message box opened
// meanwhile) is answered as ever.
void VelunkEditor::followWaitingX()
{
    waitingXEvents.setLooking (sight.isSeen() || sight.state().covered || juce::ComponentPeer::getNumPeers() > 1);
}
