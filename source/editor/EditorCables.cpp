#include "editor/PluginEditor.h"

// The cable host, cable drags and the list of drawn cables. Until cable
// dragging is built, gestures on jacks change nothing and no cable is drawn.

void velunk::collectJacks (juce::Component& root, std::vector<Jack*>& out)
{
    for (auto* child : root.getChildren())
    {
        if (auto* jack = dynamic_cast<Jack*> (child))
            out.push_back (jack);
        collectJacks (*child, out);
    }
}

void VelunkEditor::installOverlayCallbacks() {}

void VelunkEditor::jackDragStart (velunk::Jack*) {}

void VelunkEditor::jackDragMove (juce::Point<int>) {}

void VelunkEditor::jackDragEnd (juce::Point<int>) {}

void VelunkEditor::jackRightClicked (velunk::Jack*) {}

void VelunkEditor::beginCableDrag (velunk::Jack*, velunk::Jack*, std::optional<velunk::Cable>) {}

void VelunkEditor::finishCableDrag (juce::Point<int>) {}

void VelunkEditor::updateCableDragTargets()
{
    overlay.targets.clear();
    overlay.suggestions.clear();
}

bool VelunkEditor::kindsCompatible (velunk::Port::Kind a, velunk::Port::Kind b)
{
    return velunk::portKindsCompatible (a, b);
}

velunk::Jack* VelunkEditor::findJack (int module, int port, velunk::Jack::Dir dir) const
{
    for (auto* jack : jacks)
        if (jack->module == module && jack->port == port && jack->dir == dir)
            return jack;
    return nullptr;
}

velunk::Jack* VelunkEditor::jackAtScreen (juce::Point<int>, velunk::Jack::Dir) const
{
    return nullptr;
}

void VelunkEditor::deleteCable (const velunk::Cable&) {}

void VelunkEditor::refreshCables()
{
    overlay.drawn.clear();
    overlay.repaint();
}
