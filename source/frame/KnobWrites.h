#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunk
{
// Sets a parameter from a normalised value, as setValueNotifyingHost does, but
// tells the listeners (the plug-in wrappers, and through them the host; the
// editor's attachments) the value the parameter then holds. A whole-number,
// choice or stepped parameter keeps the nearest legal value, and a host told
// the value asked for would show, and record in automation, another one.
inline void setNotifyingHost (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
}
} // namespace velunk
