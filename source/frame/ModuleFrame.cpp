#include "ModuleFrame.h"

namespace velunk
{

void Module::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    const auto size = (size_t) juce::jmax (0, blockSize);

    // The old buffers go first, so that a new preparation never holds both.
    for (auto& port : inputs)
        port.buffer = port.home = {};
    for (auto& port : outputs)
        port.buffer = port.home = {};
    portMemory = PageMemory();
    portMemory = PageMemory ((inputs.size() + outputs.size()) * size);

    float* next = portMemory.data();
    for (auto& port : inputs)
    {
        port.buffer = port.home = PortBuffer (next, size);
        next += size;
    }
    for (auto& port : outputs)
    {
        port.buffer = port.home = PortBuffer (next, size);
        next += size;
    }
}

} // namespace velunk
