#include "editor/PluginEditor.h"

// The 30 Hz display timer. Until the live displays are carried here it keeps
// only the history buttons current.

void VelunkEditor::timerCallback()
{
    updateHistoryButtons();
}
