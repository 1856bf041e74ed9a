/*
 * Gives each module one block of memory and cuts it into one block-length window per port, inputs
 * first and then outputs, each list in order.
 */
#include "ModuleFrame.h"

namespace velunk
{

size_t Module::portFloats (int blockSize) const noexcept
{
    // For example, three inputs and two outputs at 512 samples need (3 + 2) × 512 = 2560 floats; a
    // negative block size needs 0.
    return (inputs.size() + outputs.size()) * (size_t) juce::jmax (0, blockSize);
}

void Module::stageMemory (double, int blockSize)
{
    portMemory.stage (portFloats (blockSize));
}

void Module::releaseSpentMemory() noexcept
{
    portMemory.releaseSpent();
}

void Module::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    const auto size = (size_t) juce::jmax (0, blockSize);

    // The windows are cleared before renew, so that no port keeps pointing into memory that renew
    // may give back.
    for (auto& port : inputs)
        port.buffer = port.home = {};
    for (auto& port : outputs)
        port.buffer = port.home = {};
    portMemory.renew (portFloats (blockSize));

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
