#pragma once

// Puts a patch state's generator options back to their defaults: every option
// of the RANDOM, REPATCH and REKNOB pop-ups, the knobs held out of animation
// and the patch's name and idea, so that tests sharing one processor start
// each roll from the same options.

#include <frame/StateKeys.h>

namespace velunk::test
{

inline void resetGeneratorOptions (juce::ValueTree& state)
{
    using namespace velunk::options;
    for (const char* key :
         { randPatchMin.key,    randPatchMax.key,     randCaseMin.key,     randCaseMax.key, randKnobVar.key,
           randStack.key,       randCaseSize.key,     randCaseVary.key,    randTheme.key,   randCableWay.key,
           randomMidi.key,      randReverb.key,       randDelay.key,       rpDensity.key,   rpMelodic.key,
           rpKnobVar.key,       rpStack.key,          rpAllModules.key,    rpAllOsc.key,    rpReverb.key,
           rpDelay.key,         rpMidi.key,           rpReorder.key,       rpFlowOrder.key, rpDensityRandom.key,
           rpMelodicRandom.key, rpUseAnimLocks.key,   rkAmount.key,        rkMelodic.key,   rkUseAnimLocks.key,
           stateKeys::knobHeld, stateKeys::patchName, stateKeys::patchIdea })
        state.removeProperty (key, nullptr);
}

} // namespace velunk::test
