#pragma once

// What the case, cable and module-drag tests share: an editor over a
// processor whose state was opened before (so no first-open roll changes the
// patch), at half zoom so the whole default case fits on the test screen,
// and ways to find its panels, jacks and tiles and to point at them.

#include "gui/EditorFixture.h"

#include <frame/CaseLayout.h>
#include <frame/StateKeys.h>

#include <vector>

namespace velunk::test
{

struct CaseFixture : rig::EditorTest
{
    CaseFixture()
    {
        processor.parameters.state.setProperty (stateKeys::opened, true, nullptr);
        processor.parameters.state.setProperty (stateKeys::zoom, 0.5, nullptr);
    }

    juce::ValueTree cabinet() { return processor.parameters.state.getChildWithName (stateKeys::cabinet); }

    void setCase (int size, const juce::String& modules)
    {
        processor.ensureCabinetDefaults();
        cabinet().setProperty (stateKeys::caseSize, size, nullptr);
        cabinet().setProperty (stateKeys::caseModules, modules, nullptr);
        processor.refreshPlacedHints();
    }

    // Every cable out of the patch, outside the history.
    void unplugAll()
    {
        for (const auto& cable : processor.graph.copyCables())
            processor.removeCableAndPersist (cable);
    }

    // The panel of a pool entry; null until the case showed the module once.
    PanelBase* panelOf (const juce::String& key)
    {
        const auto found = editor->poolIndex.find (key);
        return found == editor->poolIndex.end() ? nullptr : editor->pool[(size_t) found->second].panel.get();
    }

    Jack* jackOf (const juce::String& key, int port, Jack::Dir dir)
    {
        return editor->findJack (processor.indexForKey (key), port, dir);
    }

    // A point of a component (its own coordinates), in the editor's.
    juce::Point<float> inEditor (juce::Component& c, juce::Point<float> p) { return editor->getLocalPoint (&c, p); }

    // A point of the case surface (unscaled case coordinates), in the editor's.
    juce::Point<float> caseInEditor (juce::Point<float> p) { return inEditor (editor->content, p); }

    juce::Point<float> plugOf (Jack& jack) { return inEditor (jack, jack.plugPoint()); }

    ShelfTile* tileWithId (const juce::String& id)
    {
        for (auto& tile : editor->tiles)
            if (tile->id == id)
                return tile.get();
        return nullptr;
    }

    juce::StringArray tileIds()
    {
        juce::StringArray ids;
        for (auto& tile : editor->tiles)
            ids.add (tile->id);
        return ids;
    }

    int historyCursor() const { return processor.history.cursor; }
};

} // namespace velunk::test
