#pragma once

// What a component draws as text, read off the paint itself: every glyph the
// framework hands the renderer, with the colour it is drawn in, the ground it
// lands on as painted so far, and whether it was cut. The texts of a panel, a
// button or a pop-up are found this way whoever draws them (a panel's own
// paint, a label, the look and feel), so a test over them misses none.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace velunk::rig
{

// One run of glyphs drawn one after another in one font and colour on one
// line: a text, or the part of it that fits its box.
struct DrawnText
{
    juce::String text;          // as far as the glyphs tell (an ellipsis reads "...")
    juce::Rectangle<float> box; // its ink, in the picture's pixels
    float height = 0.0f;        // its font's height, in the picture's pixels
    juce::Colour colour;        // as drawn, its opacity included
    juce::Colour ground;        // under its least readable glyph
    double contrast = 0.0;      // of its least readable glyph against its ground
    bool ellipsis = false;      // ends in the framework's ellipsis: it did not fit
    bool clipped = false;       // some ink falls outside the area it may paint

    juce::String describe() const;
};

// The component painted whole at this scale (as the editor draws it at that
// zoom), through the software renderer but without the pictures components
// keep for it, so everything is drawn afresh; the texts it drew, in order.
// A text that a viewport shows only in part is scrolled, not clipped.
// With an area (the component's coordinates), only what falls in it is
// painted and read.
std::vector<DrawnText> textsDrawn (juce::Component& component, float scale = 1.0f, juce::Rectangle<int> area = {});

} // namespace velunk::rig
