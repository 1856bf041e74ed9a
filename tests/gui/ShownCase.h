#pragma once

#include <editor/PluginEditor.h>
#include <processor/PluginProcessor.h>

namespace velunk::rig
{

// Shows the panel of every module in the case, as the display tick finds
// them in a real window: panels the case has not laid out get a place in a
// grid of columns, the given keys first (so their lamps are in view), and
// the cables between shown jacks are drawn. Used where a whole case must be
// on screen without a window that lays itself out.
inline void showPlacedPanels (VelunkEditor& editor, VelunkProcessor& processor, const juce::StringArray& first = {})
{
    auto keys = processor.getPlacedModules();
    for (int i = first.size(); --i >= 0;)
        if (keys.contains (first[i]))
            keys.move (keys.indexOf (first[i]), 0);

    int column = 0;
    for (const auto& key : keys)
    {
        const auto found = editor.poolIndex.find (key);
        if (found == editor.poolIndex.end())
            continue;
        auto* panel = editor.ensurePanel (editor.pool[(size_t) found->second]);
        if (panel == nullptr)
            continue;
        if (panel->getWidth() == 0)
            panel->setBounds (198 + 300 * (column % 5), 40 + 444 * (column / 5), 300, 432);
        ++column;
    }

    editor.jacks.clear();
    velunk::collectJacks (editor.content, editor.jacks);
    editor.refreshCables();
    if (! editor.overlay.drawn.empty())
        return;

    // An overlay that draws nothing itself gets the drawn list as its
    // rebuild makes it: each cable between the plug points of its jacks.
    const auto cables = processor.graph.copyCables();
    for (size_t i = 0; i < cables.size(); ++i)
    {
        const auto& c = cables[i];
        auto* out = editor.findJack (c.srcModule, c.srcPort, velunk::Jack::output);
        auto* in = editor.findJack (c.dstModule, c.dstPort, velunk::Jack::input);
        if (out == nullptr || in == nullptr)
            continue;
        CableOverlay::DrawnCable d;
        d.index = (int) i;
        d.audio = out->kind == velunk::Port::audio;
        d.pulse = out->kind == velunk::Port::pulse;
        if (d.pulse && (int) i < PatchGraph::meteredCables)
            d.lastPulseCount = processor.graph.trigCount[i].load();
        d.a = editor.content.getLocalPoint (out, out->plugPoint());
        d.b = editor.content.getLocalPoint (in, in->plugPoint());
        d.cable = c;
        editor.overlay.drawn.push_back (d);
    }
}

} // namespace velunk::rig
