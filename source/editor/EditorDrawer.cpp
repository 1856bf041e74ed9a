#include "editor/PluginEditor.h"

// Module drags from the drawer tiles and the panel headers: not built yet, a
// drag moves nothing.

void VelunkEditor::moduleDragEvent (const juce::String&, const juce::String&, int, juce::Point<int>) {}

int VelunkEditor::slotFromPoint (juce::Point<float>) const
{
    return -1;
}
