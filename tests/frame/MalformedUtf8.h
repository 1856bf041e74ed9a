#pragma once

#include <juce_core/juce_core.h>

#include <fstream>
#include <string>
#include <vector>

namespace velunk::test
{

// Byte strings that are not well-formed UTF-8, of the shapes a fuzzer finds:
// each is fed wherever outside text enters (a paste, a preset file, a patch
// file, a file name, a settings file). Every one of them is placed at the
// very end of its text too, where a reader that steps over a malformed
// character as if it were whole runs out of the string's memory.
struct MalformedUtf8
{
    const char* what;
    std::string bytes;
};

inline const std::vector<MalformedUtf8>& malformedUtf8()
{
    static const std::vector<MalformedUtf8> cases {
        { "lone continuation byte", "\x80" },
        { "continuation bytes only", "\xbf\xbf" },
        { "two-byte lead at the end", "\xc3" },
        { "three-byte character cut after two", "\xe2\x82" },
        { "four-byte character cut after three", "\xf0\x9f\x98" },
        { "four-byte lead at the end", "\xf0" },
        { "lead followed by plain text", "\xe2(a" },
        { "overlong slash in two bytes", "\xc0\xaf" },
        { "overlong zero", "\xc0\x80" },
        { "overlong slash in three bytes", "\xe0\x80\xaf" },
        { "overlong slash in four bytes", "\xf0\x80\x80\xaf" },
        { "UTF-16 high surrogate", "\xed\xa0\x80" },
        { "UTF-16 low surrogate", "\xed\xbf\xbf" },
        { "UTF-16 surrogate pair", "\xed\xa0\xbd\xed\xb8\x80" },
        { "above U+10FFFF", "\xf4\x90\x80\x80" },
        { "five-byte form", "\xf8\x88\x80\x80\x80" },
        { "byte 0xFE", "\xfe" },
        { "byte 0xFF", "\xff" },
    };
    return cases;
}

// A String holding the bytes as they are, as the framework makes one from
// the clipboard's bytes without looking at them.
inline juce::String rawString (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

// Writes a file whose path is the bytes as they are: the framework's path
// handling would first have to read them.
inline bool writeRawFile (const std::string& path, const std::string& content)
{
    std::ofstream out (path, std::ios::binary);
    out << content;
    return out.good();
}

} // namespace velunk::test
