#include "editor/PluginEditor.h"

#include "panels/PanelRegistry.h"

// The 30 Hz display timer: the history buttons, every shown panel's live
// values carried from its module by the panel's own feed, and the slot the
// Flight Computer column lights. The remaining
// duties (quick-save text, title, cable recovery, chips, animated finish,
// flow) follow with the pieces they serve.

void VelunkEditor::timerCallback()
{
    updateHistoryButtons();
    pushLiveValues();
    followCurrentSlot();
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
