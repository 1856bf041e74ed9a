/*
 * Builds the RANDOM, REPATCH and REKNOB option pop-ups and opens them, along with the ANIMATE one,
 * in a call-out box by their buttons. Each pop-up binds its sliders and toggles through
 * OptionBindings, so every change reaches the patch state at once. After a change it repaints its
 * value texts or re-reads which controls are enabled. launchCallOut picks the box's parent and
 * scale from the editor's zoom and works out the room around the button in the box's units. It
 * wraps a pop-up that would not fit in a ScrollingPopup, and gives focus back to the editor when
 * the box closes.
 */
#include "editor/OptionPopups.h"

#include "editor/AnimateOptions.h"
#include "editor/PluginEditor.h"
#include "editor/CaseGeometry.h"
#include "look/PopupLook.h"
#include "look/UiHelpers.h"

#include <cmath>

namespace options = velunk::options;
namespace optionLook = velunk::optionLook;
namespace popupLook = velunk::popupLook;
namespace optionText = velunk::optionText;

namespace
{

//==============================================================================
// The RANDOM options. The knob-variation and stacking sliders, which the
// generator reads as well, have a section of their own below the toggles.
class RandomOptions : public juce::Component
{
public:
    explicit RandomOptions (juce::AudioProcessorValueTreeState& p) : parameters (p)
    {
        // Sliders change only the painted value texts, so a repaint is enough for them.
        const auto repaintAll = [this] { repaint(); };
        bindings.bindRange (patchDensity, options::randPatchMin, options::randPatchMax, 0.05, repaintAll);
        bindings.bindRange (caseFullness, options::randCaseMin, options::randCaseMax, 0.3, repaintAll);
        bindings.bind ({ { knobVariation, options::randKnobVar, 0.0 }, { stacking, options::randStack, 0.0 } },
                       repaintAll);
        // Toggles run updateAndRepaint because the case-vary toggle enables or disables the
        // case-fullness slider.
        bindings.bind ({ { caseSize, options::randCaseSize, "Roll the case size too" },
                         { caseVary, options::randCaseVary, "Vary how full the case gets" },
                         { finish, options::randTheme, "Roll a panel finish too" },
                         { cableColours, options::randCableWay, "Roll cable colours too" },
                         { midi, options::randomMidi, "Include MIDI input" },
                         { reverb, options::randReverb, "Include reverb" },
                         { delay, options::randDelay, "Include delay" } },
                       [this] { updateAndRepaint(); });
        // Sets the fullness slider's enabled state from the stored flag before the pop-up is first
        // shown.
        updateAndRepaint();
        bindings.bindReset (resetButton, [this] { updateAndRepaint(); });
        // Sizing comes last so that resized places every control the binds above have already
        // added.
        setSize (388, 470);
    }

    ~RandomOptions() override = default;

    void paint (juce::Graphics& g) override
    {
        const int w = getWidth();
        // Read from the toggle, which holds the bound flag, so the caption dims as soon as the
        // toggle is cleared.
        const bool vary = caseVary.getToggleState();

        optionLook::paintFrame (g, "RANDOM");
        optionLook::paintCaption (g, "How densely it patches", { 16, 40, 220, 16 });
        // Value texts are right-aligned in a box ending 16 from the right edge, matching the
        // layout's right margin.
        optionLook::paintValue (g, optionText::percentRange (patchDensity.getMinValue(), patchDensity.getMaxValue()),
                                { w - 116, 40, 100, 16 });
        optionLook::paintCaption (g, "How full the case gets", { 16, 142, 220, 16 },
                                  vary ? popupLook::text : popupLook::dimText);
        // The fullness box is 120 wide, wider than the others, to fit "always full".
        optionLook::paintValue (g,
                                vary ? optionText::percentRange (caseFullness.getMinValue(), caseFullness.getMaxValue())
                                     : juce::String ("always full"),
                                { w - 136, 142, 120, 16 });
        optionLook::paintCaption (g, "How far the knobs move", { 16, knobVariationCaptionY, 220, 16 });
        optionLook::paintValue (g, optionText::percent (knobVariation.getValue()),
                                { w - 116, knobVariationCaptionY, 100, 16 });
        optionLook::paintCaption (g, "How much cables stack", { 16, stackingCaptionY, 220, 16 });
        optionLook::paintValue (g, optionText::percent (stacking.getValue()), { w - 116, stackingCaptionY, 100, 16 });
        // The hint shares the reset button's row: in a 388-wide pop-up it ends at x 236 and the
        // button begins at 238.
        optionLook::paintHint (g, "Left-click RANDOM to roll one.", { 16, getHeight() - 30, 220, 16 });
    }

