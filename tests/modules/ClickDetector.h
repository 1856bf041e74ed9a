#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace velunk::test
{

// The loudest click of a rendered signal: the sample-to-sample jump that
// stands highest above its local level. The local level is the mean jump over
// `window` samples on either side (the two next to the jump left out),
// whichever side is louder, so a note's own attack out of silence is measured
// against the note that follows it. A smooth signal stays within a few times
// its local level; a step in it (a click) stands tens of times above.
struct Click
{
    double ratio = 0.0;
    size_t at = 0;
    float jump = 0.0f;
};

inline Click loudestClick (const std::vector<float>& x, size_t from, size_t to, int window = 64)
{
    Click worst;
    const auto w = (size_t) window;
    from = std::max (from, w + 2);
    to = std::min (to, x.size() >= w + 2 ? x.size() - w - 2 : 0);

    auto jumpAt = [&x] (size_t i) { return std::abs (x[i] - x[i - 1]); };

    for (size_t i = from; i < to; ++i)
    {
        double before = 0.0, after = 0.0;
        for (size_t k = 2; k < w + 2; ++k)
        {
            before += jumpAt (i - k);
            after += jumpAt (i + k);
        }
        const double local = std::max (before, after) / (double) w;
        // The floor keeps exact silence from dividing by zero.
        const double ratio = jumpAt (i) / std::max (local, 1.0e-6);
        if (ratio > worst.ratio)
            worst = { ratio, i, jumpAt (i) };
    }
    return worst;
}

} // namespace velunk::test
