#pragma once

#include "ModuleFixture.h"

#include <vector>

namespace velunk::test
{

// Renders `total` samples in blocks of `block`, clearing every input (as the
// graph does) and then calling fill(offset, n) before each block; returns the
// samples of output `port` joined.
template <typename Fill>
std::vector<float> renderBlocks (Module& m, int total, int block, int port, Fill&& fill)
{
    auto outputs = renderOutputs (m, total, block,
                                  [&] (int64_t offset, int n)
                                  {
                                      clearInputs (m);
                                      fill ((int) offset, n);
                                  });
    return std::move (outputs[(size_t) port]);
}

} // namespace velunk::test
