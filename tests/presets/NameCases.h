#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velunk::test
{

// A name as a user types it, the name it is saved and listed under (empty
// when it is refused), for a refused one a piece of the reason told, and for
// a changed one what the note tells after "Saved as "…": ".
struct NameCase
{
    juce::String typed, savedAs, reason, note;
};

// The names the patch library and the module preset store take alike.
inline std::vector<NameCase> nameCases()
{
    const auto omega = juce::String::fromUTF8 ("\xce\xa9");    // two bytes of UTF-8
    const auto raku = juce::String::fromUTF8 ("\xe6\xa5\xbd"); // three
    const auto oto = juce::String::fromUTF8 ("\xe9\x9f\xb3");
    const juce::String cut = "the name was cut to fit a file name.";
    return {
        // Dots inside a name lead nowhere.
        { "Warm...", "Warm...", {}, {} },
        { "Pad..2", "Pad..2", {}, {} },
        { "A..B", "A..B", {}, {} },
        { "Intro ... Outro", "Intro ... Outro", {}, {} },
        // A name starting with "~" is a name like any other, not a home folder.
        { "~Pad", "~Pad", {}, {} },
        { "~", "~", {}, {} },
        // Characters a file name cannot hold are dropped, separators among them.
        { "a/b", "ab", {}, "a file name cannot hold /." },
        { "a\\b", "ab", {}, "a file name cannot hold \\." },
        // Long names are cut: to 128 characters, and to 200 bytes of UTF-8.
        { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 128), {}, cut },
        { juce::String::repeatedString (omega, 150), juce::String::repeatedString (omega, 100), {}, cut },
        { juce::String::repeatedString ("y", 128) + "B", juce::String::repeatedString ("y", 128), {}, cut },
        { juce::String::repeatedString (raku, 128) + juce::String::fromUTF8 ("\xe5\x99\xa8"),
          juce::String::repeatedString (raku, 66),
          {},
          cut },
        // Both, told both.
        { "#" + juce::String::repeatedString ("z", 130),
          juce::String::repeatedString ("z", 128),
          {},
          "a file name cannot hold #, and the name was cut to fit one." },
        { juce::String::repeatedString (oto + ":", 70),
          juce::String::repeatedString (oto, 66),
          {},
          "a file name cannot hold :, and the name was cut to fit one." },
        // What could leave its folder or hide itself is refused.
        { ".", {}, "\".\" cannot be used as a name: \".\" and \"..\" stand for folders.", {} },
        { "..", {}, "\"..\" cannot be used as a name: \".\" and \"..\" stand for folders.", {} },
        { ".hidden", {}, "\".hidden\" cannot be used as a name: a name starting with \".\" makes a hidden file.", {} },
        { "a\tb", {}, "\"a b\" cannot be used as a name: it holds a control character", {} },
        { "///", {}, "\"///\" cannot be used as a name: none of its characters can be part of a file name.", {} },
        { "", {}, "Type a name to save under.", {} },
        { "   ", {}, "Type a name to save under.", {} },
    };
}

// How many files the names above make: one for each name saved under.
inline int filesOfNameCases()
{
    juce::StringArray names;
    for (const auto& c : nameCases())
        if (c.savedAs.isNotEmpty())
            names.addIfNotAlreadyThere (c.savedAs);
    return names.size();
}

} // namespace velunk::test
