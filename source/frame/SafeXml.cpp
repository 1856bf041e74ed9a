#include "SafeXml.h"

#include <cstring>

namespace velunk::safeXml
{
namespace
{
bool containsDeclarationsOrEntities (const char* text, size_t n)
{
    static constexpr const char* forbidden[] = { "<!DOCTYPE", "<!ENTITY" };
    for (auto* word : forbidden)
    {
        const size_t len = std::strlen (word);
        for (size_t i = 0; i + len <= n; ++i)
        {
            size_t k = 0;
            while (k < len && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) text[i + k]) == (juce::juce_wchar) word[k])
                ++k;
            if (k == len)
                return true;
        }
    }
    return false;
}

// A light scan of the element structure: comments, CDATA, processing
// instructions and quoted attribute values are skipped, so only real tags
// count towards the depth.
bool depthWithinLimit (const char* text, size_t n)
{
    int depth = 0;
    size_t i = 0;

    auto startsWith = [&] (size_t at, const char* s)
    {
        const size_t len = std::strlen (s);
        return at + len <= n && std::memcmp (text + at, s, len) == 0;
    };
    auto skipPast = [&] (size_t from, const char* end) -> size_t
    {
        const size_t len = std::strlen (end);
        for (size_t k = from; k + len <= n; ++k)
            if (std::memcmp (text + k, end, len) == 0)
                return k + len;
        return n;
    };

    while (i < n)
    {
        if (text[i] != '<') { ++i; continue; }

        if (startsWith (i, "<!--"))      { i = skipPast (i + 4, "-->"); continue; }
        if (startsWith (i, "<![CDATA[")) { i = skipPast (i + 9, "]]>"); continue; }
        if (startsWith (i, "<?") || startsWith (i, "<!")) { i = skipPast (i + 2, ">"); continue; }

        const bool closing = startsWith (i, "</");
        size_t k = i + 1;
        char quote = 0;
        bool selfClosing = false;
        for (; k < n; ++k)
        {
            const char c = text[k];
            if (quote != 0) { if (c == quote) quote = 0; continue; }
            if (c == '"' || c == '\'') { quote = c; continue; }
            if (c == '>') { selfClosing = (k > i + 1 && text[k - 1] == '/'); break; }
        }
        i = k + 1;

        if (closing)
            depth = juce::jmax (0, depth - 1);
        else if (! selfClosing && ++depth > maxDepth)
            return false;
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0 || numBytes > maxBytes)
        return {};

    auto* text = static_cast<const char*> (utf8);

    // Text ends at its first zero byte, as the framework's readers would end it.
    numBytes = (size_t) (std::find (text, text + numBytes, '\0') - text);
    if (numBytes == 0)
        return {};

    if (! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return {};
    if (containsDeclarationsOrEntities (text, numBytes) || ! depthWithinLimit (text, numBytes))
        return {};

    const auto str = juce::String::fromUTF8 (text, (int) numBytes);
    juce::XmlDocument doc (str);
    return doc.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return parse (utf8, std::strlen (utf8));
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
        return (uint32_t) bytes[at] | ((uint32_t) bytes[at + 1] << 8)
             | ((uint32_t) bytes[at + 2] << 16) | ((uint32_t) bytes[at + 3] << 24);
    };

    if (readLE32 (0) != magic)
        return {};
    const uint32_t stated = readLE32 (4);
    if (stated == 0)
        return {};

    const size_t available = (size_t) sizeInBytes - 8;
    return parse (bytes + 8, juce::jmin ((size_t) stated, available));
}

} // namespace velunk::safeXml
