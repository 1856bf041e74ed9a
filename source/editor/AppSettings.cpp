#include "editor/AppSettings.h"

#include "frame/SafeXml.h"
#include "presets/UserFiles.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velunk::settings
{
namespace
{
// Far above anything this file holds; a larger one is not ours.
constexpr int64_t maxSettingsBytes = 64 * 1024;

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VELUNK";
    options.filenameSuffix = "settings";
    options.folderName = "VELUNK";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

constexpr const char* valueTag = "VALUE";

bool startsWith (const char* text, size_t n, size_t at, const char* s) noexcept
{
    const auto len = std::strlen (s);
    return at + len <= n && std::memcmp (text + at, s, len) == 0;
}

// The index just past the first occurrence of s at or after from; npos when none.
size_t skipPast (const char* text, size_t n, size_t from, const char* s) noexcept
{
    const auto len = std::strlen (s);
    for (auto k = from; k + len <= n; ++k)
        if (std::memcmp (text + k, s, len) == 0)
            return k + len;
    return std::string::npos;
}

// The index just past the '>' of the tag that starts at from, quoted values
// skipped whole; npos when the tag never ends. With atBrokenTag, a '<' on the
// way, quoted or not (a value the framework writes never holds one), ends the
// search: its index is returned, the tag left unfinished.
size_t endOfTag (const char* text, size_t n, size_t from, bool atBrokenTag = false) noexcept
{
    char quote = 0;
    for (auto k = from + 1; k < n; ++k)
    {
        if (atBrokenTag && text[k] == '<')
            return k;
        if (quote != 0)
            quote = text[k] == quote ? 0 : quote;
        else if (text[k] == '"' || text[k] == '\'')
            quote = text[k];
        else if (text[k] == '>')
            return k + 1;
    }
    return std::string::npos;
}

// The framework's settings reader first reads only a file's first bytes,
// this many, and takes the file as settings only when it finds the root there
// and that root is "PROPERTIES"; on any other file it reads no settings, and
// later writes its defaults over it.
constexpr size_t readerLookAhead = 8192;

// Where the root's start tag ends in a document the safe reader took, whose
// prolog holds only white space, comments and processing instructions.
size_t endOfRootStartTag (const char* text, size_t n) noexcept
{
    for (size_t i = 0; i < n;)
    {
        const auto* next = static_cast<const char*> (std::memchr (text + i, '<', n - i));
        if (next == nullptr)
            break;
        i = (size_t) (next - text);
        if (startsWith (text, n, i, "<!--"))
            i = skipPast (text, n, i + 4, "-->");
        else if (startsWith (text, n, i, "<?"))
            i = skipPast (text, n, i + 2, "?>");
        else
            return endOfTag (text, n, i);
    }
    return std::string::npos;
}

void appendUtf8 (std::string& out, uint32_t c)
{
    char bytes[4];
    const auto n = (size_t) juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) c);
    juce::CharPointer_UTF8 (bytes).write ((juce::juce_wchar) c);
    out.append (bytes, n);
}

