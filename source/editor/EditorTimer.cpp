#include "editor/PluginEditor.h"

#include "panels/PanelRegistry.h"

// The 30 Hz display timer: the history buttons, and every shown panel's live
// values carried from its module by the panel's own feed. The remaining
// duties (quick-save text, title, cable recovery, chips, animated finish,
// flow) follow with the pieces they serve.

void VelunkEditor::timerCallback()
{
    updateHistoryButtons();
    pushLiveValues();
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
