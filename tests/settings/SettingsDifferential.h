#pragma once

// A settings file's bytes, put through the check as the app starts, set
// against the framework's reader and against this file's own reading of the
// whole text, which shares no code with either. Used by the settings
// tests on mutated files and by the fuzz target (tests/fuzz).

#include "settings/SettingsCheck.h"
#include "settings/SettingsValues.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velunk::test
{

// Every value a settings text holds, read without the framework: the text
// must be one "PROPERTIES" document (its tag in any case) with nothing but
// white space, comments and processing instructions around it, each end tag
// naming the element it closes; the values are its "VALUE" children with a
// name, the last of a name kept, each the text of its "val" or, for one
// holding something, heldMark followed by "<" and the tag of the element it
// holds first, or by "text". None when the text is no such document, or
// holds markup this reading does not know.
constexpr char heldMark = '\x01';

inline std::optional<std::map<std::string, std::string>> valuesInText (const std::string& bytes,
                                                                       size_t* valueCount = nullptr)
{
    size_t count = 0;
    const auto text = bytes.substr (0, bytes.find ('\0'));
    const size_t n = text.size();
    size_t i = 0;
    const auto lower = [] (std::string s)
    {
        for (auto& c : s)
            c = (char) (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return s;
    };
    // As the framework's reader counts white space.
    const auto isSpace = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto isNameChar = [] (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    };
    const auto at = [&] (const char* s) { return text.compare (i, std::strlen (s), s) == 0; };
    const auto skipPast = [&] (const char* s)
    {
        const auto end = text.find (s, i);
        i = end == std::string::npos ? n : end + std::strlen (s);
        return end != std::string::npos;
    };
    // White space, comments and processing instructions; false on one unended.
    const auto skipMiscellany = [&]
    {
        for (;;)
        {
            while (i < n && isSpace (text[i]))
                ++i;
            if (at ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (at ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else
                return true;
        }
    };
    const auto name = [&]
    {
        const auto start = i;
        while (i < n && isNameChar (text[i]))
            ++i;
        return text.substr (start, i - start);
    };
    const auto appendUtf8 = [] (std::string& out, uint32_t c)
    {
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
            out += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
        else if (c < 0x10000)
            out += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
        else
            out += { (char) (0xf0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3f)), (char) (0x80 | ((c >> 6) & 0x3f)),
                     (char) (0x80 | (c & 0x3f)) };
    };
    // A quoted value with its references read; none on one this reading does not know.
    const auto quoted = [&]() -> std::optional<std::string>
    {
        if (i >= n || (text[i] != '"' && text[i] != '\''))
            return {};
        const char quote = text[i++];
        std::string value;
        while (i < n && text[i] != quote)
        {
            if (text[i] != '&')
            {
                value += text[i++];
                continue;
            }
            const auto semicolon = text.find (';', i);
            if (semicolon == std::string::npos)
                return {};
            const auto entity = lower (text.substr (i + 1, semicolon - i - 1));
            i = semicolon + 1;
            static const std::map<std::string, char> named {
                { "amp", '&' }, { "quot", '"' }, { "apos", '\'' }, { "lt", '<' }, { "gt", '>' }
            };
            if (const auto found = named.find (entity); found != named.end())
                value += found->second;
            else if (entity.size() > 1 && entity[0] == '#')
            {
                const bool hex = entity[1] == 'x';
                const auto digits = entity.substr (hex ? 2 : 1);
                if (digits.empty() || digits.size() > 8
                    || digits.find_first_not_of (hex ? "0123456789abcdef" : "0123456789") != std::string::npos)
                    return {};
                appendUtf8 (value, (uint32_t) std::stoul (digits, nullptr, hex ? 16 : 10));
            }
            else
                return {};
        }
        if (i >= n)
            return {};
        ++i;
        return value;
    };

    struct Open
    {
        std::string name;
        std::optional<std::string> valueName, val;
        std::string firstChild;
    };
    std::vector<Open> open;
    std::map<std::string, std::string> values;
    const auto isValue = [&] (const Open& element) {
        return open.size() == 1 && lower (element.name) == "value" && element.valueName && ! element.valueName->empty();
    };
    const auto childFound = [&] (const std::string& what)
    {
        if (! open.empty() && open.back().firstChild.empty())
            open.back().firstChild = what;
    };

    if (! skipMiscellany() || ! at ("<") || at ("<!"))
        return {};
    for (bool rootEnded = false; ! rootEnded;)
    {
        if (i >= n)
            return {};
        if (text[i] != '<')
        {
            while (i < n && isSpace (text[i]))
                ++i;
            if (i < n && text[i] != '<')
            {
                childFound (std::string (1, heldMark) + "text");
                i = std::min (n, text.find ('<', i));
            }
        }
        else if (at ("<!--"))
        {
            if (! skipPast ("-->"))
                return {};
        }
        else if (at ("<![CDATA["))
        {
            childFound (std::string (1, heldMark) + "text");
            if (! skipPast ("]]>"))
                return {};
        }
        else if (at ("</"))
        {
            i += 2;
            if (open.empty() || name() != open.back().name)
                return {};
            while (i < n && isSpace (text[i]))
                ++i;
            if (i >= n || text[i] != '>')
                return {};
            ++i;
            const auto element = open.back();
            open.pop_back();
            if (isValue (element))
            {
                values[*element.valueName] = element.firstChild.empty() ? element.val.value_or ("")
                                                                        : element.firstChild;
                ++count;
            }
            rootEnded = open.empty();
        }
        else
        {
            ++i;
            Open element { name(), {}, {}, {} };
            if (element.name.empty())
                return {};
            childFound (std::string (1, heldMark) + "<" + element.name);
            bool ended = false;
            for (;;)
            {
                while (i < n && isSpace (text[i]))
                    ++i;
                if (at ("/>") || at (">"))
                {
                    ended = at ("/>");
                    i += ended ? 2 : 1;
                    break;
                }
                const auto attribute = name();
                while (i < n && isSpace (text[i]))
                    ++i;
                if (attribute.empty() || i >= n || text[i++] != '=')
                    return {};
                while (i < n && isSpace (text[i]))
                    ++i;
                auto value = quoted();
                if (! value)
                    return {};
                if (attribute == "name" && ! element.valueName)
                    element.valueName = *value;
                if (attribute == "val" && ! element.val)
                    element.val = *value;
            }
            if (open.empty() && lower (element.name) != "properties")
                return {};
            if (ended && isValue (element))
            {
                values[*element.valueName] = element.val.value_or ("");
                ++count;
            }
            rootEnded = ended && open.empty();
            if (! ended)
                open.push_back (std::move (element));
        }
    }

    if (! skipMiscellany() || i < n)
        return {};
    if (valueCount != nullptr)
        *valueCount = count;
    return values;
}

// A plug-in state as the host keeps it: the framework's state block (its
// magic, the text's length, the text and a zero byte) in its base 64.
inline juce::String stateInBase64 (const std::string& xml)
{
    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) xml.size());
    block.write (xml.data(), xml.size());
    block.writeByte (0);
    return block.getMemoryBlock().toBase64Encoding();
}

// A patch state of about bytes, holding a name: factory program 5, its
// parameters' values.
inline std::string patchState (size_t bytes, const std::string& name = "Kept Patch")
{
    std::string xml = "<PARAMS preset=\"5\" patchName=\"" + name + "\">";
    for (int i = 0; xml.size() + 40 < bytes; ++i)
        xml += "<PARAM id=\"p" + std::to_string (i) + "\" value=\"" + std::to_string (i % 97) + ".25\"/>";
    return xml + "</PARAMS>";
}

// A patch as the host keeps it, and the host's settings file as the
// framework writes it, holding that patch, an audio set-up, a window
// position and a note the framework writes in part as references: what the
// damaged files start from.
inline juce::String patchToDamage()
{
    return stateInBase64 (patchState (300));
}

inline bool writeHostSettings (const juce::File& file)
{
    auto options = velunk::settings::hostSettingsOptions();
    options.millisecondsBeforeSaving = -1; // saved below, with no timer to outlive the framework
    juce::PropertiesFile host (file, options);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    host.setValue ("audioSetup", &setup);
    host.setValue ("filterState", patchToDamage());
    host.setValue ("windowX", 12);
    host.setValue ("notes", juce::String::fromUTF8 ("\xe6\xa5\xbd & \"<\xce\xa9>\" \xf0\x9f\x8e\xb9"));
    return host.save();
}

// Whether the text holds the patch's value as the host writes it, once,
// outside comments, processing instructions and character data, and no other
// value of its name: then the patch must be kept.
inline bool holdsThePatchIntact (const std::string& text, const std::string& patch)
{
    const auto element = "<VALUE name=\"filterState\" val=\"" + patch + "\"/>";
    const auto at = text.find (element);
    if (at == std::string::npos || text.find ("filterState") != at + 13
        || text.find ("filterState", at + 14) != std::string::npos)
        return false;
    for (const auto& [opens, closes] : { std::pair { "<!--", "-->" }, { "<?", "?>" }, { "<![CDATA[", "]]>" } })
    {
        const auto opened = text.rfind (opens, at);
        if (opened != std::string::npos && text.find (closes, opened + std::strlen (opens)) > at)
            return false;
    }
    return true;
}

// Which bytes of a settings text stand as markup: outside comments,
// processing instructions, character data and quoted values (the quote that
// opens a value stands outside it).
inline std::vector<bool> markupPlaces (const std::string& text)
{
    std::vector<bool> markup (text.size(), false);
    bool inTag = false;
    char quote = 0;
    for (size_t i = 0; i < text.size();)
    {
        if (quote != 0)
        {
            quote = text[i++] == quote ? 0 : quote;
            continue;
        }
        if (! inTag)
        {
            bool skipped = false;
            for (const auto& [opens, closes] : { std::pair { "<!--", "-->" }, { "<?", "?>" }, { "<![CDATA[", "]]>" } })
                if (text.compare (i, std::strlen (opens), opens) == 0)
                {
                    const auto end = text.find (closes, i + std::strlen (opens));
                    i = end == std::string::npos ? text.size() : end + std::strlen (closes);
                    skipped = true;
                    break;
                }
            if (skipped)
                continue;
        }
        markup[i] = true;
        if (! inTag)
            inTag = text[i] == '<';
        else if (text[i] == '"' || text[i] == '\'')
            quote = text[i];
        else if (text[i] == '>')
            inTag = false;
        ++i;
    }
    return markup;
}

// Whether the markup of the text (not another value's text) holds what
// stands at one of its places.
inline bool inMarkup (const std::string& text, const std::string& what)
{
    const auto markup = markupPlaces (text);
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + 1))
        if (markup[at])
            return true;
    return false;
}

