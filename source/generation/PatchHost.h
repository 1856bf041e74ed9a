#pragma once

#include "frame/CaseLayout.h"
#include "frame/KnobSets.h"
#include "frame/PatchGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunk
{

// What a generator run needs of the processor that owns the patch: the patch
// itself (parameter tree and graph), its case, its knob sets, and the steps that only the
// processor can take after a rewrite (telling the animator, the morpher and
// the editor). The processor hands its own adapter (processor/ProcessorHost.h)
// to each run, so the generators never include the processor.
class PatchHost
{
public:
    virtual ~PatchHost() = default;

    virtual juce::AudioProcessorValueTreeState& parameterTree() = 0;
    virtual PatchGraph& patchGraph() = 0;
    virtual KnobSets& knobSets() = 0;

    virtual int getCaseSize() = 0;
    virtual void setCaseSize (int size) = 0;
    virtual caseLayout::Placements getPlacements() = 0;
    virtual void ensureCabinetDefaults() = 0;
    virtual void writePlacements (const caseLayout::Placements& placements) = 0;

    virtual void resetAllParameters() = 0;
    virtual void writeCablesToState() = 0;
    virtual void reanchorAnimation() = 0;
    virtual void notifyPatchChanged() = 0;
    virtual void stopPatchMorph() = 0;
};

} // namespace velunk
