#include "editor/PluginEditor.h"

#include "editor/Palette.h"
#include "panels/KindFacts.h"
#include "panels/PanelRegistry.h"
#include "presets/ModulePresets.h"

#include <array>

// The case surface, the module pool, the panels and the case layout.

namespace
{
// The kinds the editor shows, in pool and drawer order. The first Flight
// Computer has the column of its own and the others are never shown.
constexpr std::array<const char*, 20> catalogueOrder {
    "midi", "kbd", "osc", "env", "lpg", "flt", "seq", "rot", "spc", "dly",
    "rev", "sou", "pen", "mm", "mix", "rtr", "loop", "tws", "shf", "out"
};
} // namespace

void VelunkEditor::Content::paint (juce::Graphics& g)
{
    g.fillAll (velunk::colours::cabinet);
}

void VelunkEditor::buildPool()
{
    // Instances of each kind in instance order, as the processor keys them.
    std::map<juce::String, std::vector<int>> byKind;
    for (int index = 0; index < (int) processor.graph.modules.size(); ++index)
    {
        const auto key = processor.keyForIndex (index);
        if (key.isNotEmpty())
            byKind[velunk::kindCodeOf (key)].push_back (index);
    }

    pool.clear();
    poolIndex.clear();
    for (const char* code : catalogueOrder)
    {
        const auto* titles = velunk::kindTitles (code);
        const auto& instances = byKind[code];
        for (size_t i = 0; i < instances.size(); ++i)
        {
            PoolEntry entry;
            entry.graphIndex = instances[i];
            entry.key = processor.keyForIndex (entry.graphIndex);
            entry.kindCode = code;
            entry.title = titles != nullptr ? titles->title : "";
            entry.subtitle = titles != nullptr ? titles->subtitle : "";
            entry.instance = (int) i;
            entry.width = VelunkProcessor::moduleWidth (entry.key);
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
