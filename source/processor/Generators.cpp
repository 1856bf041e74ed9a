/*
 * Entry points for the patch generators. randomizePatch and reknobPatch assert the message thread
 * and wrap this processor in a ProcessorHost that lives only for the call. perturbKnobs uses no
 * adapter and no assert, passing the parameter list and the kinds lookup straight through. The
 * Routing constructor hands the processor's graph and parameter tree, with every other argument
 * unchanged, to Routing's other constructor.
 */
#include "processor/ProcessorHost.h"

#include "frame/ModuleKinds.h"
#include "generation/KnobVariation.h"
#include "generation/Randomizer.h"
#include "generation/Repatch.h"

// The generators' entries on the processor: each forwards to the generator in
// source/generation, which sees the processor through its host adapter.

juce::String VelunkProcessor::randomizePatch (int seed, bool repatch)
{
    JUCE_ASSERT_MESSAGE_THREAD

    ProcessorHost host (*this);
    return velunk::randomizer::rollPatch (host, seed, repatch);
}

void VelunkProcessor::reknobPatch (int32_t seed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    ProcessorHost host (*this);
    velunk::reknobPatch (host, seed);
}

void VelunkProcessor::perturbKnobs (juce::Random& random, const juce::StringArray& moduleKeys, float amount,
                                    bool musical, const velunk::KnobLocks& locks)
{
    velunk::perturbKnobs (getParameters(), &velunk::kinds::ownerOfParameter, random, moduleKeys, amount, musical,
                          locks);
}

repatch::Routing::Routing (VelunkProcessor& proc, juce::Random& random,
                           const std::vector<std::pair<juce::String, int>>& placements, float densityIn, float stackIn,
                           float melodicIn, bool allModulesIn, bool allowMidi, bool allowReverb, bool allowDelay,
                           const velunk::KnobLocks& lockSet)
    : Routing (proc.graph, proc.parameters, random, placements, densityIn, stackIn, melodicIn, allModulesIn, allowMidi,
               allowReverb, allowDelay, lockSet)
{
}