    void resized() override
    {
        // Each range slider sits 22 below its caption: density at 40 and 62, fullness at 142 and
        // 164.
        optionLook::layOut (*this, { { &patchDensity, 62, 22 },
                                     { &caseSize, 96, 21 },
                                     { &caseVary, 120, 21 },
                                     { &caseFullness, 164, 22 },
                                     { &finish, 206, 21 },
                                     { &cableColours, 230, 21 },
                                     { &midi, 254, 21 },
                                     { &reverb, 278, 21 },
                                     { &delay, 302, 21 },
                                     { &knobVariation, knobVariationCaptionY + 18, 22 },
                                     { &stacking, stackingCaptionY + 18, 22 } });
        resetButton.setBounds (optionLook::resetButtonArea (*this));
    }

private:
    // The case-fullness slider is disabled while the case is always full.
    void updateAndRepaint()
    {
        // Reads the flag from the state rather than the toggle. After a change the toggle's write
        // has already run, and after reset the key is gone, so this shows the default.
        caseFullness.setEnabled (velunk::readFlag (parameters.state, options::randCaseVary));
        repaint();
    }

    // Both the caption and its slider, 18 below, use these heights.
    static constexpr int knobVariationCaptionY = 334;
    static constexpr int stackingCaptionY = 384;

    juce::AudioProcessorValueTreeState& parameters;
    velunk::OptionSlider patchDensity, caseFullness, knobVariation, stacking;
    juce::ToggleButton caseSize, caseVary, finish, cableColours, midi, reverb, delay;
    juce::TextButton resetButton { "RESET TO DEFAULTS" };
    // Declared after parameters and all the controls, so its references bind to members that are
    // already built, and it is destroyed before them.
    velunk::OptionBindings bindings { *this, parameters };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomOptions)
};

} // namespace

