#pragma once

#include "frame/PatchGraph.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Which of the jacks a dragged cable could land on make musical sense: a pure
// function over the patch graph that ranks candidate ends by a fixed rule
// table. It changes nothing.
namespace velunk::advisor
{

struct End
{
    int32_t module = 0;
    int32_t port = 0;
    bool isInput = false;
};

struct Suggestion
{
    End end;
    float weight = 0.0f;
    juce::String text;
    int32_t rule = -1;
};

struct EndInfo
{
    End end;
    juce::String moduleFamily;
    juce::String portName;
    Port::Kind kind = Port::cv;
    int32_t cableCount = 0;
};

using KeyOf = std::function<juce::String (int graphIndex)>;

// Up to maxResults suggestions for a cable held at `from`, best first, drawn
// from `candidates`.
std::vector<Suggestion> advise (const PatchGraph& graph, const KeyOf& keyOf, const End& from,
                                const std::vector<End>& candidates, int maxResults);

} // namespace velunk::advisor
