#pragma once

#include <juce_core/juce_core.h>

namespace velunk
{

// A repaint's rows lie a window's row apart, further than the processor
// looks ahead by itself, and by the time they are drawn on, the rows the
// window cleared before have mostly left its nearer caches. Asking for a
// row's bytes a couple of rows early hides most of that wait.
constexpr int rowsAhead = 2;
constexpr int cacheLine = 64;

inline void fetchAhead (const void* start, int bytes, bool forWriting)
{
#if defined(__GNUC__) || defined(__clang__)
    const auto* p = static_cast<const char*> (start);
    for (int b = 0; b < bytes; b += cacheLine)
    {
        if (forWriting)
            __builtin_prefetch (p + b, 1, 3);
        else
            __builtin_prefetch (p + b, 0, 3);
    }
#else
    juce::ignoreUnused (start, bytes, forWriting);
#endif
}

} // namespace velunk
