#pragma once

#include "settings/SettingsValues.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// A settings file as the framework's reader would read it, and what can
// still be read from one it must not see. Message thread only.
namespace velunk::settings
{

// Whether the framework's reader may see the file. That reader follows
// document types, blocks on a pipe and never ends on text after a processing
// instruction. It reads nothing past the root, and drops what it did not read
// when it writes the file back. So a file passes when it is absent, or when:
// - it is a regular file of at most maxBytes that the safe reader
//   (frame/SafeXml.h) takes whole, its values' markup included;
// - its root starts within the first 8192 bytes, where the reader looks;
// - the root holds only values as the framework writes them, no more than
//   the reader takes at once;
// - written back by the framework, it passes again;
// - with restored, each restored value present can be read, and a saved
//   patch the file holds is the one in use.
bool isReadableSettingsFile (const juce::File& file, int64_t maxBytes, const RestoredValues& restored = {});

// What the framework's reader is given at most: values, and bytes of their
// names in all. Its work grows with their product.
constexpr int maxReadValues = 1024;
constexpr int64_t maxReadNameBytes = 16 * 1024;

// A value as the framework's reader keeps it.
struct Value
{
    juce::String name, text;
};
using Values = std::vector<Value>;

// The values a file's copy holds, and the names of those left out for want
// of room.
struct Kept
{
    Values values;
    juce::StringArray leftOut;
};

// A file read as safely as it can be. whole: the framework may read it as it
// is. Otherwise kept is what takes its place: what could be read, without
// values the host cannot read, as much as one file holds. damaged: it failed
// for more than such values. unreadable: the restored values to tell as not
// read, in restored's order.
struct Reading
{
    bool whole = false;
    bool damaged = true;
    Kept kept;
    std::vector<const RestoredValue*> unreadable;
};
Reading readSettings (const juce::File& file, int64_t maxBytes, const RestoredValues& restored);

// The settings file the framework writes of these values, byte for byte.
juce::MemoryBlock settingsText (const Values& values);

// Whether a file's bytes name a restored value (or, for the saved patch,
// hold one under any name), however damaged the markup around it.
bool namesOrHolds (const juce::MemoryBlock& data, const RestoredValue& value);

} // namespace velunk::settings
