/*
 * Keeps patch files in category folders under one root. Names are made legal and turned into paths
 * before anything is written, and every read, write and trash move goes through the check that a
 * file sits one folder below the root with the patch extension. save and saveNew serialise the XML
 * and write it through writeXml. load reads a capped number of bytes and accepts only a
 * patch-state root element. patches filters a folder listing with a cheap look at each file's
 * first bytes.
 */
#include "PatchLibrary.h"

#include "UserFiles.h"
#include "frame/SafeXml.h"
#include "frame/StateKeys.h"
#include "frame/Utf8Text.h"

#include <algorithm>

namespace qorv
{
namespace
{
const juce::String patchExtension { ".qzp" };

// A cheap look at the start of a file, so that a listing can leave out files
// that are plainly not patch files without parsing every one of them.
bool looksLikeXml (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    // Reads at most 256 bytes; for a shorter file n is smaller, and no check below looks past n. A
    // UTF-8 byte order mark is skipped, then spaces, tabs and line breaks. A file holding a byte
    // order mark, a newline and then '<' passes at index 4. A file whose first non-blank byte is
    // anything but '<', or whose first 256 bytes are all blank, is left out.
    char head[256] {};
    const auto n = in.read (head, (int) sizeof (head));
    int i = 0;
    if (n >= 3 && (unsigned char) head[0] == 0xef && (unsigned char) head[1] == 0xbb && (unsigned char) head[2] == 0xbf)
        i = 3;
    while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    return i < n && head[i] == '<';
}

bool isListablePatchFile (const juce::File& file)
{
    if (! userFiles::isSafeComponent (file.getFileNameWithoutExtension()) || ! userFiles::isRegularFile (file))
        return false;
    const auto size = file.getSize();
    // An empty file or one above maxPatchFileBytes fails before it is opened, so looksLikeXml
    // reads only files that passed the name and size checks.
    return size > 0 && size <= PatchLibrary::maxPatchFileBytes && looksLikeXml (file);
}

// A patch file lies exactly one category folder below the root, and both its
// names pass the same checks that saving applies.
bool isLibraryFile (const juce::File& file, const juce::File& root)
{
    const auto folder = file.getParentDirectory();
    // An empty root matches nothing, so every file is refused until a real root is given.
    return root != juce::File() && folder.getParentDirectory() == root
        && userFiles::isSafeComponent (folder.getFileName())
        && userFiles::isSafeComponent (file.getFileNameWithoutExtension()) && file.hasFileExtension (patchExtension);
}

juce::File writeXml (const juce::File& target, const juce::File& root, const juce::XmlElement& xml)
{
    if (! isLibraryFile (target, root))
        return {};

    juce::MemoryOutputStream text;
    xml.writeTo (text, juce::XmlElement::TextFormat());
    return userFiles::writeReplacing (target, text.getData(), text.getDataSize()) ? target : juce::File();
}

// The category folder save writes to and the file it writes, both empty when
// the name or the category is refused. Touches nothing.
std::pair<juce::File, juce::File> saveTarget (const juce::String& category, const juce::String& name)
{
    const auto fileName = userFiles::safeComponent (name, true, true);
    // The name is made legal and the category checked for valid UTF-8 before anything else; either
    // failure gives a pair of empty files.
    if (fileName.isEmpty() || ! velunk::utf8Text::isValid (category))
        return {};

    const auto trimmedCategory = category.trim();
    // A category that is blank once trimmed falls back to "My Patches"; any other category must
    // itself turn into a legal folder name.
    const auto folderName = trimmedCategory.isEmpty() ? juce::String (PatchLibrary::myPatches)
                                                      : userFiles::safeComponent (trimmedCategory, false, false);
    if (folderName.isEmpty())
        return {};

    const auto folder = userFiles::childFile (PatchLibrary::root(), folderName);
    return { folder, userFiles::childFile (folder, fileName + patchExtension) };
}
} // namespace

juce::File PatchLibrary::root()
{
    return userFiles::dataFolder().getChildFile ("Patches");
}

const juce::StringArray& PatchLibrary::standardCategories()
{
    static const juce::StringArray names { "Melodic",     "Sequences", "Songlines", "Rhythmic",
                                           "Atmospheric", "FX",        "Spectral",  myPatches };
    return names;
}

void PatchLibrary::ensureFolders()
{
    const auto r = root();
    r.createDirectory();
    for (const auto& name : standardCategories())
        r.getChildFile (name).createDirectory();
}

juce::StringArray PatchLibrary::categories()
{
    ensureFolders();

    juce::StringArray names;
    // Folder names that fail the component check are left out, not renamed.
    for (const auto& folder : userFiles::entriesOf (root(), true))
    {
        const auto name = folder.getFileName();
        if (userFiles::isSafeComponent (name))
            names.add (name);
    }
    names.sort (true);
    return names;
}

juce::Array<juce::File> PatchLibrary::patches (const juce::String& category)
{
    juce::Array<juce::File> files;
    const auto name = userFiles::safeComponent (category, false, false);
    if (name.isEmpty())
        return files;

    const auto r = root();
    const auto folder = userFiles::childFile (r, name);
    // A folder that is not below the root, or does not exist, gives an empty list, and nothing is
    // created.
    if (! folder.isAChildOf (r) || ! folder.isDirectory())
        return files;

    for (const auto& file : userFiles::entriesOf (folder, false, patchExtension))
        if (isListablePatchFile (file))
            files.add (file);

    // Sorted by name without the extension, ignoring case, so "beta" comes before "Gamma".
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension()) < 0; });
    return files;
}

