#pragma once

// Shared rig for the sound-module tests: a parameter tree with the full
// layout, a module of any kind on it, inputs to feed and outputs to measure.

#include "../frame/ParameterHost.h"

#include "SoundMeasures.h"

#include <frame/ModuleFrame.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace velunk::test
{

// Builds a module of kind M on a parameter tree, whichever constructor the kind
// has: (tree, key), (tree) as The Bridge, or () as the Translator.
template <typename M>
std::unique_ptr<M> makeModule (juce::AudioProcessorValueTreeState& params, const juce::String& key)
{
    if constexpr (std::is_constructible_v<M, juce::AudioProcessorValueTreeState&, const juce::String&>)
        return std::make_unique<M> (params, key);
    else if constexpr (std::is_constructible_v<M, juce::AudioProcessorValueTreeState&>)
        return std::make_unique<M> (params);
    else
        return std::make_unique<M>();
}

// Every input back to silence, as the graph leaves an unpatched one.
inline void clearInputs (Module& m)
{
    for (auto& in : m.inputs)
        std::fill (in.buffer.begin(), in.buffer.end(), 0.0f);
}

// Renders `total` samples in blocks of `block` (at most the prepared size) and
// returns every output's samples joined, one vector per output. Before each
// block, feed(offset, n) writes the inputs it wants, given the absolute sample
// index of the block's start; inputs it leaves alone keep their last samples.
template <typename Feed>
std::vector<std::vector<float>> renderOutputs (Module& m, int64_t total, int block, Feed&& feed)
{
    std::vector<std::vector<float>> out (m.outputs.size());
    for (auto& o : out)
        o.reserve ((size_t) std::max<int64_t> (0, total));
    for (int64_t offset = 0; offset < total; offset += block)
    {
        const int n = (int) std::min<int64_t> (block, total - offset);
        feed (offset, n);
        m.process (n);
        for (size_t p = 0; p < out.size(); ++p)
            out[p].insert (out[p].end(), m.outputs[p].buffer.begin(), m.outputs[p].buffer.begin() + n);
    }
    return out;
}

// A module of kind M on its own parameter tree. Kinds that take no key (the
// Translator) or only the tree (The Bridge) are built accordingly.
template <typename M>
struct ModuleRig
{
    explicit ModuleRig (const juce::String& key = {}) : module (makeModule<M> (host.params, key)) {}

    void prepare (double sampleRate = 48000.0, int blockSize = 512) { module->prepare (sampleRate, blockSize); }

    PortBuffer& in (int port) { return module->inputs[(size_t) port].buffer; }
    PortBuffer& out (int port) { return module->outputs[(size_t) port].buffer; }

    void fillInput (int port, float value) { std::fill (in (port).begin(), in (port).end(), value); }

    // Renders `samples` samples in blocks of the prepared size and returns one
    // output's samples joined; `feed` (if given) writes the inputs of each block
    // and gets the absolute sample index of the block's start.
    template <typename Feed>
    std::vector<float> render (int outputPort, int samples, Feed&& feed)
    {
        const int block = module->outputs.empty() ? (int) module->inputs.front().buffer.size()
                                                  : (int) module->outputs.front().buffer.size();
        auto outputs = renderOutputs (*module, samples, block,
                                      [&feed] (int64_t start, int n) { feed ((int) start, n); });
        return std::move (outputs[(size_t) outputPort]);
    }

    std::vector<float> render (int outputPort, int samples)
    {
        return render (outputPort, samples, [] (int, int) {});
    }

    ParameterHost host;
    std::unique_ptr<M> module;
};

} // namespace velunk::test
