#pragma once

#include "settings/SettingsValues.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

// The check every settings file passes before the framework's reader sees it,
// and the salvage of one that fails. Message thread only.
namespace velunk::settings
{

// Settings files, the app's own (AppSettings.h) and the stand-alone host's
// (SettingsValues.h), are read by the
// framework's own reader, which follows document type declarations, blocks
// on a pipe, never ends on text after a processing instruction and takes
// its time over a huge file. It only sees a file that is absent, or a
// regular file of at most maxBytes that the safe reader (frame/SafeXml.h)
// takes whole as a settings document ("PROPERTIES"; nothing it holds lies
// beyond what the framework's reader reads), each of whose values that
// holds markup the safe reader takes as well (the framework parses those
// when it reads or writes them), whose root's start tag ends within the
// first 8192 bytes (the framework's reader looks no further for the root,
// and takes a file where it does not find it there as holding no settings),
// whose root holds only values as the framework writes them (a "VALUE" with
// a name and a "val" or one element: it drops anything else when it writes
// the file back), and whose values, as the framework writes them back, make a
// file that passes again. The framework's reader looks each value up among
// those read before it, so a file passes only with as many values, and as
// many bytes of their names, as it reads at once (far more than either file
// holds). With restored, a value it names that is present (not empty) must
// be readable as well, and a saved patch the file holds must be the one in
// use: none under another name, and none before an empty one of its name.
bool isReadableSettingsFile (const juce::File& file, int64_t maxBytes, const RestoredValues& restored = {});

// What the framework's reader is given at most: values, and bytes of their
// names in all. Its work grows with their product.
constexpr int maxReadValues = 1024;
constexpr int64_t maxReadNameBytes = 16 * 1024;

// The suffix a settings file that is not readable is renamed with, in its
// own folder: "QORV Z-90.settings" becomes "QORV Z-90.settings.refused",
// then ".refused-2" and on when that name is taken.
constexpr const char* refusedSuffix = ".refused";

// Moves a file that is not readable aside under the suffix above; it is never
// deleted. What can still be read from it takes the file's place as a fresh
// settings file, written as the framework writes one (with no values when
// nothing could be read), so the rest (the plug-in state among them) stays
// in use: the document's values without those whose markup was refused, or,
// when the file is refused as a whole (bytes that are not text, a byte-order
// mark, a document type, markup too deep or too wide, padding, text after
// the root), each value read on its own, up to the size cap (a larger file
// is never read). Of values of one name, the one the framework's reader
// keeps is kept: the last. When the values are more than one file can hold
// written back, only those the app and its host read are kept. A restored
// value that cannot be read is left out of the copy, so its only copy is the
// file moved aside, which nothing writes over. True when the file may now be
// read: it passed, was replaced by such a copy, or is gone. Each file moved
// aside leaves a notice for the user (takePendingNotice), which names what was
// left out for want of room, and, as not read, each restored value the file
// names that its copy lacks, whatever kept it out.
//
// False when the file failed and could not be moved (a folder that cannot be
// written): it is left as it was, and is not to be read or written this run;
// readInstead, when given, receives what could be read from it, for this run
// alone, and the notice says what of it is in use and that the rest is still
// in the file.
//
// Before the check, the folder's stale temporary files of the app's writes
// are removed (see qorv::userFiles::removeStaleTemporaries).
bool moveAsideUnlessReadable (const juce::File& file, int64_t maxBytes, const RestoredValues& restored = {},
                              juce::StringPairArray* readInstead = nullptr);

// A copy of a settings file moved aside: the file, the number of the name
// it was moved aside under (1 for the suffix alone, n for "-n"), its size and
// when it was last written, in seconds. Neither a change of owner or mode nor
// a restore from a backup changes these; a later copy under the name of one
// deleted differs.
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

// Leaves a notice on the copies of a settings file moved aside that told
// does not hold and no notice of this run names: a start that ended before
// it showed its notice left them. The newest is told as that start would
// have told it, the others by name.
void tellOfCopiesNotTold (const juce::File& file, int64_t maxBytes, const RestoredValues& restored,
                          const std::function<bool (const MovedCopy&)>& told);

// Sentences naming each settings file moved aside since the last call and
// what is in use instead, and the copies they name; empty when there was
// none. Taking them clears them.
struct Notice
{
    juce::String text;
    std::vector<MovedCopy> copies;
};
Notice takePendingNotice();

} // namespace velunk::settings
