#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Text from outside (the clipboard, preset and patch files, file names read
// from the disk, the environment) becomes a juce::String only through here.
// The framework copies UTF-8 bytes into a String without looking at them, and
// its string functions then step over a malformed sequence as if it were
// whole: a truncated character at the end takes them past the terminating
// zero, out of the string's memory. Only well-formed UTF-8 is taken: no lone
// continuation byte, no truncated character, no overlong form, no UTF-16
// surrogate, nothing above U+10FFFF. Text ends at its first zero byte, as the
// framework's readers end it.
namespace velunk::utf8Text
{

// Whether the bytes, up to the first zero byte or numBytes, are well-formed.
bool isValid (const void* bytes, size_t numBytes) noexcept;

// Whether a String the framework made from outside bytes (the clipboard's,
// a file name) holds well-formed text; only then may it be worked on.
bool isValid (const juce::String& text) noexcept;

// The text, or none when it is not well-formed: for text whose meaning a
// replaced character would change (a preset, a paste, a setting).
std::optional<juce::String> decode (const void* bytes, size_t numBytes);

// The text with each malformed sequence replaced by U+FFFD, for a name that
// must still show.
juce::String decodeReplacing (const void* bytes, size_t numBytes);
juce::String replacing (const juce::String& text);

} // namespace velunk::utf8Text
