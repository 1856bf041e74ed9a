#include "UserFiles.h"

#include <cstdlib>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace qorv::userFiles
{
namespace
{
juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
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
} // namespace

juce::File dataFolder()
{
#if JUCE_MAC
    return homeFolder().getChildFile ("Library").getChildFile ("Application Support").getChildFile ("VELUNK");
#elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("VELUNK");
#else
    const auto xdg = absoluteFromEnvironment ("XDG_DATA_HOME");
    const auto base = xdg != juce::File() ? xdg : homeFolder().getChildFile (".local").getChildFile ("share");
    return base.getChildFile ("VELUNK");
#endif
}

bool isSafeComponent (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.contains (".."))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

juce::String safeComponent (const juce::String& name, bool trim, bool legalise)
{
    auto s = trim ? name.trim() : name;
    if (s.trim().isEmpty())
        return {};
    if (legalise)
        s = juce::File::createLegalFileName (s);
    return isSafeComponent (s) ? s : juce::String();
}

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info {};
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

bool writeReplacing (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || (data == nullptr && numBytes > 0))
        return false;

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return false;

    // A short hidden name of its own that no listing picks up, rather than one
    // made from the target's name, which could be too long for the file system.
    const auto tempPath = folder.getNonexistentChildFile (
        ".velunk-write-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".tmp", false);
    juce::TemporaryFile temp (target, tempPath); // removes the temporary file on every way out

    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The stream does not report every short write (a partial write sets no
    // error): the size on disk is the proof that the whole file is there.
    if (temp.getFile().getSize() != (int64_t) numBytes)
        return false;

    // A rename in the same folder: the target is replaced whole or not at all.
    return temp.getFile().replaceFileIn (target);
}

} // namespace qorv::userFiles
