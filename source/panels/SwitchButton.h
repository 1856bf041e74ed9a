#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace velunk
{

// A push button that holds a switch parameter (RUN, QUANT, REV, REC): each
// click toggles it, and it follows the parameter from wherever it changes.
// A button whose ID names no parameter toggles only itself.
class SwitchButton : public juce::TextButton
{
public:
    SwitchButton (juce::AudioProcessorValueTreeState& apvts, const juce::String& paramId, const juce::String& text);
    ~SwitchButton() override;

    const juce::String paramId;
    // Declared after the button's own state, so it goes first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchButton)
};

} // namespace velunk
