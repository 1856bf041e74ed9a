/*
 * Maps a module kind and a preset name to a file under the user's data folder, and reads, writes,
 * lists and deletes those files. Every path is built by dirFor and fileFor. Both pass the names
 * through userFiles::safeComponent and refuse a file that would not lie directly in the kind's
 * folder; an empty juce::File marks the refusal. Reading goes from readCapped through an optional
 * BOM strip and UTF-8 decoding to parse, which keeps only lines whose key is one of the kind's
 * parameter suffixes and whose number is finite and fits a float. save writes format's lines, and
 * when the file name had to differ from the name, a first line keeping the typed name for
 * savedUnder.
 */
#include "ModulePresetStore.h"

#include "UserFiles.h"
#include "frame/ParameterLayout.h"
#include "frame/SafeXml.h"
#include "frame/Utf8Text.h"

#include <cfloat>
#include <cmath>

namespace qorv
{
namespace
{
const juce::String presetExtension { ".txt" };

// A key is written only if it is non-empty and free of "=", CR and LF, any of which would split or
// end its line. A key "a=b" would read back as key "a".
bool isUsableKey (const juce::String& key)
{
    return key.isNotEmpty() && ! key.containsAnyOf ("=\r\n");
}
} // namespace

juce::File ModulePresetStore::root()
{
    return userFiles::dataFolder().getChildFile ("Module Presets");
}

juce::File ModulePresetStore::dirFor (const juce::String& kind)
{
    const auto folderName = userFiles::safeComponent (kind, false, false);
    // A kind that safeComponent refuses yields an empty file, which callers test for before going
    // on.
    return folderName.isNotEmpty() ? root().getChildFile (folderName) : juce::File();
}

juce::File ModulePresetStore::fileFor (const juce::String& kind, const juce::String& name)
{
    const auto folder = dirFor (kind);
    const auto fileName = userFiles::safeComponent (name, false, true);
    if (folder == juce::File() || fileName.isEmpty())
        return {};

    const auto file = userFiles::childFile (folder, fileName + presetExtension);
    // The parent check keeps the result inside the kind's folder whatever childFile made of the
    // name. Any other result counts as a refusal.
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::String ModulePresetStore::whyRefused (const juce::String& name)
{
    return userFiles::whyRefused (name, false, true);
}

juce::StringArray ModulePresetStore::names (const juce::String& kind)
{
    juce::StringArray result;
    const auto folder = dirFor (kind);
    if (folder == juce::File() || ! folder.isDirectory())
        return result;

    for (const auto& file : userFiles::entriesOf (folder, false, presetExtension))
    {
        const auto name = file.getFileNameWithoutExtension();
        // Each listed file must lead back to itself through fileFor, be a regular file within
        // maxPresetFileBytes, and be readable. Hand-made names that map to another file are left
        // out.
        if (fileFor (kind, name) == file && userFiles::isRegularFile (file) && file.getSize() <= maxPresetFileBytes
            && file.hasReadAccess())
            result.add (name);
    }
    result.sortNatural();
    return result;
}

ModulePresetStore::Values ModulePresetStore::load (const juce::String& kind, const juce::String& name)
{
    const auto file = fileFor (kind, name);

    juce::MemoryBlock data;
    // Fails for a refused name (empty file), a missing file or one over the size cap, and the
    // preset is then empty.
    if (! userFiles::readCapped (file, maxPresetFileBytes, data))
        return {};

    auto* bytes = static_cast<const char*> (data.getData());
    auto size = data.getSize();
    // Drops a UTF-8 byte order mark (EF BB BF) so that it does not end up in front of the first
    // key.
    if (size >= 3 && (unsigned char) bytes[0] == 0xef && (unsigned char) bytes[1] == 0xbb
        && (unsigned char) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }
    const auto text = velunk::utf8Text::decode (bytes, size);
    // Bytes that do not decode as UTF-8 give no values.
    return text.has_value() ? parse (kind, *text) : Values();
}

ModulePresetStore::Values ModulePresetStore::parse (const juce::String& kind, const juce::String& text)
{
    Values values;
    // Checked again here because parse is also given text that never went through load, such as
    // the clipboard's.
    if (! velunk::utf8Text::isValid (text))
        return values;

    // A suffix that is no parameter of this kind could still name a parameter
    // of another module once appended to a key ("0.coarse" on "osc1" would be
    // "osc10.coarse"), so only the kind's own suffixes are taken.
    const auto tails = velunk::parameterTails (kind);

    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();
        // The key ends at the first "=": a line "a=b=1" has key "a".
        const auto eq = line.indexOfChar ('=');
        if (line.isEmpty() || eq < 0)
            continue;

        const auto key = line.substring (0, eq).trim();
        const auto number = velunk::safeXml::readNumber (line.substring (eq + 1).trim().toRawUTF8());
        // Rejects NaN, infinities and magnitudes beyond FLT_MAX, such as 1e39, which would not fit
        // the float stored below. It also rejects any key that is not one of the kind's suffixes.
        if (! number.has_value() || ! std::isfinite (*number) || std::abs (*number) > (double) FLT_MAX
            || ! tails.contains (key))
            continue;

        // A key repeated in the text is kept each time, in text order.
        values.emplace_back (key, (float) *number);
    }
    return values;
}

juce::String ModulePresetStore::format (const Values& values, const juce::String& lineBreak)
{
    juce::StringArray lines;
    for (const auto& [key, value] : values)
        if (isUsableKey (key) && std::isfinite (value))
            lines.add (key + "=" + juce::String (value, 6));
    return lines.joinIntoString (lineBreak);
}

bool ModulePresetStore::save (const juce::String& kind, const juce::String& name, const Values& values)
{
    const auto folder = dirFor (kind);
    const auto file = fileFor (kind, name);
    if (folder == juce::File() || file == juce::File())
        return false;

    // Creates the kind's folder before writing, which the first preset of a kind needs.
    folder.createDirectory();
    auto text = format (values, "\r\n");
    if (file.getFileNameWithoutExtension() != name)
        text = savedAsMark + name + "\r\n" + text;
    // The byte count is taken as UTF-8 to match the raw UTF-8 pointer.
    return userFiles::writeReplacing (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String ModulePresetStore::renamedNote (const juce::String& name)
{
    return userFiles::renamedNote (name, false);
}

juce::String ModulePresetStore::savedUnder (const juce::File& file)
{
    const auto own = file.getFileNameWithoutExtension();
    juce::MemoryBlock data;
    if (! userFiles::readCapped (file, maxPresetFileBytes, data))
        return own;

    const auto text = velunk::utf8Text::decode (static_cast<const char*> (data.getData()), data.getSize());
    if (! text.has_value())
        return own;
    // Only the first line counts, with a trailing CR removed so CR LF files match.
    const auto first = text->upToFirstOccurrenceOf ("\n", false, false).trimCharactersAtEnd ("\r");
    if (! first.startsWith (savedAsMark))
        return own;
    const auto named = first.fromFirstOccurrenceOf (savedAsMark, false, false);
    // The kept name is returned only when safeComponent turns it back into this file's own name. A
    // first line naming anything else falls back to the file name.
    return userFiles::safeComponent (named, false, true) == own ? named : own;
}

juce::String ModulePresetStore::whyNotReplaced (const juce::String& kind, const juce::String& name)
{
    const auto file = fileFor (kind, name);
    // With no existing file nothing would be replaced, so there is no objection.
    if (! file.existsAsFile())
        return {};
    return userFiles::replacesAnother (name, file, savedUnder (file));
}

bool ModulePresetStore::remove (const juce::String& kind, const juce::String& name)
{
    const auto file = fileFor (kind, name);
    // The name must equal the file name exactly, as names() lists it. A name that safeComponent
    // would change is refused, and so is anything that is not a regular file.
    if (file == juce::File() || file.getFileNameWithoutExtension() != name || ! userFiles::isRegularFile (file))
        return false;
    return file.deleteFile();
}

} // namespace qorv