juce::File PatchLibrary::save (const juce::String& category, const juce::String& name, const juce::XmlElement& xml)
{
    // Everything is checked before any folder is touched.
    const auto [folder, target] = saveTarget (category, name);
    // An empty target means saveTarget refused the name or category; returning here leaves the
    // disk untouched.
    if (target == juce::File())
        return {};

    ensureFolders();
    folder.createDirectory();

    const auto typed = name.trim();
    // When the file name already equals the trimmed name, xml is written as given. Otherwise a
    // copy records the typed name in patchName, so savedUnder can recover it later, and the
    // caller's element stays unchanged.
    if (target.getFileNameWithoutExtension() == typed)
        return writeXml (target, root(), xml);

    juce::XmlElement named (xml);
    named.setAttribute (velunk::stateKeys::patchName, typed);
    return writeXml (target, root(), named);
}

juce::String PatchLibrary::whyRefused (const juce::String& name)
{
    return userFiles::whyRefused (name, true, true);
}

juce::String PatchLibrary::renamedNote (const juce::String& name)
{
    return userFiles::renamedNote (name, true);
}

juce::String PatchLibrary::savedUnder (const juce::File& file)
{
    const auto own = file.getFileNameWithoutExtension();
    const auto xml = load (file);
    if (xml == nullptr)
        return own;
    const auto named = xml->getStringAttribute (velunk::stateKeys::patchName);
    // patchName counts only when it differs from the file's own name and safeComponent turns it
    // back into exactly that name. A patchName that names some other file gives the file's own
    // name, as does a file that does not load.
    return named != own && userFiles::safeComponent (named, true, true) == own ? named : own;
}

juce::String PatchLibrary::whyNotReplaced (const juce::String& category, const juce::String& name)
{
    const auto target = saveTarget (category, name).second;
    // With no file at the target there is nothing to replace, so no reason is returned. Otherwise
    // the check uses the name the existing file was saved under.
    if (! target.existsAsFile())
        return {};
    return userFiles::replacesAnother (name, target, savedUnder (target));
}

juce::File PatchLibrary::saveNew (const juce::File& libraryRoot, const juce::String& name, juce::XmlElement& xml)
{
    if (libraryRoot == juce::File())
        return {};

    const auto prefix = userFiles::safeComponent (name, false, true);
    if (prefix.isEmpty())
        return {};

    const auto folder = libraryRoot.getChildFile (myPatches);
    // Unlike save, this writes under the root passed in and creates only its "My Patches" folder;
    // writeXml then checks the target against that same root.
    if (! folder.createDirectory().wasOk())
        return {};

    const auto target = folder.getNonexistentChildFile (prefix, patchExtension, false);
    // The numbered name is stored in the caller's xml before writing, so the element keeps it even
    // when the write then fails.
    xml.setAttribute (velunk::stateKeys::patchName, target.getFileNameWithoutExtension());
    return writeXml (target, libraryRoot, xml);
}

std::unique_ptr<juce::XmlElement> PatchLibrary::load (const juce::File& file)
{
    if (! isLibraryFile (file, root()))
        return {};

    juce::MemoryBlock data;
    if (! userFiles::readCapped (file, maxPatchFileBytes, data))
        return {};

    // Any other document would replace the patch state with a tree of
    // another type.
    auto xml = velunk::safeXml::parse (data.getData(), data.getSize());
    if (xml == nullptr || xml->getTagName() != velunk::stateKeys::patchRoot)
        return {};
    return xml;
}

bool PatchLibrary::moveToTrash (const juce::File& file)
{
    // The library check runs first, so nothing outside the category folders is moved.
    return isLibraryFile (file, root()) && userFiles::moveToTrash (file);
}

} // namespace qorv
