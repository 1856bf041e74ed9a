#include "SafeXml.h"

#include "Utf8Text.h"

#include <array>
#include <cstring>

namespace velunk::safeXml
{
namespace
{
bool containsDeclarationsOrEntities (const char* text, size_t n)
{
    static constexpr const char* forbidden[] = { "<!DOCTYPE", "<!ENTITY" };
    for (auto* at = static_cast<const char*> (std::memchr (text, '<', n)); at != nullptr;
         at = static_cast<const char*> (std::memchr (at + 1, '<', n - (size_t) (at + 1 - text))))
    {
        const auto i = (size_t) (at - text);
        for (auto* word : forbidden)
        {
            const size_t len = std::strlen (word);
            size_t k = 0;
            while (k < len && i + k < n
                   && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) text[i + k])
                          == (juce::juce_wchar) word[k])
                ++k;
            if (k == len)
                return true;
        }
    }
    return false;
}

// A strict pass over the markup as the framework's parser will read it, which
// refuses what that parser would hang on or take long over, and whatever it
// would read differently from this pass (so the counts below are the parser's
// own). Comments and the prolog's processing instructions are skipped. The
// parser reads nothing after the root element's end and lets an end tag close
// whatever element is open; read whole, the text must hold nothing that this
// leaves unread: each end tag names the element it closes, and only white
// space, comments and processing instructions follow the root.
class StructureScan
{
public:
    StructureScan (const char* textToScan, size_t length, bool wholeText)
        : text (textToScan),
          n (length),
          whole (wholeText)
    {
    }

    bool withinLimits()
    {
        // Prolog: white space, comments and processing instructions, then the root.
        if (! skipMiscellany() || ! readStartTag())
            return false;

        while (depth > 0)
        {
            if (i >= n)
                return false;

            if (text[i] != '<')
            {
                if (! readText())
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! countElement() || ! skipPast (9, "]]>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                if (! readEndTag())
                    return false;
            }
            else if (! readStartTag()) // also refuses a processing instruction here: text after one hangs the parser
                return false;
        }
        return ! whole || (skipMiscellany() && i >= n);
    }

private:
    static bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    }

    bool startsWith (const char* s) const noexcept
    {
        const size_t len = std::strlen (s);
        return i + len <= n && std::memcmp (text + i, s, len) == 0;
    }

    bool skipPast (size_t from, const char* end) noexcept
    {
        const size_t len = std::strlen (end);
        for (size_t k = i + from; k + len <= n; ++k)
        {
            if (std::memcmp (text + k, end, len) == 0)
            {
                i = k + len;
                return true;
            }
        }
        return false;
    }

    void skipWhiteSpace() noexcept
    {
        while (i < n && isSpace (text[i]))
            ++i;
    }

    bool readName() noexcept
    {
        const size_t start = i;
        while (i < n && isNameChar (text[i]))
            ++i;
        return i > start;
    }

    bool countElement() noexcept { return ++elements <= maxElements; }

    // The framework's parser takes anything up to the next '>' as the end tag
    // of the innermost open element.
    bool readEndTag() noexcept
    {
        if (! whole)
        {
            if (! skipPast (2, ">"))
                return false;
            --depth;
            return true;
        }

        i += 2;
        const size_t start = i;
        const auto& open = openNames[(size_t) depth - 1];
        if (! readName() || i - start != open.length || std::memcmp (text + start, text + open.start, open.length) != 0)
            return false;
        skipWhiteSpace();
        if (! startsWith (">"))
            return false;
        ++i;
        --depth;
        return true;
    }

    // White space, comments and processing instructions; false on one that never ends.
    bool skipMiscellany() noexcept
    {
        for (;;)
        {
            skipWhiteSpace();
            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
                return true;
        }
    }

