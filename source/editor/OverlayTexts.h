#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

// Where the cable overlay's texts lie: HINTS' panel of suggested patch points
// in a corner of the part of the case the editor shows, and the label that
// follows a dragged module. Each is laid out at the framework's size and
// drawn `growth` times its case size, so that it reads on a case drawn
// small. All in case coordinates and apart from any component: the rule
// below as plain functions, which the tests check as such, and the texts'
// own object (OverlayTexts, after it) that places and draws with them.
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

// The red of a place a cable or a module cannot go.
inline const juce::Colour invalidRed { 0xFFB43A32 };

// The corners of the room the panel may lie in, the first taken of equals first.
enum class Corner
{
    lowerLeft,
    lowerRight,
    upperLeft,
    upperRight
};
constexpr std::array<Corner, 4> corners { Corner::lowerLeft, Corner::lowerRight, Corner::upperLeft,
                                          Corner::upperRight };

struct PanelShape
{
    juce::Point<float> size { panelWidth, panelHeight }; // at the framework's size
    bool compact = false;
    float growth = 1.0f; // drawn this many times its case size

    // Its box in a corner of the room. Where the room is smaller than the
    // panel, its title stays in view.
    juce::Rectangle<float> in (juce::Rectangle<float> room, Corner corner) const;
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
// the one it lies in, none before it is placed). Placed, it takes the corner
// that covers least of what the user must see: the jack under the pointer
// first, then the suggested jacks, then the plug at the fixed end; the lower
// left first of equals. It moves only when the pointer reaches it, to the
// corner clear of the pointer that covers fewest suggested jacks, then not
// the fixed end, then lies farthest from the pointer; and stays while no
// corner is clear. So it goes nowhere as the pointer passes by, or because
// of the fixed end alone.
Corner cornerFor (std::optional<Corner> corner, const PanelShape& shape, juce::Rectangle<float> room,
                  juce::Point<float> pointer, juce::Point<float> fixedEnd,
                  const std::vector<juce::Point<float>>& suggested);

// The label that follows a module `width` slots wide, drawn at `growth`
// about the pointer (caseGeometry::ghostBox), shifted in from any edge of
// the room it would cross, and drawn smaller where the room cannot hold it,
// never smaller than the case.
juce::Rectangle<float> labelBox (juce::Point<float> pointer, int width, float growth, juce::Rectangle<float> room);

// How many times its case size a label box is drawn.
float labelGrowth (juce::Rectangle<float> box);

} // namespace velunk::overlayTexts

namespace velunk
{

// The cable overlay's texts as the overlay shows them: HINTS' panel while a
// cable is dragged, and the label and slot mark of a module being dragged.
// The editor hands each drag over whole at every step, with the room it
// leaves them; the texts place themselves by the rule above, say what to
// repaint, and draw when the overlay paints.
class OverlayTexts
{
public:
    struct Suggestion
    {
        juce::Point<float> position; // the suggested jack's plug point
        juce::String label;          // the module's title and the jack's legend
        juce::String text;           // why it is suggested
    };

    struct ModuleDrag
    {
        juce::String label;
        juce::Point<float> pointer;
        int width = 1;               // in slots
        bool overRemove = false;     // over the place that takes a module out of the case
        juce::Rectangle<float> slot; // the slot it would take; empty when none
    };

    // Where the texts may lie: the part of the layer the editor shows. And
    // how many times its case size each is drawn at most, so that it reads
    // on a case drawn small: 1 at zoom 1 and above. Where the room is too
    // small, each takes less.
    struct Room
    {
        juce::Rectangle<float> area;
        float growth = 1.0f;
    };

    // HINTS' panel for the cable being dragged from `fixedEnd` to `pointer`,
    // with its suggestions, best first (none: no panel), or keeping those it
    // has. It lies in a corner of the room, whole or compact as the room
    // allows, clear of what the user must see, and moves only when the
    // pointer reaches it (overlayTexts::cornerFor). Returns its old and new
    // area, to repaint, when it moved.
    juce::RectangleList<int> place (Room room, juce::Point<float> pointer, juce::Point<float> fixedEnd,
                                    std::optional<std::vector<Suggestion>> suggestions = std::nullopt);

    // The label that follows a module being dragged, whole inside the room,
    // and the mark on the slot it would take; none when no module is
    // dragged. Returns what they covered and cover now, to repaint.
    juce::RectangleList<int> place (Room room, std::optional<ModuleDrag> drag);

    // What the texts cover now, their outlines included: empty when none shows.
    juce::RectangleList<int> reach() const;

    // The panel, then the module drag's slot mark and label over it.
    void draw (juce::Graphics& g) const;

    const std::vector<Suggestion>& suggestions() const { return panel.suggestions; }
    juce::Rectangle<float> panelBounds() const { return panel.bounds; } // empty without suggestions
    const std::optional<ModuleDrag>& moduleDrag() const { return module.drag; }
    juce::Rectangle<float> labelBounds() const { return module.label; }

    // The same texts laid out at the framework's size where they lie, as
    // they are drawn at zoom 1: what each reads as however small the case.
    OverlayTexts atFrameworkSize() const;

private:
    struct Panel
    {
        std::vector<Suggestion> suggestions;
        overlayTexts::PanelShape shape;
        std::optional<overlayTexts::Corner> corner; // kept through a drag; none before it is placed
        juce::Rectangle<float> bounds;
    } panel;

    struct Module
    {
        std::optional<ModuleDrag> drag;
        juce::Rectangle<float> label;
    } module;

    // Each text's box laid out at the framework's size at its corner: what
    // is drawn grown about that corner.
    juce::Rectangle<float> panelLaidOut() const;
    juce::Rectangle<float> labelLaidOut() const;
    juce::RectangleList<int> panelReach() const;
    juce::RectangleList<int> moduleReach() const;
    // The compact panel's size at the framework's size: as wide as its texts.
    juce::Point<float> compactSize() const;
    void drawPanel (juce::Graphics& g) const;
    void drawModuleDrag (juce::Graphics& g) const;
};

} // namespace velunk
