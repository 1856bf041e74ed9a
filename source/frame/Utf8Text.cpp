#include "Utf8Text.h"

#include <climits>
#include <cstring>

namespace velunk::utf8Text
{
namespace
{
// Bytes before the first zero byte.
size_t textLength (const void* bytes, size_t numBytes) noexcept
{
    if (bytes == nullptr)
        return 0;
    const auto* zero = std::memchr (bytes, 0, numBytes);
    return zero != nullptr ? (size_t) (static_cast<const char*> (zero) - static_cast<const char*> (bytes)) : numBytes;
}

// The length of the well-formed character at p, or 0 when there is none; then
// skip says how many bytes the malformed start takes (at least one), so that
// each one becomes a single replacement character.
size_t characterLength (const uint8_t* p, size_t available, size_t& skip) noexcept
{
    skip = 1;
    const auto lead = p[0];
    if (lead < 0x80)
        return 1;

    // The second byte's range depends on the lead byte: that is where overlong
    // forms, surrogates and values above U+10FFFF are ruled out.
    size_t length = 0;
    uint8_t low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead == 0xe0)
    {
        length = 3;
        low = 0xa0;
    }
    else if (lead == 0xed)
    {
        length = 3;
        high = 0x9f;
    }
    else if (lead >= 0xe1 && lead <= 0xef)
        length = 3;
    else if (lead == 0xf0)
    {
        length = 4;
        low = 0x90;
    }
    else if (lead == 0xf4)
    {
        length = 4;
        high = 0x8f;
    }
    else if (lead >= 0xf1 && lead <= 0xf3)
        length = 4;
    else
        return 0;

    for (size_t k = 1; k < length; ++k)
    {
        const bool inRange = k < available && (k == 1 ? (p[k] >= low && p[k] <= high) : (p[k] >= 0x80 && p[k] <= 0xbf));
        if (! inRange)
        {
            skip = k;
            return 0;
        }
    }
    return length;
}
} // namespace

bool isValid (const void* bytes, size_t numBytes) noexcept
{
    const auto n = textLength (bytes, numBytes);
    const auto* p = static_cast<const uint8_t*> (bytes);
    for (size_t i = 0; i < n;)
    {
        size_t skip = 0;
        const auto length = characterLength (p + i, n - i, skip);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool isValid (const juce::String& text) noexcept
{
    const auto* raw = text.toRawUTF8();
    return isValid (raw, std::strlen (raw));
}

std::optional<juce::String> decode (const void* bytes, size_t numBytes)
{
    const auto n = textLength (bytes, numBytes);
    if (n > (size_t) INT_MAX || ! isValid (bytes, n))
        return std::nullopt;
    return juce::String::fromUTF8 (static_cast<const char*> (bytes), (int) n);
}

juce::String decodeReplacing (const void* bytes, size_t numBytes)
{
    const auto n = juce::jmin (textLength (bytes, numBytes), (size_t) INT_MAX / 3);
    const auto* p = static_cast<const uint8_t*> (bytes);

    juce::MemoryOutputStream out (n + 1);
    for (size_t i = 0; i < n;)
    {
        size_t skip = 0;
        const auto length = characterLength (p + i, n - i, skip);
        if (length > 0)
        {
            out.write (p + i, length);
            i += length;
        }
        else
        {
            out.write ("\xef\xbf\xbd", 3);
            i += skip;
        }
    }
    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getDataSize());
}

juce::String replacing (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    const auto n = std::strlen (raw);
    return isValid (raw, n) ? text : decodeReplacing (raw, n);
}

} // namespace velunk::utf8Text
