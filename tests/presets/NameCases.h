#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velunk::test
{

// A name as a user types it, the name it is saved and listed under (empty
// when it is refused), and for a refused one a piece of the reason told.
struct NameCase
{
    juce::String typed, savedAs, reason;
};

// The names the patch library and the module preset store take alike.
inline std::vector<NameCase> nameCases()
{
    const auto omega = juce::String::fromUTF8 ("\xce\xa9"); // two bytes of UTF-8
    return {
        // Dots inside a name lead nowhere.
        { "Warm...", "Warm...", {} },
        { "Pad..2", "Pad..2", {} },
        { "A..B", "A..B", {} },
        { "Intro ... Outro", "Intro ... Outro", {} },
        // A name starting with "~" is a name like any other, not a home folder.
        { "~Pad", "~Pad", {} },
        { "~", "~", {} },
        // Characters a file name cannot hold are dropped, separators among them.
        { "a/b", "ab", {} },
        { "a\\b", "ab", {} },
        // Long names are cut: to 128 characters, and to 200 bytes of UTF-8.
        { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 128), {} },
        { juce::String::repeatedString (omega, 150), juce::String::repeatedString (omega, 100), {} },
        // What could leave its folder or hide itself is refused.
        { ".", {}, "\".\" cannot be used as a name: \".\" and \"..\" stand for folders." },
        { "..", {}, "\"..\" cannot be used as a name: \".\" and \"..\" stand for folders." },
        { ".hidden", {}, "\".hidden\" cannot be used as a name: a name starting with \".\" makes a hidden file." },
        { "a\tb", {}, "\"a b\" cannot be used as a name: it holds a control character" },
        { "///", {}, "\"///\" cannot be used as a name: none of its characters can be part of a file name." },
        { "", {}, "Type a name to save under." },
        { "   ", {}, "Type a name to save under." },
    };
}

} // namespace velunk::test
