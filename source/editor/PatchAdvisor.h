#pragma once

#include "frame/PatchGraph.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Which of the jacks a dragged cable could land on make musical sense: a pure
// function over the patch graph that ranks candidate ends by a fixed rule
// table. It changes nothing.
//
// Each end of the would-be cable is named by its module family (the module
// key without its instance mark: "osc12" is "osc") and its port name without
// its channel mark ("in3" is "in"); the first rule whose four patterns match
// gives the patch a weight and a sentence. Feedback into the same module
// costs weight, a free input or output earns some, and each rule speaks at
// most once, so the few places in the list go to different kinds of patch.
namespace velunk::advisor
{

// One jack end: `port` indexes the module's inputs when isInput, else its outputs.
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
    int32_t rule = -1; // the row of the rule table that produced it
};

struct EndInfo
{
    End end;
    juce::String moduleFamily;
    juce::String portName;
    Port::Kind kind = Port::cv;
    int32_t cableCount = 0; // cables in the graph at this end
};

// The module key of a graph index (the editor passes the processor's keyForIndex).
using KeyOf = std::function<juce::String (int graphIndex)>;

// Up to limit suggestions for a cable held at `from`, best first, drawn from
// `candidates`. Candidates that cannot be patched (same direction as from,
// out of range, audio against non-audio, an existing cable) and those no rule
// covers are left out. An anchor outside the graph gives none.
std::vector<Suggestion> advise (const PatchGraph& graph, const KeyOf& keyOf, const End& from,
                                const std::vector<End>& candidates, int limit);

// The names the rules see for one end, and how many cables it carries now.
// An end outside the graph has an empty family and port name.
EndInfo describe (const PatchGraph& graph, const KeyOf& keyOf, const End& e);

namespace detail
{
// One row of the rule table. The from patterns describe the cable's source
// (output) end and the to patterns its destination (input) end, whichever
// end the user holds. A pattern is "*" or names separated by single blanks.
struct Rule
{
    const char* fromModules;
    const char* fromPorts;
    const char* toModules;
    const char* toPorts;
    float weight;
    const char* text;
};

// True for "*", or when one of the pattern's names equals name exactly.
bool matches (const char* pattern, const juce::String& name);

// A name without its trailing run of digits and capital letters, but never
// shorter than its first character: "envA" is "env", "inL" is "in", "X1" is "X".
juce::String trimmedName (const juce::String& name);

// The rule table, first match wins; built on first use, never changed.
const std::vector<Rule>& rules();
} // namespace detail

} // namespace velunk::advisor