// The text of a refused file as UTF-8 for salvage: a UTF-8 byte-order mark is
// dropped, and a file that starts with a UTF-16 one is decoded, leaving out
// any code unit that is no part of a character.
std::string textForSalvage (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto n = data.getSize();
    const bool little = n >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;
    const bool big = n >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff;
    if (! little && ! big)
    {
        const size_t skip = n >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
        return std::string (reinterpret_cast<const char*> (bytes) + skip, n - skip);
    }

    std::string out;
    out.reserve (n / 2);
    auto unitAt = [&] (size_t k)
    { return (uint32_t) (little ? bytes[k] | (bytes[k + 1] << 8) : (bytes[k] << 8) | bytes[k + 1]); };
    for (size_t k = 2; k + 1 < n; k += 2)
    {
        const auto unit = unitAt (k);
        if (unit >= 0xd800 && unit <= 0xdbff && k + 3 < n)
        {
            const auto low = unitAt (k + 2);
            if (low >= 0xdc00 && low <= 0xdfff)
            {
                appendUtf8 (out, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                k += 2;
            }
        }
        else if (unit != 0 && (unit < 0xd800 || unit > 0xdfff))
            appendUtf8 (out, unit);
    }
    return out;
}

// A settings document holding only the given values, each a "VALUE" element
// with a name, as the framework reads them; null when there are none.
std::unique_ptr<juce::XmlElement> documentOf (std::vector<std::unique_ptr<juce::XmlElement>> values)
{
    auto xml = std::make_unique<juce::XmlElement> ("PROPERTIES");
    for (auto& value : values)
        if (value != nullptr && value->hasTagName (valueTag) && value->getStringAttribute ("name").isNotEmpty())
            xml->addChildElement (value.release());
    return xml->getNumChildElements() > 0 ? std::move (xml) : nullptr;
}

// The values of a file refused as a whole that can still be read: each
// "VALUE" element is cut out of the text and read by the safe reader on its
// own, so damage elsewhere (bytes that are not text, a document type, deep
// or wide markup, padding the framework's reader never reads past, a broken
// tag) costs only the value it lies in. Markup that never ends is stepped
// over; each byte is read a bounded number of times.
std::unique_ptr<juce::XmlElement> salvage (const juce::MemoryBlock& data)
{
    const auto text = textForSalvage (data);
    const auto* t = text.data();
    const auto n = text.size();
    const auto tagLength = std::strlen (valueTag) + 1;

    // The end of the construct at i that ends with terminator, npos when
    // none is left. A search that fails once finds none further on either,
    // so it is not made again.
    // A search that found one is not made again while it lies ahead.
    struct Terminator
    {
        const char* text;
        bool left = true;
        size_t lastFrom = std::string::npos, lastFound = std::string::npos;
    };
    Terminator comment { "-->" }, instruction { "?>" }, data_ { "]]>" }, closing { "</VALUE" }, opening { "<VALUE" };
    const auto pastNext = [t, n] (Terminator& end, size_t from)
    {
        if (end.lastFound != std::string::npos && from >= end.lastFrom
            && from + std::strlen (end.text) <= end.lastFound)
            return end.lastFound;
        const auto found = end.left ? skipPast (t, n, from, end.text) : std::string::npos;
        end.left = found != std::string::npos;
        end.lastFrom = from;
        end.lastFound = found;
        return found;
    };

    std::vector<std::unique_ptr<juce::XmlElement>> values;
    for (size_t i = 0; i < n;)
    {
        const auto* next = static_cast<const char*> (std::memchr (t + i, '<', n - i));
        if (next == nullptr)
            break;
        i = (size_t) (next - t);

        size_t end = std::string::npos;
        if (startsWith (t, n, i, "<!--"))
            end = pastNext (comment, i + 4);
        else if (startsWith (t, n, i, "<?"))
            end = pastNext (instruction, i + 2);
        else if (startsWith (t, n, i, "<![CDATA["))
            end = pastNext (data_, i + 9);
        else
        {
            end = endOfTag (t, n, i, true);
            const bool whole = end != std::string::npos && t[end - 1] == '>' && end - i > tagLength;
            const bool isValue = whole && startsWith (t, n, i + 1, valueTag) && t[i + tagLength] != 0
                              && std::strchr (" \t\r\n/>", t[i + tagLength]) != nullptr;
            // One whose end tag was lost would take in the values up to the
            // next one's: it is left, and they are read on their own. So no
            // byte is parsed twice.
            auto valueEnd = end;
            if (isValue && t[end - 2] != '/')
            {
                const auto close = pastNext (closing, end);
                const auto nextValue = pastNext (opening, end);
                const bool ownEnd = close != std::string::npos && (nextValue == std::string::npos || nextValue > close);
                valueEnd = ownEnd ? endOfTag (t, n, close - tagLength - 1, true) : std::string::npos;
            }
            if (isValue && valueEnd != std::string::npos && t[valueEnd - 1] == '>')
            {
                auto value = safeXml::parse (t + i, valueEnd - i);
                if (value != nullptr && value->getChildByName (valueTag) == nullptr)
                {
                    values.push_back (std::move (value));
                    end = valueEnd;
                }
            }
        }
        // Past what was read, or past the '<' alone when it began nothing whole.
        i = end != std::string::npos && end > i ? end : i + 1;
    }
    return documentOf (std::move (values));
}

// What the framework would read from a file, as a document this system has
// checked: the file's own document when the safe reader takes it as settings
// and the framework's reader would see it; else (whole == false) what salvage
// finds. Either way without the values whose markup the safe reader refuses
// (a value is kept as an attribute, or as the child element the safe reader
// has just read; the framework parses any attribute value that holds markup
// as XML, when it reads the host's audio set-up and whenever it writes the
// file back). Null when the file cannot be read or nothing in it can.
std::unique_ptr<juce::XmlElement> readSettings (const juce::File& file, int64_t maxBytes, bool& whole)
{
    whole = false;
    juce::MemoryBlock data;
    if (! qorv::userFiles::readCapped (file, maxBytes, data))
        return {};

    // A document the safe reader takes whole is found by the framework's
    // first look when its root's start tag ends within the bytes that look
    // reads. One that the limit cuts is refused even where that look would
    // still find the root (cut between attributes): cut inside a hexadecimal
    // character reference, the look reads past the end of its buffer.
    auto xml = safeXml::parse (data.getData(), data.getSize());
    if (xml != nullptr && xml->hasTagName ("PROPERTIES")
        && endOfRootStartTag (static_cast<const char*> (data.getData()), data.getSize()) <= readerLookAhead)
    {
        whole = true;
    }
    else if (xml != nullptr && xml->hasTagName ("PROPERTIES"))
    {
        // Read whole, but not by the framework: only its values are kept.
        std::vector<std::unique_ptr<juce::XmlElement>> values;
        for (auto* value : xml->getChildWithTagNameIterator (valueTag))
            values.push_back (std::make_unique<juce::XmlElement> (*value));
        xml = documentOf (std::move (values));
    }
    else
    {
        xml = salvage (data);
    }
    if (xml == nullptr)
        return {};

    for (auto* value = xml->getFirstChildElement(); value != nullptr;)
    {
        auto* next = value->getNextElement();
        const auto text = value->getStringAttribute ("val");
        if (text.containsChar ('<') && safeXml::parse (text) == nullptr)
        {
            xml->removeChildElement (value, true);
            whole = false;
        }
        value = next;
    }
    return xml;
}

// Sentences for the user on settings files moved aside, not yet shown.
juce::StringArray& pendingNotices()
{
    static juce::StringArray notices;
    return notices;
}

// Renamed within its folder: a rename opens nothing, so a pipe or a huge file
// moves as fast as any other, and it never replaces an earlier refused file.
// The name it now has; none when it could not be moved.
juce::File moveAside (const juce::File& file)
{
    for (int n = 1; n < 1000; ++n)
    {
        const auto aside = file.getSiblingFile (file.getFileName() + refusedSuffix
                                                + (n > 1 ? "-" + juce::String (n) : juce::String()));
        if (aside.exists() || aside.isSymbolicLink())
            continue;
        return std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0
                 ? aside
                 : juce::File();
    }
    return {};
}

juce::File usableSettingsFile (const juce::File& file)
{
    return moveAsideUnlessReadable (file, maxSettingsBytes) ? file : juce::File();
}
} // namespace

