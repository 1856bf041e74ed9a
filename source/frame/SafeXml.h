#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace velunk
{

// Every patch file, host state block, history snapshot and clipboard text is
// outside input. They are all parsed through here: size-capped, valid UTF-8,
// no document type declarations or entities (which the framework's parser
// would expand or follow), and a bounded element depth so that no input can
// exhaust the stack.
namespace safeXml
{
    constexpr size_t maxBytes = 64u * 1024u * 1024u;
    constexpr int maxDepth = 256;

    std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes);
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // Reads a file of at most maxFileBytes and parses it; null when unreadable.
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, int64_t maxFileBytes = (int64_t) maxBytes);

    // The framework's plug-in state block: 32-bit little-endian magic 0x21324356,
    // 32-bit little-endian text length, the XML text and a zero byte.
    std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);
}

} // namespace velunk