//==============================================================================
namespace velunk
{

std::unique_ptr<juce::Component> createRandomOptions (juce::AudioProcessorValueTreeState& parameters)
{
    // Other files can get a RandomOptions only through this function, since its class is in an
    // anonymous namespace.
    return std::make_unique<RandomOptions> (parameters);
}

//==============================================================================
RepatchOptions::RepatchOptions (juce::AudioProcessorValueTreeState& p) : parameters (p)
{
    // Toggles go through updateAndRepaint because the two roll toggles and reorder enable or
    // disable other controls.
    bindings.bind ({ { everyModule, options::rpAllModules, "Use every module" },
                     { everyOscillator, options::rpAllOsc, "Use every oscillator" },
                     { reverb, options::rpReverb, "Include reverb" },
                     { delay, options::rpDelay, "Include delay" },
                     { midi, options::rpMidi, "Include MIDI input" },
                     { reorder, options::rpReorder, "Reorder module positions" },
                     { flowOrder, options::rpFlowOrder, "...in signal-flow order" },
                     { rollDensity, options::rpDensityRandom, "Roll the density each time" },
                     { rollMelodic, options::rpMelodicRandom, "Roll the melodic amount" },
                     { animatorSelection, options::rpUseAnimLocks, "Use animator knob selection" } },
                   [this] { updateAndRepaint(); });
    animatorSelection.setTooltip ("Follow All knobs, No knobs or Custom from ANIMATE, even while animation is stopped. "
                                  "Locked knobs also skip routing adjustments. Off ignores animator locks.");

    // These sliders start at 0, so a density or stacking of 0% can be set; the tooltip says zero
    // stacking adds no control-input layers.
    bindings.bind ({ { density, options::rpDensity, 0.0 },
                     { melodic, options::rpMelodic, 0.0 },
                     { knobVariation, options::rpKnobVar, 0.0 },
                     { stacking, options::rpStack, 0.0 } },
                   [this] { repaint(); });
    density.setName ("Cable density");
    density.setTooltip ("Sparse to dense cabling. Use every module sets coverage; this controls extra routes and "
                        "modulation.");
    stacking.setTooltip ("Share modulation across destinations and combine distinct signals at one input. Zero adds "
                         "no control-input layers.");

    // Applies the enabled states from the stored flags before the pop-up is first shown.
    updateAndRepaint();
    bindings.bindReset (resetButton, [this] { updateAndRepaint(); });
    setSize (392, 584);
}

RepatchOptions::~RepatchOptions() = default;

void RepatchOptions::updateAndRepaint()
{
    const auto& state = parameters.state;
    // With a roll toggle on, its slider is disabled and paint shows "rolled" in place of the
    // percentage.
    density.setEnabled (! readFlag (state, options::rpDensityRandom));
    melodic.setEnabled (! readFlag (state, options::rpMelodicRandom));
    flowOrder.setEnabled (readFlag (state, options::rpReorder));
    // flowOrder depends on reorder; its text colour is switched along with its enabled state.
    flowOrder.setColour (juce::ToggleButton::textColourId,
                         flowOrder.isEnabled() ? popupLook::text : popupLook::dimText);
    repaint();
}

void RepatchOptions::paint (juce::Graphics& g)
{
    const int w = getWidth();

    optionLook::paintFrame (g, "REPATCH");
    optionLook::paintCaption (g, "Cable density", { 16, 36, 240, 16 });
    optionLook::paintCaption (g, "How melodic the result is", { 16, 108, 240, 16 });
    optionLook::paintCaption (g, "How far the knobs move", { 16, 180, 240, 16 });
    optionLook::paintCaption (g, "Shared and layered modulation", { 16, 232, 260, 16 });

    // Uses the toggle's state, not the stored flag, to choose between the two texts.
    const auto valueOrRolled = [] (const juce::ToggleButton& roll, const juce::Slider& slider)
    { return roll.getToggleState() ? juce::String ("rolled") : optionText::percent (slider.getValue()); };
    optionLook::paintValue (g, valueOrRolled (rollDensity, density), { w - 116, 36, 100, 16 });
    optionLook::paintValue (g, valueOrRolled (rollMelodic, melodic), { w - 116, 108, 100, 16 });
    optionLook::paintValue (g, optionText::percent (knobVariation.getValue()), { w - 116, 180, 100, 16 });
    optionLook::paintValue (g, optionText::percent (stacking.getValue()), { w - 116, 232, 100, 16 });

    // The hints and the last-repatch line sit at fixed heights between the last toggle row and the
    // reset button.
    optionLook::paintHint (g, "Left-click REPATCH to rewire the rack you have.", { 16, 488, 360, 16 });
    optionLook::paintHint (g, "Use every module keeps coverage at any density.", { 16, 506, 360, 16 });

    // Read at every paint: a re-patch while the pop-up is open shows at once.
    const auto last = optionText::lastRepatch (parameters.state);
    if (last.isNotEmpty())
    {
        g.setColour (popupLook::text);
        g.setFont (velunk::uiFont (10.0f));
        g.drawText (last, 16, 526, 360, 16, juce::Justification::centredLeft, true);
    }
}

void RepatchOptions::resized()
{
    // flowOrder starts at x 34, indented under reorder, and runs to the same right margin as the
    // rest.
    optionLook::layOut (*this, { { &density, 56, 20 },
                                 { &rollDensity, 78, 20 },
                                 { &melodic, 128, 20 },
                                 { &rollMelodic, 150, 20 },
                                 { &knobVariation, 200, 20 },
                                 { &stacking, 252, 20 },
                                 { &everyModule, 292, 21 },
                                 { &everyOscillator, 316, 21 },
                                 { &reverb, 340, 21 },
                                 { &delay, 364, 21 },
                                 { &midi, 388, 21 },
                                 { &reorder, 412, 21 },
                                 { &flowOrder, 436, 21, 34 },
                                 { &animatorSelection, 464, 21 } });
    resetButton.setBounds (optionLook::resetButtonArea (*this));
}

//==============================================================================
ReknobOptions::ReknobOptions (juce::AudioProcessorValueTreeState& p) : parameters (p)
{
    // The amount slider's lowest setting is 5%.
    bindings.bind ({ { amount, options::rkAmount, 0.05 } }, [this] { repaint(); });
    bindings.bind ({ { melodic, options::rkMelodic, "Keep oscillators and sequencers musical" },
                     { animatorSelection, options::rkUseAnimLocks, "Use animator knob selection" } },
                   nullptr);
    animatorSelection.setTooltip ("Follow All knobs, No knobs or Custom from ANIMATE, even while animation is "
                                  "stopped. Off ignores animator locks.");
    // Reset repaints so that the amount text follows the default.
    bindings.bindReset (resetButton, [this] { repaint(); });
    setSize (392, 224);
}

ReknobOptions::~ReknobOptions() = default;

void ReknobOptions::paint (juce::Graphics& g)
{
    const int w = getWidth();
    optionLook::paintFrame (g, "REKNOB");
    optionLook::paintCaption (g, "How far the knobs move", { 16, 36, 240, 16 });
    optionLook::paintCaption (g, "Uses All, None or Custom from ANIMATE.", { 16, 148, 360, 16 },
                              popupLook::secondaryText);
    optionLook::paintValue (g, optionText::percent (amount.getValue()), { w - 116, 36, 100, 16 });
}

void ReknobOptions::resized()
{
    optionLook::layOut (*this, { { &amount, 56, 20 }, { &melodic, 88, 21 }, { &animatorSelection, 116, 21 } });
    resetButton.setBounds (optionLook::resetButtonArea (*this));
}

} // namespace velunk