juce::PropertiesFile& appSettings()
{
    static std::unique_ptr<juce::PropertiesFile> current;
    static juce::File currentFolder;

    const auto folder = qorv::userFiles::settingsFolder();
    if (current == nullptr || folder != currentFolder)
    {
        if (current != nullptr)
            current->saveIfNeeded();

        const auto options = settingsOptions();
        const auto file = folder.getChildFile (options.applicationName + "." + options.filenameSuffix);
        current = std::make_unique<juce::PropertiesFile> (usableSettingsFile (file), options);
        currentFolder = folder;
    }
    return *current;
}

bool loadWithSavedLook()
{
    auto& file = appSettings();
    if (! file.containsKey (loadWithSavedLookKey))
        return loadWithSavedLookDefault;
    return safeXml::readFlag (juce::var (file.getValue (loadWithSavedLookKey)));
}

void setLoadWithSavedLook (bool on)
{
    if (appSettings().containsKey (loadWithSavedLookKey) && loadWithSavedLook() == on)
        return;
    auto& file = appSettings();
    file.setValue (loadWithSavedLookKey, on);
    file.saveIfNeeded();
}

bool isReadableSettingsFile (const juce::File& file, int64_t maxBytes)
{
    bool whole = false;
    return ! file.exists() || (readSettings (file, maxBytes, whole) != nullptr && whole);
}

bool moveAsideUnlessReadable (const juce::File& file, int64_t maxBytes)
{
    if (file == juce::File() || ! file.exists())
        return true;

    bool whole = false;
    const auto kept = readSettings (file, maxBytes, whole);
    if (kept != nullptr && whole)
        return true;

    const auto name = "\"" + file.getFullPathName() + "\"";
    const auto aside = moveAside (file);
    if (aside == juce::File())
    {
        pendingNotices().add ("The settings file " + name
                              + " could not be read or moved aside, so settings are not saved this time.");
        return false;
    }

    bool copied = false;
    if (kept != nullptr)
    {
        juce::MemoryOutputStream text;
        kept->writeTo (text);
        copied = qorv::userFiles::writeReplacing (file, text.getData(), text.getDataSize());
    }
    pendingNotices().add (
        copied ? "The settings file " + name
                     + " was damaged: what could be read from it is in use, and the file as it was is kept as \""
                     + aside.getFileName() + "\"."
               : "The settings file " + name + " could not be read, so the defaults are in use; the file is kept as \""
                     + aside.getFileName() + "\".");
    return true;
}

juce::String takeNotice()
{
    const auto text = pendingNotices().joinIntoString (" ");
    pendingNotices().clear();
    return text;
}

juce::PropertiesFile::Options hostSettingsOptions()
{
    // As the framework's stand-alone application sets them up.
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options;
}

} // namespace velunk::settings
