#include "editor/PluginEditor.h"

// The processor makes its editor here, beside the editor, so that the
// processor never includes the editor that includes it.
juce::AudioProcessorEditor* VelunkProcessor::createEditor()
{
    return new VelunkEditor (*this);
}
