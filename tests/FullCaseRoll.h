#pragma once

// A random patch that fills a whole case, the same on every run: for tools
// and figures that compare builds on a first start's kind of patch.

#include <processor/PluginProcessor.h>

namespace velunk::rig
{
// Rolls the processor's patch from seed `first` on until a roll fills a case
// of 24 slots with 20 modules or more, as a first start may roll it. Gives
// that seed, or 0 where none of a thousand does (the last roll stays).
inline int rollFullCase (VelunkProcessor& processor, int first = 1)
{
    for (int seed = first; seed < first + 1000; ++seed)
    {
        processor.randomizePatch (seed, false);
        if (processor.getCaseSize() == 24 && processor.getPlacedModules().size() >= 20)
            return seed;
    }
    return 0;
}
} // namespace velunk::rig
