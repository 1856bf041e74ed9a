#pragma once

// A prepared processor whose blocks are rendered through processBlock, and
// the panels of its modules, for tests of the live display: a module placed
// in the case runs, its panel's feed carries what it published.

#include "NullPanelHost.h"
#include "PanelArgsFor.h"

#include <frame/ModuleKinds.h>
#include <gtest/gtest.h>
#include <panels/Jack.h>
#include <panels/PanelRegistry.h>
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>

#include <memory>

namespace velunk::test
{

// The child of a panel of type W bound to paramId; null when none.
template <typename W>
W* boundChild (juce::Component& panel, const juce::String& paramId)
{
    for (auto* child : panel.getChildren())
        if (auto* w = dynamic_cast<W*> (child))
            if (w->paramId == paramId)
                return w;
    return nullptr;
}

// The panel's jack of a port; null when none.
inline Jack* jackChild (juce::Component& panel, Jack::Dir dir, int port)
{
    for (auto* child : panel.getChildren())
        if (auto* jack = dynamic_cast<Jack*> (child))
            if (jack->dir == dir && jack->port == port)
                return jack;
    return nullptr;
}

struct LiveRig
{
    static constexpr int blockSize = 512;

    LiveRig()
    {
        processor.morpher->stopTimer();
        processor.prepareToPlay (48000.0, blockSize);
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    // Places the module in the case, so that the graph runs it.
    void place (const juce::String& key, int slot = 0) { processor.placeModuleAt (key, slot); }

    void cable (const juce::String& from, int output, const juce::String& to, int input)
    {
        ASSERT_TRUE (
            processor.graph.addCable ({ processor.indexForKey (from), output, processor.indexForKey (to), input }));
    }

    void render (int blocks = 1, const juce::MidiBuffer& midi = {})
    {
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            auto events = b == 0 ? midi : juce::MidiBuffer();
            processor.processBlock (buffer, events);
        }
    }

    Module& module (const juce::String& key) { return *processor.graph.modules[(size_t) processor.indexForKey (key)]; }

    template <typename P>
    std::unique_ptr<P> panel (const juce::String& key)
    {
        const auto args = test::panelArgsFor (processor, host, key);
        std::unique_ptr<PanelBase> made = createPanel (args);
        auto* typed = dynamic_cast<P*> (made.get());
        if (typed == nullptr)
            return nullptr;
        made.release();
        std::unique_ptr<P> result (typed);
        result->setSize (kinds::find (args.kindCode)->width * 300, 432);
        return result;
    }

    // The kind's live feed, as the editor's timer runs it.
    void feed (PanelBase& panel, const juce::String& key)
    {
        liveFeedFor (kinds::codeOfKey (key)) (panel, module (key));
    }

    VelunkProcessor processor;
    NullPanelHost host;
};

} // namespace velunk::test
