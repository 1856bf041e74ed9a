#pragma once

#include "settings/SettingsReading.h"
#include "settings/SettingsValues.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

// The check every settings file passes before the framework's reader sees it
// (SettingsReading.h), the salvage of one that fails, and the notice left for
// the user. Message thread only.
namespace velunk::settings
{

// The suffix a refused file is renamed with, in its own folder: "QORV
// Z-90.settings" becomes "QORV Z-90.settings.refused", then ".refused-2" and
// on when that name is taken.
constexpr const char* refusedSuffix = ".refused";

// Moves a file that fails isReadableSettingsFile aside under the suffix
// above, so nothing ever writes over it. What can still be read from it takes
// its place (see readSettings), so the rest of the user's settings stays in
// use. A restored value that cannot be read is left out of that copy: its
// only copy is then the file moved aside. True when the file may now be
// read: it passed, was replaced, or is gone.
//
// In a folder that cannot be written the file stays as it was, and the
// result is false: it must not be read or written this run. readInstead,
// when given, receives what could be read from it, for this run alone.
//
// Either way the notice (takePendingNotice) names the file, its copy when
// there is one, and what could not be read or was left out for want of room.
// Stale temporary files of the app's writes in the folder are removed first.
bool moveAsideUnlessReadable (const juce::File& file, int64_t maxBytes, const RestoredValues& restored = {},
                              juce::StringPairArray* readInstead = nullptr);

// A copy of a settings file moved aside: the settings file, the number of
// its name (1 for the suffix alone, n for "-n"), its size and when it was last
// written, in seconds. A change of owner or mode, or a restore from a backup,
// leaves these alone; a later copy under a deleted one's name differs.
struct MovedCopy
{
    juce::File file;
    int number = 0;
    int64_t size = 0, written = 0;

    bool operator== (const MovedCopy& other) const
    {
        return file == other.file && number == other.number && size == other.size && written == other.written;
    }
};

// The copies of a settings file moved aside that are there now.
std::vector<MovedCopy> copiesOf (const juce::File& file);

// Adds to the notice each copy of the file that told does not know and that
// this run's notice does not name: a start that ended before its notice was
// shown left it. The newest is told as that start would have told it, any
// others by name.
void tellOfCopiesNotTold (const juce::File& file, int64_t maxBytes, const RestoredValues& restored,
                          const std::function<bool (const MovedCopy&)>& told);

// The sentences for the user on settings files moved aside since the last
// call, and the copies they name; taking them clears them. The editor takes
// them through takeNotice (AppSettings.h), which records the copies as told.
struct Notice
{
    juce::String text;
    std::vector<MovedCopy> copies;
};
Notice takePendingNotice();

} // namespace velunk::settings