//==============================================================================
namespace
{
// Holds a pop-up too big for the room it has and scrolls it; owns it.
// Its sliders span its width, so a wheel turned to scroll would move
// whichever lay under the pointer: here the wheel scrolls the frame, and a
// slider moves only when dragged, clicked or keyed.
class ScrollingPopup : public juce::Viewport
{
public:
    ScrollingPopup (std::unique_ptr<juce::Component> popup, int width, int height)
    {
        // Wheel handling is turned off while the pop-up is still held here; then the viewport
        // takes ownership and deletes it along with itself.
        leaveTheWheelToTheFrame (*popup);
        setScrollBarThickness (scrollBarThickness);
        setViewedComponent (popup.release(), true);
        setSize (width, height);
    }

    static constexpr int scrollBarThickness = 10;

private:
    // Walks every descendant, not just the direct children, so nested sliders are covered too.
    static void leaveTheWheelToTheFrame (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                slider->setScrollWheelEnabled (false);
            leaveTheWheelToTheFrame (*child);
        }
    }
};

// Room kept free between a call-out and the edge of what the editor shows.
constexpr int callOutMargin = 4;

// The framework's call-out: its frame on each side (the look's border, 20,
// which is more than the arrow) and its arrow's length.
constexpr int callOutFrame = 20;
// arrowIndent below is the frame less the arrow: 20 - 16 = 4.
constexpr int callOutArrow = 16;
} // namespace

