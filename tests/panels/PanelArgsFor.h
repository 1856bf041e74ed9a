#pragma once

#include <frame/ModuleKinds.h>
#include <panels/PanelArgs.h>
#include <panels/PanelHost.h>
#include <processor/PluginProcessor.h>

namespace velunk::test
{

// What the editor hands the panel of the processor's module `key`: its kind,
// graph index and module looked up as the editor's pool holds them, shown
// with the instance mark `tag`.
inline PanelArgs panelArgsFor (VelunkProcessor& processor, PanelHost& host, const juce::String& key,
                               const juce::String& tag = "A")
{
    const int index = processor.indexForKey (key);
    return {
        processor.parameters, host, kinds::codeOfKey (key), index, key, tag, *processor.graph.modules[(size_t) index]
    };
}

} // namespace velunk::test
