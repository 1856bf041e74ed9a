/*
 * Builds a toggling text button and attaches it to its parameter only when the state holds that
 * ID.
 */
#include "panels/SwitchButton.h"

namespace velunk
{

SwitchButton::SwitchButton (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, const juce::String& text)
    : juce::TextButton (text), paramId (id)
{
    setClickingTogglesState (true);
    if (apvts.getParameter (paramId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, paramId, *this);
}

SwitchButton::~SwitchButton() = default;

} // namespace velunk
