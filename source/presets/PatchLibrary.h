#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qorv
{

// The user's patch files: one ".qzp" file (the patch state XML) per patch, in
// category folders under one root. Static functions without state; failures
// come back as an empty file, an empty list or a null element, never thrown.
//
// Category and patch names come from the user and from patch files, so every
// name is checked before it becomes a path: a name that is blank, "." or "..",
// holds a separator or a control character, or would make a hidden file is
// refused. What is written, read or moved to the trash is always a file
// directly in one of the root's category folders as the user arranged them: a
// category folder that is a link to a folder elsewhere (a shared folder, say)
// is followed like any other. A patch file that is itself a link is read
// through it, replaced by a file of its own when saved over, and moved to the
// trash as the link alone.
class PatchLibrary
{
public:
    PatchLibrary() = delete;

    // Patch files above this size are not listed and not read.
    static constexpr int64_t maxPatchFileBytes = 16 * 1024 * 1024;

    // The category of the user's own saves: the quick save's folder, and a
    // save's when no category is given.
    static constexpr const char* myPatches = "My Patches";

    // "…/VELUNK/Patches" in the user's data folder (not created).
    static juce::File root();

    // The standard categories: the seven factory categories and "My Patches".
    static const juce::StringArray& standardCategories();

    // Creates the root and the standard category folders; existing ones stay.
    static void ensureFolders();

    // The names of the root's category folders, sorted ignoring case. Makes
    // the standard folders first. Folders whose names could not be used as a
    // category (hidden ones among them) are left out.
    static juce::StringArray categories();

    // The ".qzp" files directly in a category folder, sorted by name ignoring
    // case. Files that are hidden, empty, too large, unreadable or plainly not
    // XML are left out. Empty (and nothing created) for a missing folder.
    static juce::Array<juce::File> patches (const juce::String& category);

    // Writes xml as it is to the category folder (the trimmed category, or
    // "My Patches" when that is blank) under the legal file name made from the
    // trimmed name plus ".qzp", replacing a file of that name. The file written,
    // or an empty file when the name or category is refused or the write fails.
    static juce::File save (const juce::String& category, const juce::String& name, const juce::XmlElement& xml);

    // Why save refuses this patch name, as a sentence that quotes it for the
    // user; empty when save can store a patch under it.
    static juce::String whyRefused (const juce::String& name);

    // When the legal file name differs from the trimmed name, save keeps the
    // name as typed in the written copy's "patchName", so that a later save
    // can tell what the file was saved under; the note says the name it is
    // saved under (empty when the name is kept or refused).
    static juce::String renamedNote (const juce::String& name);

    // The name a patch file was saved under: its "patchName" when that names
    // this very file once made legal, else the file's own name.
    static juce::String savedUnder (const juce::File& file);

    // Why saving under name in category would replace a file saved under
    // another name (one the legal file name step made the same), as a
    // sentence; empty when save may replace what is there, as it does a file
    // saved under the same name.
    static juce::String whyNotReplaced (const juce::String& category, const juce::String& name);

    // Writes xml as a new file in root's "My Patches" under the legal name made
    // from name, numbered when taken so no file is replaced, after setting its
    // "patchName" to the chosen file name. The file, or an empty file.
    static juce::File saveNew (const juce::File& root, const juce::String& name, juce::XmlElement& xml);

    // Reads a patch file of the library through the safe XML reader. Null when
    // the file lies outside root(), is not a ".qzp" file, is too large, does
    // not parse, or holds another document than a patch state.
    static std::unique_ptr<juce::XmlElement> load (const juce::File& file);

    // Moves a patch file of the library to the user's trash. False, touching
    // nothing, for any file that is not one of the library's patch files.
    static bool moveToTrash (const juce::File& file);
};

} // namespace qorv