void VelunkEditor::launchCallOut (std::unique_ptr<juce::Component> component, juce::Component& button)
{
    // On a case drawn smaller than the framework draws (a first start on a
    // laptop draws it at 0.4) the pop-up's text would be too small to read:
    // there the box lies on the editor itself, at the framework's size, as
    // the menus open. Only where the editor is too narrow for the pop-up's
    // widest control is it drawn smaller, as far as that needs and never
    // smaller than the case. Only the case surface wears the editor's look,
    // so the pop-up is given it.
    const bool onEditor = zoom < 1.0;
    // The parent is the editor itself when zoomed out, otherwise content, the case surface.
    auto& parent = onEditor ? static_cast<juce::Component&> (*this) : static_cast<juce::Component&> (content);
    // The room is the parent's area less a 4-pixel margin on every side.
    const auto roomInParent = (onEditor ? getLocalBounds() : visibleCaseArea()).reduced (callOutMargin);

    double scale = 1.0;
    if (onEditor)
    {
        // Starts at 1 so that an empty or all-hidden pop-up never divides by zero below.
        int widestControl = 1;
        for (auto* control : component->getChildren())
            if (control->isVisible())
                widestControl = juce::jmax (widestControl, control->getWidth());
        // The width the pop-up itself can have: the room less the box's frame on both sides and a
        // scroll bar.
        const int shownForIt = roomInParent.getWidth() - 2 * callOutFrame - ScrollingPopup::scrollBarThickness;
        scale = velunk::zoomRule::readableScale (zoom, (double) shownForIt / widestControl);
    }

    // The button and the room in the box's own units, the parent's divided
    // by the scale the box is drawn at.
    const auto target = parent.getLocalArea (&button, button.getLocalBounds())
                            .toFloat()
                            .transformedBy (juce::AffineTransform::scale ((float) (1.0 / scale)))
                            .getSmallestIntegerContainer();
    // Left and top round up and right and bottom round down, so the room never grows past the
    // parent's; the 1e-9 keeps exact quotients from moving a step. At scale 0.8, 10 becomes 12.5:
    // 13 as a left edge and 12 as a right edge.
    const auto inUnits = [scale] (int v, bool up)
    { return (int) (up ? std::ceil (v / scale - 1.0e-9) : std::floor (v / scale + 1.0e-9)); };
    const auto room = juce::Rectangle<int>::leftTopRightBottom (inUnits (roomInParent.getX(), true),
                                                                inUnits (roomInParent.getY(), true),
                                                                inUnits (roomInParent.getRight(), false),
                                                                inUnits (roomInParent.getBottom(), false));

    // The box hangs below (or stands above) its button, overlapping it by its
    // arrow's indent, with its frame around the pop-up; what is left, less a
    // hair so that the framework finds the box's place strictly inside the
    // room, is the most the pop-up may show.
    const int frame = callOutFrame, arrowIndent = callOutFrame - callOutArrow;
    // Example: a room from y 4 to 600 and a button from 180 to 200 give 400 below and 176 above.
    // The larger, plus the arrow indent of 4, less two frames of 20 and 2, leaves 362.
    const int tallest = juce::jmax (room.getBottom() - target.getBottom(), target.getY() - room.getY()) + arrowIndent
                      - 2 * frame - 2;
    const int widest = room.getWidth() - 2 * frame;

    const int w = component->getWidth(), h = component->getHeight();
    // A vertical bar takes width and a horizontal one takes height, so each shown size grows by
    // the bar's thickness when the other dimension scrolls.
    if (h > tallest || w > widest)
    {
        const int bar = ScrollingPopup::scrollBarThickness;
        // Example: a 388 by 470 pop-up with tallest 362 and widest 500 is shown 398 wide and 362
        // tall. jmax keeps the upper limit from falling below 40.
        const int shownW = juce::jlimit (40, juce::jmax (40, widest), w + (h > tallest ? bar : 0));
        const int shownH = juce::jlimit (40, juce::jmax (40, tallest), h + (w > widest ? bar : 0));
        component = std::make_unique<ScrollingPopup> (std::move (component), shownW, shownH);
    }
    // A box on content sits inside the case surface, which wears the editor's look; on the editor
    // the look has to be set.
    if (onEditor)
        component->setLookAndFeel (&lookAndFeel);

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (component), target, &parent);
    // The frame constant above must equal the box's border, or the room sums are off.
    jassert (box.getBorderSize() == callOutFrame);
    // The transform comes before updatePosition, which then places the box from target and room,
    // both already in the box's units.
    if (scale != 1.0)
        box.setTransform (juce::AffineTransform::scale ((float) scale));
    box.updatePosition (target, room);
    callOut = &box;

    // When the box closes, focus returns to the editor, unless the editor has been deleted by
    // then, which the safe pointer reports as null.
    juce::ModalComponentManager::getInstance()->attachCallback (
        &box, juce::ModalCallbackFunction::create (
                  [safe = juce::Component::SafePointer<VelunkEditor> (this)] (int)
                  {
                      if (auto* editor = safe.getComponent())
                          editor->takeFocusBack();
                  }));
}

void VelunkEditor::showRandomOptions()
{
    // Each pop-up is built fresh at every opening, so it reads the state as it is now.
    launchCallOut (velunk::createRandomOptions (processor.parameters), randomButton);
}

void VelunkEditor::showRepatchOptions()
{
    launchCallOut (std::make_unique<velunk::RepatchOptions> (processor.parameters), repatchButton);
}

void VelunkEditor::showReknobOptions()
{
    launchCallOut (std::make_unique<velunk::ReknobOptions> (processor.parameters), reknobButton);
}

// Every change reaches a running animation at once. The callbacks hold the
// editor through a safe pointer and do nothing once it is gone.
void VelunkEditor::showAnimateOptions()
{
    juce::Component::SafePointer<VelunkEditor> editor (this);
    auto rebuild = [editor]
    {
        if (editor == nullptr)
            return;
        // Rebuilding the animation also refreshes the badges and repaints the case, so both show
        // the new set.
        editor->processor.rebuildAnimation();
        editor->refreshAnimationBadges();
        editor->content.repaint();
    };
    auto speed = [editor]
    {
        // A speed change needs only the processor; the badges and case are left as they are.
        if (editor != nullptr)
            editor->processor.applyAnimSpeed();
    };
    auto selection = [editor]
    {
        if (editor == nullptr)
            return;
        // The processor is synced first, so the badges refreshed next reflect the new selection.
        editor->processor.syncAnimationSelection();
        editor->refreshAnimationBadges();
        editor->content.repaint();
    };
    launchCallOut (std::make_unique<AnimateOptions> (processor.parameters, processor.knobSets, rebuild, speed,
                                                     selection),
                   animateButton);
}
