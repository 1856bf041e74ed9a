#include "settings/SettingsCheck.h"

#include "frame/SafeXml.h"
#include "presets/UserFiles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace velunk::settings
{
namespace
{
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

enum class ByteOrderMark
{
    none,
    utf8,
    utf16LittleEndian,
    utf16BigEndian
};

ByteOrderMark byteOrderMarkOf (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto n = data.getSize();
    if (n >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return ByteOrderMark::utf8;
    if (n >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
        return ByteOrderMark::utf16LittleEndian;
    if (n >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
        return ByteOrderMark::utf16BigEndian;
    return ByteOrderMark::none;
}

// The text of a refused file as UTF-8 for salvage: a UTF-8 byte-order mark is
// dropped, and a file that starts with a UTF-16 one is decoded, leaving out
// any code unit that is no part of a character.
std::string textForSalvage (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const auto n = data.getSize();
    const auto mark = byteOrderMarkOf (data);
    const bool little = mark == ByteOrderMark::utf16LittleEndian;
    if (mark == ByteOrderMark::none || mark == ByteOrderMark::utf8)
    {
        const size_t skip = mark == ByteOrderMark::utf8 ? 3 : 0;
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

// A value as the framework's settings reader keeps it.
struct Value
{
    juce::String name, text;
};
using Values = std::vector<Value>;

// What the framework's settings reader makes of a "VALUE" element: its name,
// and as its text its first child written on one line, else its "val". One
// with neither is not read: its "val" was damaged, and what it held is not
// in the file.
std::optional<Value> valueOf (const juce::XmlElement& element)
{
    const auto* child = element.getFirstChildElement();
    if (child == nullptr && ! element.hasAttribute ("val"))
        return {};
    return Value { element.getStringAttribute ("name"),
                   child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                    : element.getStringAttribute ("val") };
}

// As the framework's reader keeps the values it reads one after another: one
// without a name is passed over, and of those of one name, the last one's
// text stands in the first one's place.
Values lastOfEachName (Values values)
{
    std::unordered_map<juce::String, size_t> at;
    Values kept;
    for (auto& value : values)
    {
        if (value.name.isEmpty())
            continue;
        const auto [where, added] = at.emplace (value.name, kept.size());
        if (added)
            kept.push_back (std::move (value));
        else
            kept[where->second].text = std::move (value.text);
    }
    return kept;
}

// The values of a settings document, as the framework reads them (its
// children of the tag in any case, as it compares tags), in their order.
Values valuesOf (const juce::XmlElement& document)
{
    Values values;
    for (auto* element : document.getChildWithTagNameIterator (valueTag))
        if (auto value = valueOf (*element))
            values.push_back (std::move (*value));
    return values;
}

// Whether the framework reads all that a document holds: it reads only a
// "VALUE" with a name and either a "val" or one element, and drops anything
// else when it writes the file back. A damaged tag leaves such a stray.
bool holdsOnlyValues (const juce::XmlElement& document)
{
    const auto isValue = [] (const juce::XmlElement& e)
    {
        if (! e.hasTagName (valueTag) || e.getStringAttribute ("name").isEmpty())
            return false;
        const auto* child = e.getFirstChildElement();
        if (e.hasAttribute ("val"))
            return e.getNumAttributes() == 2 && child == nullptr;
        return e.getNumAttributes() == 1 && child != nullptr && ! child->isTextElement()
            && child->getNextElement() == nullptr;
    };
    if (document.getNumAttributes() != 0)
        return false;
    for (auto* child : document.getChildIterator())
        if (child->isTextElement() ? child->getText().containsNonWhitespaceChars() : ! isValue (*child))
            return false;
    return true;
}

// Whether a value's text holds markup, which the framework parses as XML
// when it reads the host's audio set-up and whenever it writes the file back.
bool holdsMarkup (const juce::String& text)
{
    return std::strchr (text.toRawUTF8(), '<') != nullptr;
}

// Whether the framework's writer writes each character of the text as it is
// (as its own table has it, asked once for each ASCII character).
bool writtenAsItIs (const juce::String& text)
{
    static const auto asItIs = []
    {
        std::array<bool, 128> table {};
        for (int c = 1; c < (int) table.size(); ++c)
        {
            const auto character = juce::String::charToString ((juce::juce_wchar) c);
            juce::XmlElement element ("V");
            element.setAttribute ("v", character);
            table[(size_t) c] = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                             == "<V v=\"" + character + "\"/>";
        }
        return table;
    }();
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
        if ((unsigned char) *p >= asItIs.size() || ! asItIs[(size_t) *p])
            return false;
    return true;
}

// The settings document the framework writes of these values, byte for byte:
// a text that reads as XML becomes a child element, any other a "val". Its
// writer spells each character outside plain ASCII, and a few within, as a
// character reference, so what it writes may be far larger than what it read
// and cost the reader far more. Asked only how it reads, a "val" written
// character for character is left empty and only counted: the reader's
// counts are the same either way.
struct WrittenBack
{
    juce::MemoryBlock text;
    int64_t bytes = 0;
};

WrittenBack writtenBack (const Values& values, bool onlyToRead)
{
    WrittenBack written;
    juce::XmlElement document ("PROPERTIES");
    // Prepended from the last: each append would walk the list so far.
    for (auto value = values.rbegin(); value != values.rend(); ++value)
    {
        auto* element = new juce::XmlElement (valueTag);
        element->setAttribute ("name", value->name);
        if (auto child = holdsMarkup (value->text) ? safeXml::parse (value->text) : nullptr)
            element->addChildElement (child.release());
        else if (onlyToRead && writtenAsItIs (value->text))
        {
            element->setAttribute ("val", juce::String());
            written.bytes += (int64_t) value->text.getNumBytesAsUTF8();
        }
        else
            element->setAttribute ("val", value->text);
        document.prependChildElement (element);
    }
    juce::MemoryOutputStream text;
    document.writeTo (text);
    written.text = text.getMemoryBlock();
    written.bytes += (int64_t) written.text.getSize();
    return written;
}

// Whether the framework's reader takes values of these names at once: it
// looks each one up among those it read before, comparing their names.
bool fitsTheReader (int values, int64_t nameBytes)
{
    return values <= maxReadValues && nameBytes <= maxReadNameBytes;
}

bool fitsTheReader (const Values& values)
{
    int64_t nameBytes = 0;
    for (const auto& value : values)
        nameBytes += (int64_t) value.name.getNumBytesAsUTF8();
    return values.size() <= (size_t) maxReadValues && fitsTheReader ((int) values.size(), nameBytes);
}

// The same for a document, every value it holds with a name counted, as the
// framework's reader looks up each of them, those of one name again.
bool fitsTheReader (const juce::XmlElement& document)
{
    int values = 0;
    int64_t nameBytes = 0;
    for (auto* element : document.getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute ("name");
        if (name.isEmpty())
            continue;
        ++values;
        nameBytes += (int64_t) name.getNumBytesAsUTF8();
        if (! fitsTheReader (values, nameBytes))
            return false;
    }
    return true;
}

bool passesAsWritten (const Values& values, int64_t maxBytes)
{
    if (! fitsTheReader (values))
        return false;
    const auto written = writtenBack (values, true);
    return written.bytes <= maxBytes && safeXml::takesWhole (written.text.getData(), written.text.getSize());
}

// The values the app and the framework's stand-alone host read from their
// settings files, as they name them, the patch first.
std::vector<const char*> valuesInUse()
{
    std::vector<const char*> names;
    for (const auto& value : hostRestoredValues())
        names.push_back (value.name);
    names.push_back (loadWithSavedLookKey);
    names.push_back (toldCopiesKey);
    return names;
}

// What of the values goes into a settings file that the framework may then
// read, and write back, and that still passes the check: all of them when
// written back they fit; else all but those that alone would not fit; else,
// when they are still more than a file can hold (or more values than the
// framework's reader takes at once), those the app and its host read. The
// values kept, and the names of those left out.
struct Kept
{
    Values values;
    juce::StringArray leftOut;
};

Kept keepWhatFits (Values values, int64_t maxBytes)
{
    Kept kept;
    if (passesAsWritten (values, maxBytes))
    {
        kept.values = std::move (values);
        return kept;
    }

    // Values beyond what the framework's reader takes at once cannot all stay
    // whatever else is left out: none is weighed on its own then.
    if (values.size() > (size_t) maxReadValues)
        kept.values = std::move (values);
    else
    {
        for (auto& value : values)
        {
            if (passesAsWritten ({ value }, maxBytes))
                kept.values.push_back (std::move (value));
            else
                kept.leftOut.add (value.name);
        }
        if (passesAsWritten (kept.values, maxBytes))
            return kept;
    }

    Values inUse;
    for (const auto* name : valuesInUse())
    {
        const auto value = std::find_if (kept.values.begin(), kept.values.end(),
                                         [name] (const Value& v) { return v.name == name; });
        if (value == kept.values.end())
            continue;
        inUse.push_back (*value);
        if (! passesAsWritten (inUse, maxBytes))
            inUse.pop_back();
    }
    for (const auto& value : kept.values)
        if (std::find_if (inUse.begin(), inUse.end(), [&value] (const Value& v) { return v.name == value.name; })
            == inUse.end())
            kept.leftOut.add (value.name);
    kept.values = std::move (inUse);
    return kept;
}

// Both readers end the text at its first zero byte: whatever follows one,
// but more zero bytes and white space, would go unread.
bool nothingFollowsTheEnd (const char* text, size_t n)
{
    const auto* end = text + n;
    return std::all_of (std::find (text, end, '\0'), end,
                        [] (char c) { return c == '\0' || c == ' ' || (c >= 9 && c <= 13); });
}

// Cuts each "VALUE" element out of a text and reads it on its own with the
// safe reader. Markup that never ends is stepped over; each byte is read a
// bounded number of times.
class ValueScan
{
public:
    ValueScan (const char* text, size_t size) : t (text), n (size) {}

    Values readAll()
    {
        Values values;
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
                end = pastNext (data, i + 9);
            else
                end = pastTag (i, values);
            // Past what was read, or past the '<' alone when it began nothing whole.
            i = end != std::string::npos && end > i ? end : i + 1;
        }
        return values;
    }

private:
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

    size_t pastNext (Terminator& end, size_t from) const
    {
        if (end.lastFound != std::string::npos && from >= end.lastFrom
            && from + std::strlen (end.text) <= end.lastFound)
            return end.lastFound;
        const auto found = end.left ? skipPast (t, n, from, end.text) : std::string::npos;
        end.left = found != std::string::npos;
        end.lastFrom = from;
        end.lastFound = found;
        return found;
    }

    // The end of the tag at i, or of the whole "VALUE" element it opens when
    // that reads on its own (added to values).
    size_t pastTag (size_t i, Values& values)
    {
        const auto tagLength = std::strlen (valueTag) + 1;
        const auto end = endOfTag (t, n, i, true);
        const bool whole = end != std::string::npos && t[end - 1] == '>' && end - i > tagLength;
        const bool isValue = whole && startsWith (t, n, i + 1, valueTag) && t[i + tagLength] != 0
                          && std::strchr (" \t\r\n/>", t[i + tagLength]) != nullptr;
        if (! isValue)
            return end;

        // One whose end tag was lost would take in the values up to the
        // next one's: it is left, and they are read on their own. So no
        // byte is parsed twice.
        auto valueEnd = end;
        if (t[end - 2] != '/')
        {
            const auto close = pastNext (closing, end);
            const auto nextValue = pastNext (opening, end);
            const bool ownEnd = close != std::string::npos && (nextValue == std::string::npos || nextValue > close);
            valueEnd = ownEnd ? endOfTag (t, n, close - tagLength - 1, true) : std::string::npos;
        }
        if (valueEnd == std::string::npos || t[valueEnd - 1] != '>')
            return end;

        auto element = safeXml::parseWhole (t + i, valueEnd - i);
        if (element == nullptr || element->getChildByName (valueTag) != nullptr)
            return end;
        if (auto value = valueOf (*element))
            values.push_back (std::move (*value));
        return valueEnd;
    }

    const char* const t;
    const size_t n;
    Terminator comment { "-->" }, instruction { "?>" }, data { "]]>" }, closing { "</VALUE" }, opening { "<VALUE" };
};

// The values of a file refused as a whole that can still be read, in their
// order. A text
// that is a settings document once a byte-order mark is dropped or UTF-16 is
// decoded is read as the framework would read it. Otherwise each "VALUE"
// element is cut out of the text and read by the safe reader on its own, so
// damage elsewhere (bytes that are not text, a document type, deep or wide
// markup, padding the framework's reader never reads past, a broken tag, text
// after the root) costs only the value it lies in.
Values salvage (const juce::MemoryBlock& data)
{
    const auto text = textForSalvage (data);
    const auto* t = text.data();
    const auto n = text.size();

    // Without a mark, the text is the file's, which the safe reader refused.
    const auto mark = byteOrderMarkOf (data);
    if (auto document = mark != ByteOrderMark::none && nothingFollowsTheEnd (t, n) ? safeXml::parseWhole (t, n)
                                                                                   : nullptr;
        document != nullptr && document->hasTagName ("PROPERTIES"))
        return valuesOf (*document);

    auto values = ValueScan (t, n).readAll();
    // A UTF-16 mark before bytes that are no UTF-16 (two bytes of damage at
    // the start of a file the app wrote) would cost every value: the bytes
    // after it are then read as they are.
    const bool noneNamed = std::none_of (values.begin(), values.end(),
                                         [] (const Value& v) { return v.name.isNotEmpty(); });
    if (noneNamed && (mark == ByteOrderMark::utf16LittleEndian || mark == ByteOrderMark::utf16BigEndian))
        values = ValueScan (static_cast<const char*> (data.getData()) + 2, data.getSize() - 2).readAll();
    return values;
}

bool markupIsSafe (const Value& value)
{
    return ! holdsMarkup (value.text) || safeXml::parse (value.text) != nullptr;
}

// What the framework would read from a file, checked. The file passes whole
// when the safe reader takes it whole as settings, the framework's reader
// would see it and take its values at once, each restored value present is
// readable, and what the framework writes back of its values passes again.
// Otherwise what takes its place: the values of the file's document, or
// those that salvage finds, without any whose markup the safe reader refuses
// or restored value that cannot be read, as much of them as fits when
// written back (see keepWhatFits). Damaged when it fails for any other
// reason than such a value; unreadable names how the user knows each one.
struct Reading
{
    bool whole = false;
    bool damaged = true;
    Kept kept;
    std::vector<const RestoredValue*> unreadable;
};

// Whether a value's text can be read as the reader of r reads it.
bool readableAs (const RestoredValue& r, const Value& value)
{
    return value.text.isNotEmpty() && r.readable (value.text) && markupIsSafe (value);
}

// A saved patch the file holds that would not be in use: the patch's own
// value (the last of its name) is missing, empty or unreadable, while an
// earlier one of its name holds text, or a value of another name holds a
// patch (its name damaged). The host would start on a new patch and write
// it over the file at quit. Those values are taken out of the file's values,
// in its order, and the patch's entry is returned, to be told as not read.
std::vector<const RestoredValue*> takeOutStrayPatches (Values& values, const RestoredValues& restored)
{
    std::vector<const RestoredValue*> found;
    for (const auto& r : restored)
    {
        if (r.instead == nullptr)
            continue;
        const auto own = std::find_if (values.rbegin(), values.rend(),
                                       [&r] (const Value& v) { return v.name == r.name; });
        if (own != values.rend() && readableAs (r, *own))
            continue;
        const auto ownAt = own == values.rend() ? values.size() : (size_t) (values.rend() - own) - 1;
        Values left;
        for (size_t i = 0; i < values.size(); ++i)
            if (i == ownAt || values[i].text.isEmpty() || (values[i].name != r.name && ! readableAs (r, values[i])))
                left.push_back (std::move (values[i]));
        if (left.size() != values.size())
            found.push_back (&r);
        values = std::move (left);
    }
    return found;
}

// Takes out the values of restored that are present but cannot be read, and
// returns their entries with those already found, in restored's order.
std::vector<const RestoredValue*> takeOutUnreadable (Values& values, const RestoredValues& restored,
                                                     std::vector<const RestoredValue*> failed)
{
    values.erase (std::remove_if (values.begin(), values.end(),
                                  [&] (const Value& value)
                                  {
                                      for (const auto& r : restored)
                                          if (value.name == r.name && value.text.isNotEmpty()
                                              && ! (markupIsSafe (value) && r.readable (value.text)))
                                          {
                                              failed.push_back (&r);
                                              return true;
                                          }
                                      return false;
                                  }),
                  values.end());
    std::vector<const RestoredValue*> inOrder;
    for (const auto& r : restored)
        if (std::find (failed.begin(), failed.end(), &r) != failed.end())
            inOrder.push_back (&r);
    return inOrder;
}

// Whether a file's text names a value: its name in quotes, as a "VALUE"
// element's name stands, in the bytes as they are or as salvage reads them.
class NamedValues
{
public:
    explicit NamedValues (const juce::MemoryBlock& data)
        : raw (static_cast<const char*> (data.getData()), data.getSize()),
          decoded (byteOrderMarkOf (data) != ByteOrderMark::none ? textForSalvage (data) : std::string())
    {
    }

    bool names (const char* name) const
    {
        for (const char quote : { '"', '\'' })
        {
            const auto quoted = quote + std::string (name) + quote;
            if (raw.find (quoted) != std::string_view::npos || decoded.find (quoted) != std::string::npos)
                return true;
        }
        return false;
    }

    // Whether a "val" in the text holds a base-64 text that readable takes,
    // whatever tag or name stands around it (both may be damaged).
    bool holds (bool (*readable) (const juce::String&)) const
    {
        return holdsIn (raw, readable) || holdsIn (decoded, readable);
    }

private:
    static bool holdsIn (std::string_view text, bool (*readable) (const juce::String&))
    {
        constexpr std::string_view base64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        for (auto at = text.find ("val="); at != std::string_view::npos; at = text.find ("val=", at + 4))
        {
            const auto open = at + 4;
            if (open >= text.size() || (text[open] != '"' && text[open] != '\''))
                continue;
            const auto close = text.find (text[open], open + 1);
            if (close == std::string_view::npos)
                return false;
            const auto candidate = text.substr (open + 1, close - open - 1);
            if (! candidate.empty() && candidate[0] >= '0' && candidate[0] <= '9'
                && candidate.find_first_not_of (base64) == std::string_view::npos
                && readable (juce::String (candidate.data(), candidate.size())))
                return true;
        }
        return false;
    }

    const std::string_view raw;
    const std::string decoded;
};

// A restored value the file names (the patch: or holds, under any name)
// that what takes its place lacks, whatever kept it out (a bad byte, a broken
// tag, markup in its text, want of room), could not be read as far as the
// user can tell: it is told as such, with the values that could not be read,
// in restored's order, rather than left to a notice that reads as if all were
// in use. Those it adds are no longer told as left out for want of room.
std::vector<const RestoredValue*> missingFromTheCopy (Reading& reading, const juce::MemoryBlock& data,
                                                      const RestoredValues& restored)
{
    std::vector<const RestoredValue*> told;
    const NamedValues text (data);
    for (const auto& r : restored)
    {
        const bool unreadable = std::find (reading.unreadable.begin(), reading.unreadable.end(), &r)
                             != reading.unreadable.end();
        // The patch is kept only with something in it: an empty one is read
        // as none.
        const bool kept = std::any_of (reading.kept.values.begin(), reading.kept.values.end(),
                                       [&r] (const Value& v)
                                       { return v.name == r.name && (r.instead == nullptr || v.text.isNotEmpty()); });
        const bool named = text.names (r.name) || (r.instead != nullptr && text.holds (r.readable));
        if (unreadable || (! kept && named))
        {
            told.push_back (&r);
            reading.kept.leftOut.removeString (r.name);
        }
    }
    return told;
}

Reading readSettings (const juce::File& file, int64_t maxBytes, const RestoredValues& restored)
{
    juce::MemoryBlock data;
    if (! qorv::userFiles::readCapped (file, maxBytes, data))
        return {};

    // A document the safe reader takes whole is found by the framework's
    // first look when its root's start tag ends within the bytes that look
    // reads. One that the limit cuts is refused even where that look would
    // still find the root (cut between attributes): cut inside a hexadecimal
    // character reference, the look reads past the end of its buffer.
    const auto* text = static_cast<const char*> (data.getData());
    Reading reading;
    Values values;
    if (auto xml = nothingFollowsTheEnd (text, data.getSize()) ? safeXml::parseWhole (text, data.getSize()) : nullptr;
        xml != nullptr && xml->hasTagName ("PROPERTIES"))
    {
        reading.damaged = endOfRootStartTag (text, data.getSize()) > readerLookAhead || ! fitsTheReader (*xml)
                       || ! holdsOnlyValues (*xml);
        values = valuesOf (*xml);
    }
    else
    {
        values = salvage (data);
    }

    auto strays = takeOutStrayPatches (values, restored);
    values = lastOfEachName (std::move (values));
    reading.unreadable = takeOutUnreadable (values, restored, std::move (strays));
    const auto count = values.size();
    values.erase (std::remove_if (values.begin(), values.end(), [] (const Value& v) { return ! markupIsSafe (v); }),
                  values.end());
    reading.damaged = reading.damaged || values.size() != count;
    reading.kept = keepWhatFits (std::move (values), maxBytes);
    reading.damaged = reading.damaged || ! reading.kept.leftOut.isEmpty();
    reading.whole = ! reading.damaged && reading.unreadable.empty();
    if (! reading.whole)
        reading.unreadable = missingFromTheCopy (reading, data, restored);
    return reading;
}

// Of restored values that could not be read: "The saved patch", "The saved
// patch and the audio set-up" (each told once), the same within a sentence
// ("the saved patch", with "is" or "are"), and how the app starts without
// them: "on a new patch", "without them, on a new patch", "without it".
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

// A copy as lstat finds it (a link is not followed), with when it last changed.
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

// Renamed within its folder: a rename opens nothing, so a pipe or a huge file
// moves as fast as any other, and it never replaces an earlier refused file.
// The copy; none when the file could not be moved.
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

// The notice on a file that failed but could not be moved aside, which this
// run reads from as far as it could be read and never writes: what is in use,
// and that the values it holds that are not in use are still in the file.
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

// The notice on a file moved aside as keptAs, with copied when what could be
// read from it took its place; when names the start that did it, when it was
// not this one.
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
// as that start would have told it. A start that ended before what could be
// read took the file's place left no file there: nothing of the copy is in
// use then.
juce::String earlierCopyNotice (const juce::File& file, const juce::File& aside, int64_t maxBytes,
                                const RestoredValues& restored)
{
    const auto name = "\"" + file.getFullPathName() + "\"";
    const auto keptAs = "\"" + aside.getFileName() + "\"";
    const auto reading = readSettings (aside, maxBytes, restored);
    if (file.existsAsFile() && ! reading.whole)
        return movedAsideNotice (name, keptAs, reading, restored, ! reading.kept.values.empty(),
                                 " at an earlier start");

    juce::String held;
    juce::MemoryBlock data;
    if (qorv::userFiles::readCapped (aside, maxBytes, data))
    {
        const NamedValues text (data);
        for (const auto& r : restored)
            if (r.instead != nullptr && held.isEmpty() && (text.names (r.name) || text.holds (r.readable)))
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

bool isReadableSettingsFile (const juce::File& file, int64_t maxBytes, const RestoredValues& restored)
{
    return ! file.exists() || readSettings (file, maxBytes, restored).whole;
}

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

    // Written even with nothing in it: a file beside the copy tells a later
    // start that what could be read took its place (see earlierCopyNotice).
    const auto copy = writtenBack (reading.kept.values, false).text;
    const bool copied = qorv::userFiles::writeReplacing (file, copy.getData(), copy.getSize())
                     && ! reading.kept.values.empty();
    const auto keptAs = "\"" + asideName (file, aside->number).getFileName() + "\"";
    addToNotice (movedAsideNotice (name, keptAs, reading, restored, copied), aside);
    return true;
}

void tellOfCopiesNotTold (const juce::File& file, int64_t maxBytes, const RestoredValues& restored,
                          const std::function<bool (const MovedCopy&)>& told)
{
    if (file == juce::File())
        return;
    std::vector<std::pair<time_t, MovedCopy>> untold;
    for (int n = 1; n < maxAsideNames; ++n)
    {
        time_t changed = 0;
        const auto copy = copyAt (file, n, &changed);
        if (! copy)
            continue;
        const auto& named = pendingNotice().copies;
        if (std::find (named.begin(), named.end(), *copy) == named.end() && ! told (*copy))
            untold.emplace_back (changed, *copy);
    }
    if (untold.empty())
        return;

    // The newest is the one a start that ended early left; any others came
    // from starts before this way of telling.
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
    if (file != juce::File())
        for (int n = 1; n < maxAsideNames; ++n)
            if (const auto copy = copyAt (file, n))
                copies.push_back (*copy);
    return copies;
}

Notice takePendingNotice()
{
    auto notice = std::move (pendingNotice());
    pendingNotice() = {};
    return notice;
}

} // namespace velunk::settings