// Whether the text holds a value of the patch's name with something in it,
// however damaged, or the patch's text as some element's value, whatever
// its tag or name.
inline bool namesAPatch (const std::string& text, const std::string& patch)
{
    const std::string start = "name=\"filterState\" val=\"";
    const auto markup = markupPlaces (text);
    for (auto at = text.find (start); at != std::string::npos; at = text.find (start, at + 1))
        if (markup[at] && at + start.size() < text.size() && text[at + start.size()] != '"')
            return true;
    return ! patch.empty() && (inMarkup (text, "val=\"" + patch + "\"") || inMarkup (text, "val='" + patch + "'"));
}

// What is wrong with what the check, its salvage and the framework make of
// these bytes as the stand-alone host's settings file; empty when nothing is.
// A file the check passes, the framework reads whole: every value the text
// holds (valuesInText), as that reading has it, and no more values at once
// than its reader takes. Whatever takes a refused file's place passes the
// check, and so does what the framework then writes back of it, which reads
// back the same. The patch is kept wherever its value is intact; a refused
// file is kept as it was, named in the one notice, and a file passed is not
// told of; a patch in use after the start is one the state reader takes, and
// one the file held that is not in use fails the check and is named in the
// notice.
inline std::string whatGoesWrong (const juce::File& file, const std::string& bytes, const std::string& patch)
{
    namespace settings = velunk::settings;
    const auto limit = settings::maxHostSettingsBytes;
    const auto& restored = settings::hostRestoredValues();
    const auto options = settings::hostSettingsOptions();
    const auto readByTheFramework = [&] { return juce::PropertiesFile (file, options).getAllProperties(); };
    const auto refusedCopies = [&]
    { return file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.refused*"); };

    file.deleteFile();
    for (const auto& aside : refusedCopies())
        aside.deleteFile();
    {
        // Empty as well: the framework's own writer would delete the file instead.
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
        out.write (bytes.data(), (std::streamsize) bytes.size());
        if (! out.good())
            return "the file could not be written";
    }

    size_t valuesRead = 0;
    const auto inText = valuesInText (bytes, &valuesRead);
    const bool passed = settings::isReadableSettingsFile (file, limit, restored);
    if (passed)
    {
        if (! inText)
            return "passed, but the text is not one settings document read whole";
        if (valuesRead > (size_t) settings::maxReadValues)
            return "passed, but the framework's reader would look up " + std::to_string (valuesRead) + " values";
        const auto read = readByTheFramework();
        if (read.size() != (int) inText->size())
            return "passed, but the framework reads " + std::to_string (read.size()) + " values of the text's "
                 + std::to_string (inText->size());
        for (const auto& [name, text] : *inText)
        {
            const auto value = read.getValue (juce::String::fromUTF8 (name.c_str()), "\x02");
            const bool same = text.empty() || text[0] != heldMark
                                ? value.toStdString() == text
                                : (text[1] == '<' ? value.startsWith (juce::String::fromUTF8 (text.c_str() + 1))
                                                  : value.isNotEmpty());
            if (! same)
                return "passed, but the framework reads value \"" + name + "\" otherwise";
        }
    }

    if (! settings::moveAsideUnlessReadable (file, limit, restored))
        return "a regular file was not moved aside";
    const auto notice = settings::takePendingNotice().text;
    if (passed != notice.isEmpty())
        return passed ? "passed, but the user was told" : "refused without a word";

    if (! passed)
    {
        const auto copies = refusedCopies();
        juce::MemoryBlock kept;
        if (copies.size() != 1 || ! copies[0].loadFileAsData (kept) || ! kept.matches (bytes.data(), bytes.size()))
            return "refused, but not kept as it was";
        if (! notice.contains ("\"" + copies[0].getFileName() + "\""))
            return "refused, but the notice does not name the copy";
    }
    if (file.existsAsFile())
        if (const auto inUse = readByTheFramework().getValue ("filterState", {});
            inUse.isNotEmpty() && ! settings::isReadablePluginState (inUse))
            return "a patch the state reader refuses is in use";

    if (file.exists())
    {
        if (! settings::isReadableSettingsFile (file, limit, restored))
            return "what took the file's place fails the check";
        juce::StringPairArray read;
        {
            juce::PropertiesFile host (file, options);
            read = host.getAllProperties();
            if (! host.save())
                return "the framework could not write the file back";
        }
        if (! settings::isReadableSettingsFile (file, limit, restored))
            return "what the framework wrote back fails the check";
        if (readByTheFramework() != read)
            return "what the framework wrote back reads otherwise";
    }

    if (! patch.empty() && holdsThePatchIntact (bytes, patch)
        && readByTheFramework().getValue ("filterState", {}) != juce::String (patch))
        return "the patch was lost although its value was intact";
    if (namesAPatch (bytes, patch) && readByTheFramework().getValue ("filterState", {}).isEmpty())
    {
        if (passed)
            return "passed, but a patch the file held is not in use";
        if (! notice.contains ("The saved patch"))
            return "a patch the file held is not in use, and the notice does not say so";
    }
    return {};
}

} // namespace velunk::test
