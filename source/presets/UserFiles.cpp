#include "UserFiles.h"

#include "frame/Utf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if ! JUCE_WINDOWS
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qorv::userFiles
{
namespace
{
juce::String environment (const char* name)
{
    // A value that is not well-formed UTF-8 counts as unset.
    const char* value = std::getenv (name);
    return value != nullptr ? velunk::utf8Text::decode (value, std::strlen (value)).value_or (juce::String())
                            : juce::String();
}

juce::File absoluteFromEnvironment (const char* name)
{
    const auto value = environment (name);
    return juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
}

juce::File homeFolder()
{
    const auto home = absoluteFromEnvironment ("HOME");
    return home != juce::File() ? home : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

#if ! JUCE_MAC && ! JUCE_WINDOWS
// One of the user's base folders: the variable's path when it is absolute,
// else the fallback below the home folder.
juce::File xdgFolder (const char* variable, const char* belowHome)
{
    const auto xdg = absoluteFromEnvironment (variable);
    return xdg != juce::File() ? xdg : homeFolder().getChildFile (belowHome);
}

// A private folder, made when missing; true when it is a folder now.
bool makePrivateFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    return folder.isDirectory();
}

// A path as a trash record holds it: every byte outside the unreserved
// characters and "/" percent-escaped.
juce::String escapedPath (const juce::String& path)
{
    juce::String out;
    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
            out << (char) c;
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out << (char) c;
        else
            out << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return out;
}

// Takes a name in the trash that neither a trashed file nor its record
// holds yet: the record is made first, exclusively, so two trashings never
// share a name. The record's file, or an empty file.
juce::File claimTrashRecord (const juce::File& files, const juce::File& info, const juce::File& file,
                             juce::String& trashedName)
{
    const auto stem = file.getFileNameWithoutExtension(), extension = file.getFileExtension();
    for (int n = 1; n < 10000; ++n)
    {
        trashedName = n == 1 ? file.getFileName() : stem + "." + juce::String (n) + extension;
        if (files.getChildFile (trashedName).exists())
            continue;

        const auto record = info.getChildFile (trashedName + ".trashinfo");
        const int fd = ::open (record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {};
        ::close (fd);
        return record;
    }
    return {};
}
#endif

// Why a component cannot name a file or folder of its own inside its folder,
// as the end of a sentence; empty when it can. Dots elsewhere in a name
// ("Warm...", "A..B") lead nowhere: only a whole "." or ".." names a folder.
juce::String problemOf (const juce::String& name)
{
    if (! velunk::utf8Text::isValid (name))
        return "it holds bytes that are not text";
    if (name == "." || name == "..")
        return "\".\" and \"..\" stand for folders";
    if (name.startsWithChar ('.'))
        return "a name starting with \".\" makes a hidden file";

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '/' || c == '\\')
            return "\"/\" and \"\\\" lead into other folders";
        if (c < 0x20 || c == 0x7f)
            return "it holds a control character, such as a tab or a line break";
    }
    return {};
}

// The framework's legal file name, also cut short enough in UTF-8 for any
// file system, with room for an extension and a number.
juce::String legalName (const juce::String& name)
{
    auto s = juce::File::createLegalFileName (name);
    while (s.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        s = s.dropLastCharacters (1);
    return s;
}

// The name as safeComponent would take it, before its last check.
juce::String prepared (const juce::String& name, bool trim, bool legalise)
{
    auto s = trim ? name.trim() : name;
    if (s.trim().isEmpty())
        return {};
    return legalise ? legalName (s) : s;
}
// The hidden temporary files writeReplacing makes: ".velunk-write-", the hex
// of a random number (with a count when that name was taken) and ".tmp".
constexpr const char* temporaryPrefix = ".velunk-write-";
constexpr const char* temporarySuffix = ".tmp";

bool isOwnTemporaryName (const juce::String& name)
{
    if (! name.startsWith (temporaryPrefix) || ! name.endsWith (temporarySuffix))
        return false;
    const auto middle = name.substring ((int) std::strlen (temporaryPrefix),
                                        name.length() - (int) std::strlen (temporarySuffix));
    return middle.isNotEmpty() && middle.length() <= 24 && middle.containsOnly ("0123456789abcdefABCDEF_");
}

// A write killed between its write and its rename leaves its temporary file
// behind. One that has not changed for staleTemporaryAge belongs to no write
// still running (another process may be writing in the same folder right
// now, so a fresh one is left alone). Only a regular file of our own naming
// is removed, never what a link points at.
void removeIfStaleTemporary (const juce::File& folder, const juce::String& name)
{
#if ! JUCE_WINDOWS
    if (! isOwnTemporaryName (name))
        return;
    const auto path = folder.getFullPathName().trimCharactersAtEnd ("/") + "/" + name;
    struct stat info
    {
    };
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return;
    const auto age = juce::Time::getCurrentTime().toMilliseconds() - (juce::int64) info.st_mtime * 1000;
    if (age >= staleTemporaryAge.inMilliseconds())
        ::unlink (path.toRawUTF8());
#else
    juce::ignoreUnused (folder, name);
#endif
}

// The rename is only lasting once the folder's entry has reached the disk.
void syncFolder (const juce::File& folder)
{
#if ! JUCE_WINDOWS && ! JUCE_MAC
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
#else
    juce::ignoreUnused (folder);
#endif
}
} // namespace

juce::File dataFolder()
{
#if JUCE_MAC
    return homeFolder().getChildFile ("Library").getChildFile ("Application Support").getChildFile ("VELUNK");
#elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("VELUNK");
#else
    return xdgFolder ("XDG_DATA_HOME", ".local/share").getChildFile ("VELUNK");
#endif
}

juce::File settingsFolder()
{
#if JUCE_MAC || JUCE_WINDOWS
    return dataFolder();
#else
    return xdgFolder ("XDG_CONFIG_HOME", ".config").getChildFile ("VELUNK");
#endif
}

bool isSafeComponent (const juce::String& name)
{
    return name.isNotEmpty() && problemOf (name).isEmpty();
}

juce::File childFile (const juce::File& folder, const juce::String& component)
{
    if (folder == juce::File() || component.isEmpty())
        return {};
    const auto separator = juce::File::getSeparatorString();
    auto path = folder.getFullPathName();
    if (! path.endsWith (separator))
        path += separator;
    return juce::File::createFileWithoutCheckingPath (path + component);
}

juce::String renamedNote (const juce::String& name, bool trim)
{
    if (! velunk::utf8Text::isValid (name))
        return {};
    const auto given = trim ? name.trim() : name;
    const auto saved = safeComponent (name, trim, true);
    if (saved.isEmpty() || saved == given)
        return {};

    // Legalising drops the characters a file name cannot hold, each told
    // once, then cuts what is left to length.
    juce::String dropped, left;
    for (auto p = given.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = juce::String::charToString (*p);
        if (juce::File::createLegalFileName (c).isNotEmpty())
            left += c;
        else if (! dropped.containsChar (*p))
            dropped += c + " ";
    }
    dropped = dropped.trimEnd();
    const bool cut = saved != left;

    if (dropped.isEmpty())
        return "Saved as \"" + saved + "\": the name was cut to fit a file name.";
    return "Saved as \"" + saved + "\": a file name cannot hold " + dropped
         + (cut ? ", and the name was cut to fit one." : ".");
}

juce::String replacesAnother (const juce::String& typed, const juce::File& existing, const juce::String& savedUnder)
{
    const auto name = typed.trim();
    if (existing == juce::File() || ! existing.exists() || savedUnder == name)
        return {};
    return "\"" + name + "\" would replace \"" + savedUnder + "\", saved under the same file name \""
         + existing.getFileNameWithoutExtension() + "\".";
}

juce::String safeComponent (const juce::String& name, bool trim, bool legalise)
{
    if (! velunk::utf8Text::isValid (name))
        return {};
    const auto s = prepared (name, trim, legalise);
    return isSafeComponent (s) ? s : juce::String();
}

juce::String whyRefused (const juce::String& name, bool trim, bool legalise)
{
    // A name read from the disk may be anything; only well-formed text is
    // trimmed or shown.
    if (! velunk::utf8Text::isValid (name))
        return "The name cannot be used: it holds bytes that are not text.";

    const auto given = trim ? name.trim() : name;
    if (given.trim().isEmpty())
        return "Type a name to save under.";

    // Control characters would break the line the sentence is shown on.
    juce::String shown;
    for (auto p = given.getCharPointer(); ! p.isEmpty(); ++p)
        shown += (*p < 0x20 || *p == 0x7f) ? juce::juce_wchar (' ') : *p;

    const auto s = prepared (name, trim, legalise);
    const auto problem = s.isEmpty() ? juce::String ("none of its characters can be part of a file name")
                                     : problemOf (s);
    return problem.isEmpty() ? juce::String() : "\"" + shown + "\" cannot be used as a name: " + problem + ".";
}

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

bool readCapped (const juce::File& file, int64_t maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    if (! isRegularFile (file))
        return false;

    const auto size = file.getSize();
    if (size < 0 || size > maxBytes)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    // The file may grow between the size check and the read: read one byte past
    // the cap to notice.
    const auto read = in.readIntoMemoryBlock (out, (ssize_t) (maxBytes + 1));
    if (in.getStatus().failed() || (int64_t) read > maxBytes)
    {
        out.reset();
        return false;
    }
    return true;
}

juce::Array<juce::File> entriesOf (const juce::File& folder, bool folders, const juce::String& extension)
{
    juce::Array<juce::File> found;
#if JUCE_WINDOWS
    for (const auto& file :
         folder.findChildFiles (folders ? juce::File::findDirectories : juce::File::findFiles, false, "*" + extension))
        found.add (file);
#else
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return found;

    const auto prefix = folder.getFullPathName().trimCharactersAtEnd ("/") + "/";
    while (const auto* entry = ::readdir (dir))
    {
        const auto name = velunk::utf8Text::decode (entry->d_name, std::strlen (entry->d_name));
        if (! name.has_value() || *name == "." || *name == "..")
            continue;
        if (isOwnTemporaryName (*name))
        {
            removeIfStaleTemporary (folder, *name);
            continue;
        }
        if (! folders && ! name->endsWithIgnoreCase (extension))
            continue;

        // Not made through getChildFile, which would read a name like "~x" as another user's home.
        const auto file = juce::File::createFileWithoutCheckingPath (prefix + *name);
        if (file.isDirectory() == folders)
            found.add (file);
    }
    ::closedir (dir);
#endif
    return found;
}

void removeStaleTemporaries (const juce::File& folder)
{
#if ! JUCE_WINDOWS
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return;
    while (const auto* entry = ::readdir (dir))
        if (std::strncmp (entry->d_name, temporaryPrefix, std::strlen (temporaryPrefix)) == 0)
            if (const auto name = velunk::utf8Text::decode (entry->d_name, std::strlen (entry->d_name)))
                removeIfStaleTemporary (folder, *name);
    ::closedir (dir);
#else
    juce::ignoreUnused (folder);
#endif
}

bool writeReplacing (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || (data == nullptr && numBytes > 0))
        return false;

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return false;

    removeStaleTemporaries (folder);

    // A short hidden name of its own that no listing picks up, rather than one
    // made from the target's name, which could be too long for the file system.
    const auto tempPath = folder.getNonexistentChildFile (
        temporaryPrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), temporarySuffix,
        false);
    juce::TemporaryFile temp (target, tempPath); // removes the temporary file on every way out

    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;
        out.flush(); // also syncs the file to the disk, so the rename below never publishes an empty one
        if (out.getStatus().failed())
            return false;
    }

    // The stream does not report every short write (a partial write sets no
    // error): the size on disk is the proof that the whole file is there.
    if (temp.getFile().getSize() != (int64_t) numBytes)
        return false;

    // A rename in the same folder: the target is replaced whole or not at all.
    if (! temp.getFile().replaceFileIn (target))
        return false;
    syncFolder (folder);
    return true;
}

bool moveToTrash (const juce::File& file)
{
    if (! isRegularFile (file))
        return false;

#if JUCE_MAC || JUCE_WINDOWS
    return file.moveToTrash();
#else
    // The framework's own trash on Linux gives up when the folder is missing,
    // as on a fresh account, and leaves no record to restore the file by.
    const auto trash = xdgFolder ("XDG_DATA_HOME", ".local/share").getChildFile ("Trash");
    const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");
    trash.getParentDirectory().createDirectory();
    if (! makePrivateFolder (trash) || ! makePrivateFolder (files) || ! makePrivateFolder (info))
        return false;

    juce::String trashedName;
    const auto record = claimTrashRecord (files, info, file, trashedName);
    if (record == juce::File())
        return false;

    const auto text = "[Trash Info]\nPath=" + escapedPath (file.getFullPathName())
                    + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
    if (record.replaceWithText (text, false, false, "\n") && file.moveFileTo (files.getChildFile (trashedName)))
        return true;

    record.deleteFile();
    return false;
#endif
}

} // namespace qorv::userFiles
