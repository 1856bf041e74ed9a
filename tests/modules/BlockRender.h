#pragma once

#include <processor/ModuleFrame.h>

#include <algorithm>
#include <vector>

namespace velunk::test
{

// Renders `total` samples in blocks of `block`, clearing every input (as the
// graph does) and then calling fill(offset, n) before each block; returns the
// samples of output `port` joined.
template <typename Fill>
std::vector<float> renderBlocks (Module& m, int total, int block, int port, Fill&& fill)
{
    std::vector<float> out;
    out.reserve ((size_t) std::max (0, total));
    for (int offset = 0; offset < total; offset += block)
    {
        const int n = std::min (block, total - offset);
        for (auto& in : m.inputs)
            std::fill (in.buffer.begin(), in.buffer.end(), 0.0f);
        fill (offset, n);
        m.process (n);
        const auto& o = m.outputs[(size_t) port].buffer;
        out.insert (out.end(), o.begin(), o.begin() + n);
    }
    return out;
}

} // namespace velunk::test
