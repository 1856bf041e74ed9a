#include "settings/SettingsCheck.h"

#include "presets/UserFiles.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace velunk::settings
{
namespace
{
// The words for restored values that could not be read: "The saved patch",
// "The saved patch and the audio set-up", the same within a sentence, "is"
// or "are", and how the app starts without them ("on a new patch",
// "without them, on a new patch", "without it").
struct Unreadable
{
    juce::String what, startsWithout, it, they, are;
};

Unreadable describe (const std::vector<const RestoredValue*>& values)
{
    juce::StringArray told;
    juce::String instead;
    for (const auto* value : values)
    {
        told.addIfNotAlreadyThere (value->toldAs);
        if (value->instead != nullptr && instead.isEmpty())
            instead = value->instead;
    }
    Unreadable text;
    for (int i = 0; i < told.size(); ++i)
        text.what += (i == 0 ? "The " : i == told.size() - 1 ? " and the " : ", the ") + told[i];
    text.it = told.size() == 1 ? "it" : "them";
    text.they = "t" + text.what.substring (1);
    text.are = told.size() == 1 ? "is" : "are";
    text.startsWithout = instead.isEmpty() ? "without " + text.it
                       : told.size() == 1  ? "on " + instead
                                           : "without them, on " + instead;
    return text;
}

// A sentence on values left out of a file's copy, naming a few of them.
juce::String leftOutSentence (const juce::StringArray& names)
{
    if (names.isEmpty())
        return {};
    constexpr int namedAtMost = 3;
    constexpr int longestNamed = 40;
    bool nameable = names.size() <= namedAtMost;
    for (const auto& name : names)
        nameable = nameable && name.length() <= longestNamed && ! name.containsAnyOf ("\r\n\t\"");
    const auto what = ! nameable        ? juce::String (names.size()) + " of its values were"
                    : names.size() == 1 ? "its value \"" + names[0] + "\" was"
                                        : "its values \"" + names.joinIntoString ("\", \"") + "\" were";
    return " It held more than a settings file can: " + what + " left out.";
}

// The notice not yet taken, and the copies it names.
Notice& pendingNotice()
{
    static Notice notice;
    return notice;
}

void addToNotice (const juce::String& sentences, std::optional<MovedCopy> copy = {})
{
    auto& notice = pendingNotice();
    notice.text += (notice.text.isEmpty() ? "" : " ") + sentences;
    if (copy)
        notice.copies.push_back (*copy);
}

// The names a file is moved aside under, the first free one taken.
constexpr int maxAsideNames = 1000;

juce::File asideName (const juce::File& file, int n)
{
    return file.getSiblingFile (file.getFileName() + refusedSuffix + (n > 1 ? "-" + juce::String (n) : juce::String()));
}

// The copy of that number as lstat finds it (a link is not followed), and
// when it last changed.
std::optional<MovedCopy> copyAt (const juce::File& file, int n, time_t* changed = nullptr)
{
#if ! JUCE_WINDOWS
    struct stat info
    {
    };
    if (::lstat (asideName (file, n).getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    if (changed != nullptr)
        *changed = info.st_ctime;
    return MovedCopy { file, n, (int64_t) info.st_size, (int64_t) info.st_mtime };
#else
    const auto aside = asideName (file, n);
    if (! aside.exists())
        return {};
    const auto written = aside.getLastModificationTime().toMilliseconds() / 1000;
    if (changed != nullptr)
        *changed = (time_t) written;
    return MovedCopy { file, n, aside.getSize(), written };
#endif
}

// Every copy of the file there now, with when each last changed.
std::vector<std::pair<time_t, MovedCopy>> copiesWithChanges (const juce::File& file)
{
    std::vector<std::pair<time_t, MovedCopy>> copies;
    if (file != juce::File())
        for (int n = 1; n < maxAsideNames; ++n)
        {
            time_t changed = 0;
            if (const auto copy = copyAt (file, n, &changed))
                copies.emplace_back (changed, *copy);
        }
    return copies;
}

// A rename opens nothing, so a pipe or a huge file moves as fast as any
// other; it never replaces an earlier copy. None when the file could not be
// moved.
std::optional<MovedCopy> moveAside (const juce::File& file)
{
    for (int n = 1; n < maxAsideNames; ++n)
    {
        const auto aside = asideName (file, n);
        if (aside.exists() || aside.isSymbolicLink())
            continue;
        if (std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
            return {};
        return copyAt (file, n);
    }
    return {};
}

// "the saved patch" when it is among what could be read and is in use.
juce::String patchInUse (const Reading& reading, const RestoredValues& restored)
{
    for (const auto& r : restored)
        if (r.instead != nullptr
            && std::any_of (reading.kept.values.begin(), reading.kept.values.end(),
                            [&r] (const Value& v) { return v.name == r.name && v.text.isNotEmpty(); }))
            return juce::String ("the ") + r.toldAs;
    return {};
}

// The notice on a file that failed but could not be moved aside. This run
// reads what it can of it and never writes it, so the user learns what is in
// use and that the rest is still in the file.
juce::String notMovedNotice (const juce::String& name, const Reading& reading, const Unreadable& unreadable,
                             const RestoredValues& restored)
{
    const auto stillThere = reading.unreadable.empty()
                              ? juce::String()
                              : " " + unreadable.what + " in it could not be read, so the app starts "
                                    + unreadable.startsWithout + "; " + unreadable.they + " " + unreadable.are
                                    + " still in the file.";
    if (! reading.damaged)
        return unreadable.what + " in the settings file " + name + " could not be read, so the app starts "
             + unreadable.startsWithout + ". The file could not be moved aside, so settings are not saved this time; "
             + unreadable.they + " " + unreadable.are + " still in the file.";
    if (reading.kept.values.empty())
        return "The settings file " + name
             + " could not be read or moved aside, so the defaults are in use and settings are not saved this time;"
               " the file stays as it was."
             + stillThere;

    // The patch among what is in use: the user is told it is still in the file.
    const auto inUse = patchInUse (reading, restored);
    return "The settings file " + name + " was damaged and could not be moved aside: what could be read from it"
         + (inUse.isEmpty() ? juce::String() : ", " + inUse + " included,")
         + " is in use for this run. Settings are not saved this time; "
         + (inUse.isEmpty() ? juce::String ("the file stays as it was.") : inUse + " is still in the file.")
         + leftOutSentence (reading.kept.leftOut) + stillThere;
}

// The notice on a file moved aside as keptAs. copied: what could be read
// took its place. when: the start that moved it, when not this one.
juce::String movedAsideNotice (const juce::String& name, const juce::String& keptAs, const Reading& reading,
                               const RestoredValues& restored, bool copied, const juce::String& when = {})
{
    const auto unreadable = describe (reading.unreadable);
    if (! reading.damaged)
        return unreadable.what + " in the settings file " + name + " could not be read" + when + ", so the app starts "
             + unreadable.startsWithout + "; the file as it was, with " + unreadable.it + ", is kept as " + keptAs
             + ".";
    const auto inUse = patchInUse (reading, restored);
    return (copied ? "The settings file " + name + " was damaged" + when + ": what could be read from it"
                         + (inUse.isEmpty() ? juce::String() : ", " + inUse + " included,")
                         + " is in use, and the file as it was is kept as " + keptAs + "."
                         + leftOutSentence (reading.kept.leftOut)
                   : "The settings file " + name + " could not be read" + when
                         + ", so the defaults are in use; the file is kept as " + keptAs + ".")
         + (reading.unreadable.empty() ? juce::String()
                                       : " " + unreadable.what + " in it could not be read, so the app starts "
                                             + unreadable.startsWithout + ".");
}

// The notice on a copy left by a start that ended before it showed its own,
// as that start would have told it. With no settings file beside the copy,
// that start ended before anything took the file's place: nothing of the
// copy is in use.
juce::String earlierCopyNotice (const juce::File& file, const juce::File& aside, int64_t maxBytes,
                                const RestoredValues& restored)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    const auto keptAs = "\"" + aside.getFileName() + "\"";
    if (file.existsAsFile())
        if (const auto reading = readSettings (aside, maxBytes, restored); ! reading.whole)
            return movedAsideNotice (name, keptAs, reading, restored, ! reading.kept.values.empty(),
                                     " at an earlier start");

    juce::String held;
    juce::MemoryBlock data;
    if (qorv::userFiles::readCapped (aside, maxBytes, data))
    {
        for (const auto& r : restored)
            if (r.instead != nullptr && held.isEmpty() && namesOrHolds (data, r))
                held = juce::String (", the ") + r.toldAs + " included,";
    }
    return "The settings file " + name + " was moved aside at an earlier start and is kept as " + keptAs
         + "; what it holds" + held + " is not in use.";
}

// A sentence naming the other copies not told of, newest first.
juce::String otherCopiesSentence (const juce::File& file, const std::vector<MovedCopy>& copies)
{
    if (copies.empty())
        return {};
    constexpr size_t namedAtMost = 3;
    if (copies.size() > namedAtMost)
        return " " + juce::String ((int) copies.size()) + " earlier copies of it are kept beside it, the newest as \""
             + asideName (file, copies.front().number).getFileName() + "\".";
    juce::StringArray names;
    for (const auto& copy : copies)
        names.add ("\"" + asideName (file, copy.number).getFileName() + "\"");
    const auto last = names.strings.removeAndReturn (names.size() - 1);
    return (names.isEmpty() ? " An earlier copy of it is kept as " + last
                            : " Earlier copies of it are kept as " + names.joinIntoString (", ") + " and " + last)
         + ".";
}
} // namespace

bool moveAsideUnlessReadable (const juce::File& file, int64_t maxBytes, const RestoredValues& restored,
                              juce::StringPairArray* readInstead)
{
    if (file == juce::File())
        return true;
    qorv::userFiles::removeStaleTemporaries (file.getParentDirectory());
    if (! file.exists())
        return true;

    const auto reading = readSettings (file, maxBytes, restored);
    if (reading.whole)
        return true;

    const auto name = "\"" + file.getFullPathName() + "\"";
    const auto aside = moveAside (file);
    if (! aside)
    {
        if (readInstead != nullptr)
            for (const auto& value : reading.kept.values)
                readInstead->set (value.name, value.text);
        addToNotice (notMovedNotice (name, reading, describe (reading.unreadable), restored));
        return false;
    }

    // Written even when empty: a later start then knows that what could be
    // read took the file's place (see earlierCopyNotice).
    const auto copy = settingsText (reading.kept.values);
    const bool copied = qorv::userFiles::writeReplacing (file, copy.getData(), copy.getSize())
                     && ! reading.kept.values.empty();
    const auto keptAs = "\"" + asideName (file, aside->number).getFileName() + "\"";
    addToNotice (movedAsideNotice (name, keptAs, reading, restored, copied), aside);
    return true;
}

void tellOfCopiesNotTold (const juce::File& file, int64_t maxBytes, const RestoredValues& restored,
                          const std::function<bool (const MovedCopy&)>& told)
{
    std::vector<std::pair<time_t, MovedCopy>> untold;
    const auto& named = pendingNotice().copies;
    for (const auto& [changed, copy] : copiesWithChanges (file))
        if (std::find (named.begin(), named.end(), copy) == named.end() && ! told (copy))
            untold.emplace_back (changed, copy);
    if (untold.empty())
        return;

    // The newest is the one a start that ended early left. Any others come
    // from before copies were recorded as told.
    std::stable_sort (untold.begin(), untold.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<MovedCopy> others;
    for (size_t i = 1; i < untold.size(); ++i)
        others.push_back (untold[i].second);
    auto& notice = pendingNotice();
    addToNotice (earlierCopyNotice (file, asideName (file, untold.front().second.number), maxBytes, restored)
                     + otherCopiesSentence (file, others),
                 untold.front().second);
    notice.copies.insert (notice.copies.end(), others.begin(), others.end());
}

std::vector<MovedCopy> copiesOf (const juce::File& file)
{
    std::vector<MovedCopy> copies;
    for (auto& [changed, copy] : copiesWithChanges (file))
        copies.push_back (std::move (copy));
    return copies;
}

Notice takePendingNotice()
{
    auto notice = std::move (pendingNotice());
    pendingNotice() = {};
    return notice;
}

} // namespace velunk::settings