    // '<', a name, attributes (name = quoted value) and '>' or '/>'. Anything
    // else inside a tag, such as a comment or a processing instruction, which
    // the framework's parser would skip over, is refused.
    bool readStartTag()
    {
        ++i;
        const size_t nameStart = i;
        if (! readName() || ! countElement())
            return false;
        const size_t nameLength = i - nameStart;

        int attributes = 0;
        for (;;)
        {
            skipWhiteSpace();
            if (startsWith ("/>"))
            {
                i += 2;
                return true;
            }
            if (startsWith (">"))
            {
                ++i;
                if (depth >= maxDepth)
                    return false;
                openNames[(size_t) depth++] = { nameStart, nameLength };
                return true;
            }

            if (! readName())
                return false;
            skipWhiteSpace();
            if (! startsWith ("="))
                return false;
            ++i;
            skipWhiteSpace();
            if (! readQuotedValue())
                return false;

            if (++attributes > maxAttributesPerElement || ++totalAttributes > maxAttributes)
                return false;
        }
    }

    // The framework's parser builds an attribute value by appending to a string
    // once per entity reference and once per run between them, copying the
    // whole value each time; that work is what the budget bounds.
    bool readQuotedValue()
    {
        if (i >= n || (text[i] != '"' && text[i] != '\''))
            return false;
        const char quote = text[i++];
        const size_t start = i;
        int64_t referencesInValue = 0;

        while (i < n && text[i] != quote)
        {
            if (text[i] == '&')
            {
                if (! readReference())
                    return false;
                ++referencesInValue;
            }
            else
                ++i;
        }
        if (i >= n)
            return false;

        entityWork += referencesInValue * (int64_t) (i - start);
        ++i;
        return entityWork <= maxEntityWork;
    }

    // Character data up to the next markup; a run that holds more than white
    // space becomes an element of its own.
    bool readText()
    {
        bool content = false;
        while (i < n && text[i] != '<')
        {
            if (text[i] == '&')
            {
                if (! readReference())
                    return false;
                content = true;
            }
            else
            {
                content = content || ! isSpace (text[i]);
                ++i;
            }
        }
        return ! content || countElement();
    }

    // One of the five predefined entities, or a character reference to a
    // character XML allows. Any other '&' sends the framework's parser
    // searching for the next ';' wherever it is, so it is refused.
    bool readReference()
    {
        if (++references > maxEntityReferences)
            return false;

        ++i;
        for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const size_t len = std::strlen (name);
            // Letters in either case, as the framework's parser compares them.
            auto matches = [] (char c, char lower)
            { return c == lower || (c >= 'A' && c <= 'Z' && c + ('a' - 'A') == lower); };
            size_t k = 0;
            while (k < len && i + k < n && matches (text[i + k], name[k]))
                ++k;
            if (k == len)
            {
                i += len;
                return true;
            }
        }

        if (i >= n || text[i] != '#')
            return false;
        ++i;

        const bool hex = i < n && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;

        uint64_t code = 0;
        int digits = 0;
        for (; i < n && text[i] != ';'; ++i, ++digits)
        {
            const int d = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i])
                              : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
            if (d < 0 || digits >= (hex ? 8 : 12))
                return false;
            code = code * (hex ? 16u : 10u) + (uint64_t) d;
        }
        if (i >= n || digits == 0)
            return false;
        ++i;
        return (code >= 1 && code <= 0xd7ff) || (code >= 0xe000 && code <= 0x10ffff);
    }

    // Where each open element's name lies; only the entries below depth are read.
    struct Name
    {
        size_t start, length;
    };

    const char* text;
    size_t n;
    bool whole;
    size_t i = 0;
    int depth = 0;
    std::array<Name, (size_t) maxDepth> openNames;
    int elements = 0;
    int totalAttributes = 0;
    int references = 0;
    int64_t entityWork = 0;
};

