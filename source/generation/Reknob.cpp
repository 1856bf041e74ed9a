#include "processor/PluginProcessor.h"

#include "frame/StateKeys.h"
#include "generation/KnobVariation.h"
#include "modules/ModuleDsp.h"

void VelunkProcessor::perturbKnobs (juce::Random& random, const juce::StringArray& moduleKeys, float amount,
                                    bool musical, const velunk::KnobLocks& locks)
{
    velunk::perturbKnobs (getParameters(), [this] (const juce::String& id) { return ownerKeyForParam (id); },
                          random, moduleKeys, amount, musical, locks);
}

void VelunkProcessor::reknobPatch (int32_t seed)
{
    juce::Random random ((int64_t) seed);

    const auto placedKeys = getPlacedModules();
    const auto& state = parameters.state;
    const float amount = velunk::dsp::clampSafe (velunk::readOption (state, velunk::options::rkAmount), 0.05f, 1.0f);
    const bool musical = velunk::readFlag (state, velunk::options::rkMelodic);
    const velunk::KnobLocks locks (state, velunk::readFlag (state, velunk::options::rkUseAnimLocks));

    perturbKnobs (random, placedKeys, amount, musical, locks);

    parameters.state.setProperty (velunk::stateKeys::patchIdea, "reknobbed", nullptr);
    reanchorAnimation();
    notifyPatchChanged();
}
