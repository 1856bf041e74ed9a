#include "editor/PluginEditor.h"

#include "editor/CaseGeometry.h"

// Module drags: a drawer tile or a panel's header reports press, drag and
// release; the overlay shows a ghost and the slot that would take the module,
// and the release asks the processor to place the module or to take it out
// of the case. The case itself changes only through the processor, whose
// case-changed callback lays it out again.

namespace geometry = velunk::caseGeometry;

int VelunkEditor::slotFromPoint (juce::Point<float> p) const
{
    return geometry::slotAt (p, geometry::gridLeft (shelfOpen), contentH, processor.getCaseSize());
}

// Slots the dragged module takes: a kind's tile stands for its first entry.
int VelunkEditor::moduleDragWidth (const juce::String& id) const
{
    if (id.startsWith (velunk::shelfKindPrefix))
    {
        const auto kind = id.fromFirstOccurrenceOf (":", false, false);
        for (const auto& entry : pool)
            if (entry.kindCode == kind)
                return entry.width;
    }
    else if (const auto found = poolIndex.find (id); found != poolIndex.end())
    {
        return pool[(size_t) found->second].width;
    }
    return 1;
}

// A module in the case moves to the slot or leaves the case; a kind's tile
// places its first instance not yet placed.
void VelunkEditor::dropModule (const juce::String& id, int slot, bool overRemove)
{
    if (! id.startsWith (velunk::shelfKindPrefix))
    {
        if (overRemove)
            processor.removeFromCase (id);
        else if (slot >= 0)
            processor.placeModuleAt (id, slot);
    }
    else if (slot >= 0)
    {
        const auto kind = id.fromFirstOccurrenceOf (":", false, false);
        const auto placed = processor.getPlacedModules();
        for (const auto& entry : pool)
        {
            if (entry.kindCode == kind && ! placed.contains (entry.key))
            {
                const auto key = entry.key;
                processor.placeModuleAt (key, slot);
                break;
            }
        }
    }
}

void VelunkEditor::moduleDragEvent (const juce::String& dragId, const juce::String& dragTitle, velunk::DragPhase phase,
                                    juce::Point<int> screenPos)
{
    // A drop lays the case out again, which deletes the drawer tile that
    // called here, and with it the texts the references point into: work
    // on copies, and touch nothing of the caller's after the drop.
    const juce::String id = dragId;
    const juce::String title = dragTitle;

    const auto p = content.getLocalPoint (nullptr, screenPos.toFloat());

    if (phase == velunk::DragPhase::press)
        moduleDragId = id;
    if (id != moduleDragId)
        return;

    const bool isKind = id.startsWith (velunk::shelfKindPrefix);
    const int width = moduleDragWidth (id);
    const int slot = slotFromPoint (p);
    const int left = geometry::gridLeft (shelfOpen);

    // Only a module in the case can leave it: over the drawer band or off the case.
    const bool overRemove = ! isKind
                         && (p.x < (float) left || p.y < 0.0f || p.y >= (float) contentH || p.x > (float) designW);
    const auto target = slot < 0 ? juce::Rectangle<float>() : geometry::dropTarget (slot, width, left);

    // The marks go before a drop: one that places nothing still leaves them
    // clean. Only what they covered and cover now is painted again.
    const bool release = phase == velunk::DragPhase::release;
    std::optional<velunk::OverlayTexts::ModuleDrag> dragged;
    if (! release)
        dragged = velunk::OverlayTexts::ModuleDrag { title, p, width, overRemove, target };
    const auto repaint = overlay.texts.place (overlayTextsRoom(), dragged);
    if (release)
    {
        moduleDragId.clear();
        dropModule (id, slot, overRemove);
    }

    for (const auto& area : repaint)
        overlay.repaint (area);
}
