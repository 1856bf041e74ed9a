/*
 * Builds the ANIMATE options panel and its row of knob choices. AnimationKnobSelection shows three
 * radio toggles, starting from the stored knob mode. Picking all or none rebuilds the knob opt-out
 * set from every float parameter and stores it. Each pick writes the mode and then calls the
 * change callback. AnimateOptions binds its sliders and toggles to options through OptionBindings,
 * and each group gets its own follow-up: speed calls the speed callback, amount, variance and the
 * roll toggles call the rebuild callback, and the roll toggles also disable their slider. Paint
 * draws captions and current values on the rows that resized lays the controls under.
 */
#include "editor/AnimateOptions.h"

#include "frame/KnobSets.h"
#include "look/Palette.h"

namespace options = velunk::options;
namespace optionLook = velunk::optionLook;
namespace optionText = velunk::optionText;

namespace velunk
{

AnimationKnobSelection::AnimationKnobSelection (juce::AudioProcessorValueTreeState& p, KnobSets& sets,
                                                std::function<void()> change)
    : parameters (p),
      knobSets (sets),
      onChange (std::move (change))
{
    // Read once, only to choose which toggle starts on; nothing here follows later changes to the
    // stored mode.
    const auto mode = readText (parameters.state, options::animKnobMode);
    const struct
    {
        juce::ToggleButton& toggle;
        const char* mode;
    } choices[] = {
        { allKnobs, options::animKnobModes::all },
        { noKnobs, options::animKnobModes::none },
        { customKnobs, options::animKnobModes::custom },
    };
    for (const auto& choice : choices)
    {
        auto& toggle = choice.toggle;
        // All three share one radio group id among these siblings, so turning one on turns the
        // others off.
        toggle.setRadioGroupId (7311);
        toggle.setClickingTogglesState (true);
        toggle.setColour (juce::ToggleButton::textColourId, popupLook::text);
        toggle.setColour (juce::ToggleButton::tickColourId, colours::accent);
        // The mode pointer is copied into the lambda because the choices array is local and is
        // gone once the constructor returns; the toggle reference names a member button that lives
        // as long as this component.
        toggle.onClick = [this, &toggle, m = choice.mode]
        {
            // The toggle switched off by the radio group clicks too.
            if (toggle.getToggleState())
                select (m);
        };
        addAndMakeVisible (toggle);
    }

    // Anything but all or none shows as custom.
    auto& shown = mode == options::animKnobModes::all  ? allKnobs
                : mode == options::animKnobModes::none ? noKnobs
                                                       : customKnobs;
    // Without a notification onClick never fires, so opening the panel writes nothing to the state
    // and calls no callback.
    shown.setToggleState (true, juce::dontSendNotification);
}

AnimationKnobSelection::~AnimationKnobSelection() = default;

void AnimationKnobSelection::resized()
{
    // All and none share the first 21-pixel row; custom takes the full width on the row at 24, so
    // the three fill 45 of the 46 pixels the panel lays out for them.
    allKnobs.setBounds (0, 0, 110, 21);
    noKnobs.setBounds (116, 0, 110, 21);
    customKnobs.setBounds (0, 24, getWidth(), 21);
}

void AnimationKnobSelection::select (const char* mode)
{
    auto& state = parameters.state;
    const juce::String chosen (mode);

    // Custom leaves the opt-out set exactly as the user left it, and only the mode is stored.
    if (chosen != options::animKnobModes::custom)
    {
        juce::StringArray floatKnobs;
        // Only AudioParameterFloat parameters count as knobs, so choice and bool parameters are
        // never put in the set.
        for (auto* parameter : parameters.processor.getParameters())
            if (auto* knob = dynamic_cast<juce::AudioParameterFloat*> (parameter))
                floatKnobs.add (knob->paramID);
        auto& optOut = knobSets.optOut;
        optOut.setAll (chosen == options::animKnobModes::all, floatKnobs);
        // The set is stored under knobHeld as soon as it changes, so the saved state and the
        // in-memory set agree.
        state.setProperty (stateKeys::knobHeld, optOut.toStorage(), nullptr);
    }
    // The mode is written after knobHeld, and onChange runs last, once both values are in the
    // state.
    state.setProperty (options::animKnobMode.key, chosen, nullptr);
    if (onChange)
        onChange();
}

} // namespace velunk

