#include "processor/PluginProcessor.h"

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
    const float amount = velunk::dsp::clampSafe (velunk::readOption (state, "rkAmount", 0.45f), 0.05f, 1.0f);
    const bool musical = velunk::readFlag (state, "rkMelodic", true);
    const velunk::KnobLocks locks (state, velunk::readFlag (state, "rkUseAnimLocks", false));

    perturbKnobs (random, placedKeys, amount, musical, locks);

    parameters.state.setProperty ("patchIdea", "reknobbed", nullptr);
    reanchorAnimation();
    notifyPatchChanged();
}
