#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Where the cable overlay's texts lie: HINTS' panel of suggested patch points
// in a corner of the part of the case the editor shows, and the label that
// follows a dragged module. Each is laid out at the framework's size and
// drawn `growth` times its case size, so that it reads on a case drawn
// small. All in case coordinates and apart from any component; the overlay
// places and draws with these, and the tests check them as plain functions.
namespace velunk::overlayTexts
{

// The panel whole: a title, then each suggestion's label and explanation.
constexpr float panelWidth = 520.0f;
constexpr float panelHeight = 204.0f;
constexpr float panelMargin = 14.0f; // kept from the edges of what is shown, grown with it

// Where the texts lie within the panel: the title from its top-left
// corner, the suggestions' rows below it, with room kept beneath them.
constexpr float textInset = 12.0f;
constexpr float rowsTop = 38.0f;
constexpr float rowsFoot = 12.0f;
// The compact panel: the title and one line per suggestion, its label.
constexpr float compactPitch = 17.0f;

// What the user must keep in sight, at the case's size: the jack under the
// pointer reaches this far from the point on it, a suggested jack's mark
// this far from its centre, the plug at the cable's fixed end this far.
constexpr float jackReach = 40.0f;
constexpr float markReach = 17.0f;
constexpr float plugReach = 10.0f;

struct PanelShape
{
    juce::Point<float> size { panelWidth, panelHeight }; // at the framework's size
    bool compact = false;
    float growth = 1.0f; // drawn this many times its case size

    // Its box in a corner of the room: 0 lower left, 1 lower right, 2 upper
    // left, 3 upper right. Where the room is smaller than the panel, its
    // title stays in view.
    juce::Rectangle<float> in (juce::Rectangle<float> room, int corner) const;
};

// The shape the panel takes in the room, drawn at `growth` (what reads as
// the menus read): whole where two of it, side by side or one above the
// other, leave the jack under the pointer in sight between them, so that
// wherever the pointer goes one corner keeps clear of it; else the compact
// form (`compactSize`, at the framework's size) where it does that; else the
// compact form as large as the room holds it, never smaller than the case.
PanelShape shapeIn (juce::Rectangle<float> room, float growth, juce::Point<float> compactSize);

// Whether the pointer has reached a panel lying in `box`: the jack under the
// pointer, or a suggested jack the pointer comes to, lies under it.
bool reaches (juce::Rectangle<float> box, juce::Point<float> pointer, const std::vector<juce::Point<float>>& suggested);

// The corner the panel keeps or takes while a cable is dragged (`corner` is
// the one it lies in, -1 before it is placed). Placed, it takes the corner
// that covers least of what the user must see: the jack under the pointer
// first, then the suggested jacks, then the plug at the fixed end; the lower
// left first of equals. It moves only when the pointer reaches it, to the
// corner clear of the pointer that covers fewest suggested jacks, then not
// the fixed end, then lies farthest from the pointer; and stays while no
// corner is clear. So it goes nowhere as the pointer passes by, or because
// of the fixed end alone.
int cornerFor (int corner, const PanelShape& shape, juce::Rectangle<float> room, juce::Point<float> pointer,
               juce::Point<float> fixedEnd, const std::vector<juce::Point<float>>& suggested);

// The label that follows a module `width` slots wide, drawn at `growth`
// about the pointer (caseGeometry::ghostBox), shifted in from any edge of
// the room it would cross, and drawn smaller where the room cannot hold it,
// never smaller than the case.
juce::Rectangle<float> labelBox (juce::Point<float> pointer, int width, float growth, juce::Rectangle<float> room);

// How many times its case size a label box is drawn.
float labelGrowth (juce::Rectangle<float> box);

} // namespace velunk::overlayTexts
