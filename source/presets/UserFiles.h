#pragma once

#include <juce_core/juce_core.h>

namespace qorv
{

// The user's own files: where they live, which names may become files, and how
// they are read and written. Names typed by the user or found in a patch file
// pass through here before they touch the file system.
namespace userFiles
{
// "…/VELUNK" in the user's data folder, resolved from the environment on
// every call (so a changed HOME is seen at once): on macOS
// $HOME/Library/Application Support/VELUNK, elsewhere
// $XDG_DATA_HOME/VELUNK when that is an absolute path, else
// $HOME/.local/share/VELUNK.
juce::File dataFolder();

// "…/VELUNK" where the user's settings live, resolved the same way: on
// macOS the data folder above, elsewhere $XDG_CONFIG_HOME/VELUNK when that
// is an absolute path, else $HOME/.config/VELUNK.
juce::File settingsFolder();

// Names made into files are cut to at most this many bytes of UTF-8, so
// that an extension, a number and the trash's record still fit the file
// system's limit on a name.
inline constexpr int maxNameBytes = 200;

// One path component made from a name: refused (empty result) at once
// when it is not well-formed UTF-8 (a name read from the disk may be
// anything), trimmed when asked, made a legal file name when asked (which
// drops separators and other forbidden characters and cuts the name to 128
// characters and maxNameBytes), then refused where it could leave its
// folder or hide itself: when it is empty, "." or "..", holds a separator
// or a control character, or starts with "." (a hidden file). Dots
// elsewhere are kept ("Warm...", "A..B").
juce::String safeComponent (const juce::String& name, bool trim, bool legalise);

// True when the name is already a component that safeComponent would keep
// unchanged without trimming or legalising.
bool isSafeComponent (const juce::String& name);

// The file a component from safeComponent names directly inside folder.
// Not made through getChildFile, which reads a name starting with "~"
// ("~Pad") as a home folder.
juce::File childFile (const juce::File& folder, const juce::String& component);

// When legalising changes the (trimmed, when asked) name the user typed,
// one line telling the user the name it is saved under and why, such as
// "Saved as "Pad 1": a file name cannot hold #.", "Saved as "…": the name
// was cut to fit a file name." or, both, "…: a file name cannot hold #, and
// the name was cut to fit one."; empty when the name is kept as typed or
// refused.
juce::String renamedNote (const juce::String& name, bool trim);

// Why saving the typed name (trimmed) over existing, the file it names,
// would replace what was saved under another typed name: existing was
// saved as savedUnder, which legalising made into the same file name.
// Empty when there is no such file or the names are the same.
juce::String replacesAnother (const juce::String& typed, const juce::File& existing, const juce::String& savedUnder);

// Why safeComponent refuses the name, as a sentence to show the user that
// quotes the name; empty when the name is kept.
juce::String whyRefused (const juce::String& name, bool trim, bool legalise);

// A regular file (links followed): not a folder, pipe or device, whose
// opening could block or never end.
bool isRegularFile (const juce::File& file);

// Reads a regular file of at most maxBytes; false when it is anything else
// or cannot be read whole.
bool readCapped (const juce::File& file, int64_t maxBytes, juce::MemoryBlock& out);

// The entries directly in a folder: its folders when folders is true,
// else its other entries whose names end with extension (in any case).
// An entry whose name is not well-formed UTF-8 is left out before it
// becomes a String: the framework's own listing copies such a name past
// the end of the String it makes for it. A stale temporary file of
// writeReplacing met on the way is removed (see there).
juce::Array<juce::File> entriesOf (const juce::File& folder, bool folders, const juce::String& extension = {});

// Writes data to a hidden temporary file beside target and moves it over
// target only when every byte reached the disk, so a failed or short write
// leaves any existing target as it was. False on any failure. The file is
// synced before the rename and the folder after it. Temporary files of
// this naming that a killed write left in the folder are removed here and
// by entriesOf, once unchanged for staleTemporaryAge (a younger one may
// belong to a write still running in another process).
bool writeReplacing (const juce::File& target, const void* data, size_t numBytes);
inline const juce::RelativeTime staleTemporaryAge = juce::RelativeTime::minutes (10);

// Removes the stale temporary files of writeReplacing directly in folder, as
// writeReplacing and entriesOf do, for a folder that may not be written or
// listed again for a long time (a settings file's).
void removeStaleTemporaries (const juce::File& folder);

// Moves a regular file to the user's trash, where it can be restored from.
// Elsewhere than on Linux the system's own trash; on Linux the home trash
// ($XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash), made when missing,
// with the record a file manager restores it by. False when the file is
// no regular file or could not be moved; nothing is deleted outright.
bool moveToTrash (const juce::File& file);
} // namespace userFiles

} // namespace qorv
