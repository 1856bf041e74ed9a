#pragma once

// Texts for the state readers: the framework's host state block around an XML
// text, and the long repetitive pieces hostile documents are made of.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace velunk::test
{

// The 32-bit little-endian magic, the text's length, the text and a zero byte.
inline juce::MemoryBlock stateBlock (const std::string& xml, uint32_t magic = 0x21324356)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.flush();
    return block;
}

inline std::string repeated (const std::string& piece, int count)
{
    std::string s;
    s.reserve (piece.size() * (size_t) count);
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

// Empty attributes named a<first> onwards, every name different.
inline std::string distinctAttributes (int count, int first = 0)
{
    std::string s;
    for (int i = first; i < first + count; ++i)
        s += " a" + std::to_string (i) + "=\"\"";
    return s;
}

} // namespace velunk::test
