#include "settings/SettingsReading.h"

#include "frame/SafeXml.h"
#include "presets/UserFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
// skipped whole; npos when the tag never ends. With atBrokenTag, a '<' on
// the way ends the search at its index, even in quotes: no value the
// framework writes holds one.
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

// The framework's reader looks for the root in this many first bytes only.
// A file whose "PROPERTIES" root it does not find there reads as no
// settings, and the framework later writes its defaults over it.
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

// A refused file's text as UTF-8, for salvage. A UTF-8 byte-order mark is
// dropped; after a UTF-16 one the text is decoded, stray code units left out.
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

// A "VALUE" element as the framework reads it: its name, and its first child
// written on one line, else its "val". One with neither had its "val"
// damaged: the framework would read it as empty, so it is not read at all.
std::optional<Value> valueOf (const juce::XmlElement& element)
{
    const auto* child = element.getFirstChildElement();
    if (child == nullptr && ! element.hasAttribute ("val"))
        return {};
    return Value { element.getStringAttribute ("name"),
                   child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                    : element.getStringAttribute ("val") };
}

// Values as the framework's reader keeps them: one without a name is passed
// over, and of one name, the last one's text stands in the first one's place.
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

// A document's values in their order, as the framework reads them (it
// compares tags in any case).
Values valuesOf (const juce::XmlElement& document)
{
    Values values;
    for (auto* element : document.getChildWithTagNameIterator (valueTag))
        if (auto value = valueOf (*element))
            values.push_back (std::move (*value));
    return values;
}

// Whether the framework reads all that a document holds. It reads only a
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

// Whether a value's text holds markup. The framework parses that as XML when
// it writes the file back, and the host when it reads its audio set-up.
bool holdsMarkup (const juce::String& text)
{
    return std::strchr (text.toRawUTF8(), '<') != nullptr;
}

// Whether the framework's writer writes each character of the text as it is.
// Its own table says, asked once for each ASCII character.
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

// The settings document the framework writes of these values, byte for
// byte: a text that reads as XML becomes a child element, any other a "val".
// The writer spells characters beyond ASCII as references, so the file may
// grow far beyond what was read. Asked only how it reads (onlyToRead), a
// "val" written as it is is left empty and only counted: the reader's counts
// are the same.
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

// Whether the framework's reader takes values of these names at once. It
// looks each one up among those it read before, comparing names.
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

// The same for a document. Each value with a name counts, those of one name
// again, as the reader looks up each.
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

// The values the app and the stand-alone host read from their files, the
// patch first.
std::vector<const char*> valuesInUse()
{
    std::vector<const char*> names;
    for (const auto& value : hostRestoredValues())
        names.push_back (value.name);
    names.push_back (loadWithSavedLookKey);
    names.push_back (toldCopiesKey);
    return names;
}

// What of the values goes into a file that passes the check, read and
// written back by the framework. All of them when they fit; else all but
// those that alone would not. When they are still too many, only those the
// app and its host read.
Kept keepWhatFits (Values values, int64_t maxBytes)
{
    Kept kept;
    if (passesAsWritten (values, maxBytes))
    {
        kept.values = std::move (values);
        return kept;
    }

    // More values than the reader takes at once cannot all stay, whatever
    // else is left out: none is weighed on its own then.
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

// Both readers end the text at its first zero byte. Anything after it but
// zero bytes and white space would go unread.
bool nothingFollowsTheEnd (const char* text, size_t n)
{
    const auto* end = text + n;
    return std::all_of (std::find (text, end, '\0'), end,
                        [] (char c) { return c == '\0' || c == ' ' || (c >= 9 && c <= 13); });
}

// Cuts each "VALUE" element out of a text and reads it on its own with the
// safe reader. Markup that never ends is stepped over, so each byte is read
// a bounded number of times.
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
    // The end of the construct at i that ends with terminator; npos when none
    // is left. A search that failed, or found one still ahead, is not made
    // again: that keeps the scan linear.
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

        // One whose end tag was lost would take in the values up to the next
        // one's. It is left, and they are read on their own, so no byte is
        // parsed twice.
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

// The values that can still be read from a file refused as a whole, in
// their order. A document behind a byte-order mark, or in UTF-16, is read as
// the framework would read it. Otherwise each "VALUE" element is read on its
// own, so damage elsewhere costs only the value it lies in.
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
    // Two bytes of damage can make a UTF-16 mark before a file the app wrote.
    // Decoded, it would cost every value, so the bytes after it are read as
    // they are.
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

// Whether the host can read a value's text as r.
bool readableAs (const RestoredValue& r, const Value& value)
{
    return value.text.isNotEmpty() && r.readable (value.text) && markupIsSafe (value);
}

// A saved patch the file holds that would not be in use. The patch's own
// value (the last of its name) is missing, empty or unreadable, while an
// earlier one of its name holds text, or one of another name holds a patch.
// The host would then start on a new patch and write it over the file at
// quit. Those values are taken out, so what takes the file's place passes;
// the patch is returned, to be told as not read.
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

// Takes out the restored values that are present but cannot be read. Their
// entries, with those already failed, in restored's order.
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
// element's stands. The bytes are searched as they are and as salvage reads
// them.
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

    // Whether the file names the value or, for the saved patch, holds one
    // under any name: a "val" of base-64 text it reads. The tag and name
    // around it may be damaged.
    bool namesOrHolds (const RestoredValue& value) const
    {
        return names (value.name)
            || (value.instead != nullptr && (holdsIn (raw, value.readable) || holdsIn (decoded, value.readable)));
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

// The restored values to tell as not read, in restored's order: those that
// could not be read, and those the file names (or, the patch, holds) that
// its copy lacks. Whatever kept one out, the user only sees it gone, and a
// notice must not read as if all were in use. Those added are no longer told
// as left out for want of room.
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
        if (unreadable || (! kept && text.namesOrHolds (r)))
        {
            told.push_back (&r);
            reading.kept.leftOut.removeString (r.name);
        }
    }
    return told;
}

} // namespace

Reading readSettings (const juce::File& file, int64_t maxBytes, const RestoredValues& restored)
{
    juce::MemoryBlock data;
    if (! qorv::userFiles::readCapped (file, maxBytes, data))
        return {};

    // The framework's first look finds the root when its start tag ends in
    // the bytes that look reads. A tag the limit cuts is refused even where
    // the look would find the root: cut inside a hexadecimal character
    // reference, the look reads past the end of its buffer.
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

bool isReadableSettingsFile (const juce::File& file, int64_t maxBytes, const RestoredValues& restored)
{
    return ! file.exists() || readSettings (file, maxBytes, restored).whole;
}

juce::MemoryBlock settingsText (const Values& values)
{
    return writtenBack (values, false).text;
}

bool namesOrHolds (const juce::MemoryBlock& data, const RestoredValue& value)
{
    return NamedValues (data).namesOrHolds (value);
}

} // namespace velunk::settings