// The length of the text the framework's parser would read, when this reader
// takes it; none when it does not.
std::optional<size_t> takenLength (const void* utf8, size_t numBytes, bool whole)
{
    if (utf8 == nullptr || numBytes == 0 || numBytes > maxBytes)
        return {};

    auto* text = static_cast<const char*> (utf8);

    // Text ends at its first zero byte, as the framework's readers would end it.
    numBytes = (size_t) (std::find (text, text + numBytes, '\0') - text);
    if (numBytes == 0)
        return {};

    if (! utf8Text::isValid (text, numBytes))
        return {};
    if (containsDeclarationsOrEntities (text, numBytes) || ! StructureScan (text, numBytes, whole).withinLimits())
        return {};
    return numBytes;
}

std::unique_ptr<juce::XmlElement> parseTaken (const void* utf8, size_t numBytes, bool whole)
{
    const auto length = takenLength (utf8, numBytes, whole);
    if (! length)
        return {};
    const auto str = juce::String::fromUTF8 (static_cast<const char*> (utf8), (int) *length);
    juce::XmlDocument doc (str);
    return doc.getDocumentElement();
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes)
{
    return parseTaken (utf8, numBytes, false);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return parse (utf8, std::strlen (utf8));
}

std::unique_ptr<juce::XmlElement> parseWhole (const void* utf8, size_t numBytes)
{
    return parseTaken (utf8, numBytes, true);
}

bool takesWhole (const void* utf8, size_t numBytes)
{
    return takenLength (utf8, numBytes, true).has_value();
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, int64_t maxFileBytes)
{
    if (! file.existsAsFile())
        return {};
    const auto size = file.getSize();
    if (size <= 0 || size > juce::jmin (maxFileBytes, (int64_t) maxBytes))
        return {};

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block) || (int64_t) block.getSize() > maxFileBytes)
        return {};
    return parse (block.getData(), block.getSize());
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    constexpr uint32_t magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    auto* bytes = static_cast<const uint8_t*> (data);
    auto readLE32 = [bytes] (int at)
    {
        return (uint32_t) bytes[at] | ((uint32_t) bytes[at + 1] << 8) | ((uint32_t) bytes[at + 2] << 16)
             | ((uint32_t) bytes[at + 3] << 24);
    };

    if (readLE32 (0) != magic)
        return {};
    const uint32_t stated = readLE32 (4);
    if (stated == 0)
        return {};

    const size_t available = (size_t) sizeInBytes - 8;
    return parse (bytes + 8, juce::jmin ((size_t) stated, available));
}

int64_t readInteger (const char* utf8) noexcept
{
    if (utf8 == nullptr)
        return 0;

    auto p = juce::CharPointer_UTF8 (utf8).findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    uint64_t v = 0;
    for (;;)
    {
        const auto c = p.getAndAdvance();
        if (c < '0' || c > '9')
            break;
        v = v * 10u + (uint64_t) (c - '0');
    }
    return (int64_t) (negative ? 0u - v : v);
}

int64_t readInteger (const juce::String& text)
{
    return readInteger (text.toRawUTF8());
}

std::optional<double> readNumber (const char* utf8) noexcept
{
    if (utf8 == nullptr)
        return 0.0;

    // The same walk as the framework's reader: white space, a sign, digits
    // with at most one point, then an exponent.
    auto p = juce::CharPointer_UTF8 (utf8).findEndOfWhitespace();
    const auto start = p;
    if (*p == '-' || *p == '+')
        ++p;

    bool point = false;
    for (;; ++p)
    {
        const auto c = *p;
        if (c == '.' && ! point)
            point = true;
        else if (c < '0' || c > '9')
            break;
    }

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        while (*p == '0')
            ++p;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            if (++digits > maxExponentDigits)
                return std::nullopt;
    }

    auto read = start;
    return juce::CharacterFunctions::readDoubleValue (read);
}

bool readFlag (const juce::var& value)
{
    if (! value.isString())
        return (bool) value;

    // The framework reads the integer in 32 bits.
    const auto& text = value.toString();
    const auto trimmed = text.trim();
    return (uint32_t) readInteger (text) != 0 || trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
}

} // namespace velunk::safeXml
