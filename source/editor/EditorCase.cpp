#include "editor/PluginEditor.h"

#include "look/Palette.h"
#include "frame/ModuleKinds.h"
#include "panels/PanelRegistry.h"
#include "presets/ModulePresets.h"

#include <algorithm>
#include <vector>

// The case surface, the module pool, the panels and the case layout.

void VelunkEditor::Content::paint (juce::Graphics& g)
{
    g.fillAll (velunk::colours::cabinet);
}

void VelunkEditor::buildPool()
{
    // The kinds the drawer offers, in drawer order; the first Flight Computer
    // has the column of its own and the others are never shown.
    std::vector<const velunk::ModuleKind*> shown;
    for (const auto& kind : velunk::kinds::table)
        if (kind.drawerPosition >= 0)
            shown.push_back (&kind);
    std::sort (shown.begin(), shown.end(),
               [] (const auto* a, const auto* b) { return a->drawerPosition < b->drawerPosition; });

    pool.clear();
    poolIndex.clear();
    for (const auto* kind : shown)
    {
        for (int n = 0; n < kind->instances; ++n)
        {
            PoolEntry entry;
            entry.key = velunk::kinds::moduleKey (*kind, n);
            entry.kindCode = kind->code;
            entry.title = kind->title;
            entry.subtitle = kind->subtitle;
            entry.instance = n;
            entry.width = kind->width;
            entry.graphIndex = processor.indexForKey (entry.key);
            poolIndex[entry.key] = (int) pool.size();
            pool.push_back (std::move (entry));
        }
    }
}

velunk::PanelBase* VelunkEditor::ensurePanel (PoolEntry& entry)
{
    if (entry.panel != nullptr)
        return entry.panel.get();

    const auto tag = juce::String::charToString ((juce::juce_wchar) ('A' + entry.instance));
    velunk::PanelArgs args { processor.parameters, *this, entry.kindCode, entry.graphIndex, entry.key, tag,
                             *processor.graph.modules[(size_t) entry.graphIndex] };
    entry.panel = velunk::createPanel (args);
    if (entry.panel == nullptr)
        return nullptr;

    auto* panel = entry.panel.get();
    const auto key = entry.key, kindCode = entry.kindCode, title = entry.title;

    panel->onDrag = [this, key, title] (velunk::PanelBase*, int phase, juce::Point<int> screenPos)
    {
        moduleDragEvent (key, title, phase, screenPos);
    };

    if (! qorv::modulePresetsFor (kindCode).empty())
        panel->onPresetMenu = [this, key, kindCode] (velunk::PanelBase* p) { showModulePresetMenu (key, kindCode, p); };

    panel->onContextMenu = [this, key, title] (velunk::PanelBase* p)
    {
        juce::PopupMenu menu;
        menu.addSectionHeader (title);
        menu.addItem (1, "Remove from case");
        juce::Component::SafePointer<VelunkEditor> editor (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (p).withParentComponent (&content),
                            [editor, key] (int result)
                            {
                                if (editor != nullptr && result == 1)
                                    editor->processor.removeFromCase (key);
                            });
    };

    content.addAndMakeVisible (*panel);
    panel->toBack();

    jacks.clear();
    velunk::collectJacks (content, jacks);
    return panel;
}

// Until the case grid is laid out here, a layout only sizes the surface and
// the overlay and applies the zoom.
void VelunkEditor::layoutCabinet()
{
    content.setBounds (0, 0, designW, designH);
    overlay.setBounds (0, 0, designW, designH);
    overlay.toFront (false);

    applyZoom();

    jacks.clear();
    velunk::collectJacks (content, jacks);
    refreshCables();
}
