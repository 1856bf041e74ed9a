/*
 * Adapts a VelunkProcessor to the velunk::PatchHost interface by keeping a reference to it and
 * passing each override straight to the processor's member of the same name, adding no state or
 * logic of its own.
 */
#pragma once

#include "generation/PatchHost.h"
#include "processor/PluginProcessor.h"

// The processor as a generator run sees it: each step forwards to the
// processor's own operation.
class ProcessorHost final : public velunk::PatchHost
{
public:
    // Only a reference is kept, so the processor must outlive this host.
    explicit ProcessorHost (VelunkProcessor& owner) : processor (owner) {}

    // These three return the processor's own members by reference, so a generator's edits land
    // directly in the processor's state rather than in copies.
    juce::AudioProcessorValueTreeState& parameterTree() override { return processor.parameters; }
    velunk::PatchGraph& patchGraph() override { return processor.graph; }
    velunk::KnobSets& knobSets() override { return processor.knobSets; }

    int getCaseSize() override { return processor.getCaseSize(); }
    void setCaseSize (int size) override { processor.setCaseSize (size); }
    velunk::caseLayout::Placements getPlacements() override { return processor.getPlacements(); }
    void ensureCabinetDefaults() override { processor.ensureCabinetDefaults(); }
    void writePlacements (const velunk::caseLayout::Placements& placements) override
    {
        processor.writePlacements (placements);
    }

    void resetAllParameters() override { processor.resetAllParameters(); }
    void writeCablesToState() override { processor.writeCablesToState(); }
    void reanchorAnimation() override { processor.reanchorAnimation(); }
    void notifyPatchChanged() override { processor.notifyPatchChanged(); }
    void stopPatchMorph() override { processor.stopPatchMorph(); }

private:
    // Non-owning; bound once in the constructor and never reseated.
    VelunkProcessor& processor;
};