//==============================================================================
AnimateOptions::AnimateOptions (juce::AudioProcessorValueTreeState& p, velunk::KnobSets& sets,
                                std::function<void()> rebuildCallback, std::function<void()> speedCallback,
                                std::function<void()> selectionCallback)
    : parameters (p),
      onRebuild (std::move (rebuildCallback)),
      onSpeed (std::move (speedCallback)),
      selection (p, sets, std::move (selectionCallback))
{
    addAndMakeVisible (selection);
    // Speed only calls its callback and repaints for the value text; it does not rebuild.
    bindings.bind ({ { speed, options::animSpeed, 0.0 } },
                   [this]
                   {
                       if (onSpeed)
                           onSpeed();
                       repaint();
                   });
    // Amount and variance rebuild, then repaint so paint shows the new percentages.
    bindings.bind ({ { amount, options::animAmount, 0.0 }, { variance, options::animVariance, 0.0 } },
                   [this]
                   {
                       rebuild();
                       repaint();
                   });
    // The roll toggles also re-run updateEnabled, so a slider whose value is rolled for each patch
    // is disabled.
    bindings.bind ({ { amountRandom, options::animAmountRandom, "...or roll it each patch" },
                     { varianceRandom, options::animVarianceRandom, "...or roll it each patch" } },
                   [this] { updateRebuildAndRepaint(); });
    // Melodic only rebuilds, because nothing painted depends on it.
    bindings.bind ({ { melodic, options::animMelodic, "Keep the movement musical" } }, [this] { rebuild(); });

    // The knob choice is not among the options reset: it stays as it was.
    bindings.bindReset (resetButton, [this] { updateRebuildAndRepaint(); });
    // Brings each slider's enabled state into line with its roll toggle as it stands once bound.
    updateEnabled();
    setSize (392, 408);
}

AnimateOptions::~AnimateOptions() = default;

void AnimateOptions::rebuild()
{
    if (onRebuild)
        onRebuild();
}

void AnimateOptions::updateEnabled()
{
    amount.setEnabled (! amountRandom.getToggleState());
    variance.setEnabled (! varianceRandom.getToggleState());
}

void AnimateOptions::updateRebuildAndRepaint()
{
    updateEnabled();
    rebuild();
    repaint();
}

void AnimateOptions::paint (juce::Graphics& g)
{
    const int w = getWidth();
    optionLook::paintFrame (g, "ANIMATE");
    optionLook::paintCaption (g, "Which knobs move", { 16, 36, 240, 16 });
    optionLook::paintCaption (g, "How fast it all moves", { 16, 112, 240, 16 });
    optionLook::paintCaption (g, "How far the knobs travel", { 16, 164, 240, 16 });
    optionLook::paintCaption (g, "How much modules differ", { 16, 238, 240, 16 });
    // Each value box starts 116 pixels in from the right edge and is 100 wide: at the width of 392
    // it spans x 276 to 376, on the same row as its caption.
    optionLook::paintValue (g, optionText::speed (speed.getValue()), { w - 116, 112, 100, 16 });
    optionLook::paintValue (g, optionText::percent (amount.getValue()), { w - 116, 164, 100, 16 });
    optionLook::paintValue (g, optionText::percent (variance.getValue()), { w - 116, 238, 100, 16 });
    optionLook::paintHint (g, "Click ANIMATE to start and stop it.", { 16, getHeight() - 30, 300, 16 });
}

void AnimateOptions::resized()
{
    // Each entry gives a control, its top and its height; each control sits under the caption
    // painted for it, for example the speed slider at 132 under the caption at 112.
    optionLook::layOut (*this, { { &selection, 56, 46 },
                                 { &speed, 132, 20 },
                                 { &amount, 184, 20 },
                                 { &amountRandom, 206, 20 },
                                 { &variance, 258, 20 },
                                 { &varianceRandom, 280, 20 },
                                 { &melodic, 312, 21 } });
    resetButton.setBounds (optionLook::resetButtonArea (*this));
}
