#pragma once

// Helpers for the sequencer and clock tests: the shared parameter host, a
// renderer that drives every input per sample and keeps every output, and
// pulse measurements.

#include "ModuleFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velunk::test
{

// The shared parameter host, with a raw write for testing the modules' own guards.
struct SequencerRig : ParameterHost
{
    juce::AudioProcessorValueTreeState& tree = params;

    // Writes the raw value directly, past the range.
    void setRaw (const juce::String& id, float value)
    {
        auto* p = params.getRawParameterValue (id);
        ASSERT_NE (p, nullptr) << id;
        p->store (value);
    }
};

// Renders a module for `total` samples in blocks of `block`, taking each input
// sample from `input(port, sampleIndex)` and appending every output to `out`.
template <typename InputFn>
std::vector<std::vector<float>> render (Module& m, int total, int block, InputFn&& input)
{
    return renderOutputs (m, total, block,
                          [&] (int64_t start, int n)
                          {
                              for (size_t p = 0; p < m.inputs.size(); ++p)
                                  for (int i = 0; i < n; ++i)
                                      m.inputs[p].buffer[(size_t) i] = input ((int) p, (int) start + i);
                          });
}

inline std::vector<std::vector<float>> render (Module& m, int total, int block = 512)
{
    return render (m, total, block, [] (int, int) { return 0.0f; });
}

// Sample indices at which a pulse signal rises above 2.5 V.
inline std::vector<int> risingEdges (const std::vector<float>& x)
{
    std::vector<int> edges;
    bool last = false;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const bool high = x[i] > 2.5f;
        if (high && ! last)
            edges.push_back ((int) i);
        last = high;
    }
    return edges;
}

// Lengths of the high runs of a pulse signal, in order.
inline std::vector<int> highRuns (const std::vector<float>& x)
{
    std::vector<int> runs;
    int run = 0;
    for (float v : x)
    {
        if (v > 2.5f)
            ++run;
        else if (run > 0)
        {
            runs.push_back (run);
            run = 0;
        }
    }
    if (run > 0)
        runs.push_back (run);
    return runs;
}

// A clock input: 10 V for `width` samples at each listed start.
inline float clockAt (const std::vector<int>& starts, int sample, int width = 10)
{
    for (int s : starts)
        if (sample >= s && sample < s + width)
            return 10.0f;
    return 0.0f;
}

} // namespace velunk::test
