#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace velunk
{

// Every patch file, host state block, history snapshot and clipboard text is
// outside input. They are all parsed through here: size-capped, valid UTF-8,
// no document type declarations or entities (which the framework's parser
// would expand or follow), and a bounded element depth so that no input can
// exhaust the stack. Markup is taken only in the plain form this system
// writes: a processing instruction inside the document (text after one sends
// the framework's parser into an endless loop), an entity reference other than
// the predefined ones and character references, or a tag the parser would
// recover from in its own way is refused. The parser, and the state tree
// built from what it reads, slow down faster than their input grows in a few
// places; the counts below bound each of them far above anything this system
// writes (a full state is at most about 6,200 elements and 17,000 attributes,
// the root holding the most of one element, under a hundred), so every
// accepted input loads in a fraction of a second.
namespace safeXml
{
// As large as a patch file may be: some ten times the largest state this
// system writes (every loop recorder full), and small enough that even
// plain text of this size loads in a fraction of a second.
constexpr size_t maxBytes = 16u * 1024u * 1024u;
constexpr int maxDepth = 256;
constexpr int maxElements = 32768; // text runs and CDATA sections count too
constexpr int maxAttributesPerElement = 512;
constexpr int maxAttributes = 65536;
constexpr int maxEntityReferences = 65536; // character and predefined entity references
// Each reference in an attribute value costs a copy of that value: the sum
// over all values of references times value bytes. Room for a value of four
// thousand CJK characters as the framework's writer spells them (each as a
// reference of eight bytes), which a settings file may hold.
constexpr int64_t maxEntityWork = int64_t (1) << 27;

std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes);
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

// The same for a text that must be read whole, as a settings file must (the
// framework's reader of those stops at the root's end, and lets an end tag
// close whatever element is open, so what lies beyond either would go
// unread): each end tag names the element it closes, and nothing but white
// space, comments and processing instructions follows the root.
std::unique_ptr<juce::XmlElement> parseWhole (const void* utf8, size_t numBytes);

// Whether parseWhole takes the text, found without reading it into elements.
bool takesWhole (const void* utf8, size_t numBytes);

// Reads a file of at most maxFileBytes and parses it; null when unreadable.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, int64_t maxFileBytes = (int64_t) maxBytes);

// The framework's plug-in state block: 32-bit little-endian magic 0x21324356,
// 32-bit little-endian text length, the XML text and a zero byte.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

// Numbers in outside text (attribute values, preset lines, loop text),
// read as the framework's string conversions read them but without the
// undefined behaviour those meet on hostile text.

// Leading white space, an optional minus, then the digits up to the first
// other character; wraps on overflow. 0 when there are no digits.
int64_t readInteger (const char* utf8) noexcept;
int64_t readInteger (const juce::String& text);

// A decimal number as the framework reads it; none when its exponent has
// more significant digits than this (the framework's reader accumulates
// the exponent in an int, which such a text overflows), so the caller
// treats the number as missing. No finite double needs more than three.
constexpr int maxExponentDigits = 4;
std::optional<double> readNumber (const char* utf8) noexcept;

// A property read as a flag, as the framework converts one: a text is on
// when it reads as a non-zero integer, "true" or "yes".
bool readFlag (const juce::var& value);
} // namespace safeXml

} // namespace velunk
