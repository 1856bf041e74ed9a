#pragma once

#include "look/Contrast.h"
#include "look/Palette.h"

#include <juce_graphics/juce_graphics.h>

// The dark look of the editor's pop-ups (the option pop-ups, the patch library
// and the factory browser), the same in every finish. The accent that titles
// and marks them is the finish's own (colours::accent). Every text reads on
// the pop-ups' ground at the menus' floor.
namespace velunk::popupLook
{
const juce::Colour background { 0xFF1A1A1F };      // the pop-up's fill
const juce::Colour divider { 0xFF2A2A31 };         // a rule between its parts
const juce::Colour text { 0xFFD8D6D0 };            // captions, list items, toggle texts
const juce::Colour secondaryText { 0xFF8F8D96 };   // values beside captions, the status line
const juce::Colour dimText { 0xFF85838A };         // hints, dimmed captions, an empty list's note
const juce::Colour warningText { 0xFFE8735A };     // a status line that warns
const juce::Colour fieldBackground { 0xFF26262C }; // a text field's fill
const juce::Colour fieldHint { 0xFF908E96 };       // a text field's hint while it is empty

// Titles and column heads: the finish's accent, made as light as the dark
// ground needs where it is too dark to read there (Classic Silver's blue).
inline juce::Colour accentText()
{
    return readableOn (colours::accent, background);
}

// A text on a mark in the accent: white where it reads there, otherwise as
// dark as it must be (Blueprint's accent is white itself).
inline juce::Colour textOnAccent (juce::Colour mark)
{
    return readableOn (juce::Colours::white, mark);
}
} // namespace velunk::popupLook
