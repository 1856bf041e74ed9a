/*
 * Re-randomizes the knobs of the placed modules from a seed. It reads the strength, the melodic
 * flag and the lock settings from the state tree and hands them to perturbKnobs, then tags the
 * patch idea, re-anchors animation and notifies the host.
 */
#include "generation/KnobVariation.h"

#include "frame/ModuleKinds.h"
#include "frame/StateKeys.h"
#include "generation/PatchHost.h"
#include "modules/ModuleDsp.h"

namespace velunk
{

void reknobPatch (PatchHost& host, int32_t seed)
{
    juce::Random random ((int64_t) seed);

    auto& parameters = host.parameterTree();
    const auto placedKeys = caseLayout::keysOf (host.getPlacements());
    const auto& state = parameters.state;
    // A stored amount below 0.05 becomes 0.05; above 1 becomes 1.
    const float amount = dsp::clampSafe (readOption (state, options::rkAmount), 0.05f, 1.0f);
    const bool musical = readFlag (state, options::rkMelodic);
    const KnobLocks locks (state, readFlag (state, options::rkUseAnimLocks));

    perturbKnobs (parameters.processor.getParameters(), &kinds::ownerOfParameter, random, placedKeys, amount, musical,
                  locks);

    parameters.state.setProperty (stateKeys::patchIdea, "reknobbed", nullptr);
    host.reanchorAnimation();
    host.notifyPatchChanged();
}

} // namespace velunk
