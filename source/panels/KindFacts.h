#pragma once

#include <juce_core/juce_core.h>

// What the editor and the panels need to know of a module kind beyond the
// engine's own facts: the names its plate and drawer tile show.
namespace velunk
{

struct KindTitles
{
    const char* code;
    const char* title;     // module name, upper case
    const char* subtitle;  // one-line description
};

// The titles of a kind code; null for a code that names no kind.
const KindTitles* kindTitles (const juce::String& kindCode);

// The kind code of a module key: the key without its instance mark (the
// trailing run of digits and capitals, never the first character), so "osc12"
// is "osc", "envA" "env", "seq2" "seq", while "midi" and "seq" stay as they are.
juce::String kindCodeOf (const juce::String& moduleKey);

} // namespace velunk
