#include "ModuleFrame.h"

namespace velunk
{

void Module::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    const auto size = (size_t) juce::jmax (0, blockSize);

    for (auto& port : inputs)
        port.buffer.assign (size, 0.0f);
    for (auto& port : outputs)
        port.buffer.assign (size, 0.0f);
}

} // namespace velunk
