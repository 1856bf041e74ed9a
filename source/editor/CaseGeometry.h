#pragma once

#include "frame/CaseLayout.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// The arithmetic of the case surface, apart from any component: where slots,
// the drawer and the column lie in unscaled case coordinates, which slot a
// point falls in, and the zoom's range and fit. The editor lays itself out
// with these, and the tests check them as plain functions.
namespace velunk::caseGeometry
{

constexpr int slotsPerRow = caseLayout::slotsPerRow;
constexpr int slotWidth = 300;
constexpr int slotHeight = 432;
constexpr int rowPitch = 444;
constexpr int gridTop = 40; // the top bar lies above it
constexpr int minShownSlots = 4;
constexpr int maxShownSlots = 24;

constexpr int gridLeftDrawerOpen = 198;
constexpr int gridLeftDrawerClosed = 38;
constexpr int drawerWidthOpen = 186;
constexpr int drawerWidthClosed = 26;
constexpr int columnWidthOpen = 318;
constexpr int columnWidthClosed = 26;
constexpr int minDesignWidth = 1600;
constexpr int bottomMargin = 14;

constexpr int tilePitch = 98; // drawer tiles overlap by their bottom 6 pixels

// Slots the case shows for a stored size: at least 4, at most 24.
int shownSlots (int caseSize) noexcept;

// A module is drawn in the case only when it ends within this many slots. It
// is the stored size itself up to 24 (so a size below 4 shows empty slots
// rather than modules the case has no room for) and 24 beyond.
int drawableSlots (int caseSize) noexcept;

inline int gridLeft (bool drawerOpen) noexcept
{
    return drawerOpen ? gridLeftDrawerOpen : gridLeftDrawerClosed;
}

// Everything a layout derives from the case size and the two side bands.
struct Design
{
    int slots = 0; // shown slots
    int rows = 0;
    int left = 0; // left edge of the grid
    int drawerWidth = 0;
    int columnWidth = 0;
    int contentH = 0; // height of the rows, from the top of the surface
    int designW = 0;  // unscaled size of the case surface
    int designH = 0;
};

Design design (int caseSize, bool drawerOpen, bool columnOpen) noexcept;

// The rectangle of a module `width` slots wide whose first slot is `slot`.
juce::Rectangle<int> slotBounds (int slot, int width, int left) noexcept;

// The slot under a point (case coordinates), or -1: above the grid, in the
// last 4 pixels of the rows or below, left of the grid, or at or beyond the
// case size. Points right of the grid fall in the last column.
int slotAt (juce::Point<float> p, int left, int contentH, int caseSize) noexcept;

// Where a module `width` slots wide dropped on `slot` is shown to land: a
// wide module over the last column is shown one column further left.
juce::Rectangle<float> dropTarget (int slot, int width, int left) noexcept;

// The label box that follows a dragged module: 150 wide per slot, 80 high,
// its top-left 75 left of and 40 above the pointer; all of it `grown` times
// larger about the pointer where it is drawn larger than the case.
juce::Rectangle<float> ghostBox (juce::Point<float> p, int width, float grown = 1.0f) noexcept;

} // namespace velunk::caseGeometry

namespace velunk::zoomRule
{

constexpr double minimum = 0.25;
constexpr double maximum = 3.0;
constexpr double step = 1.15;   // "-" divides, "+" multiplies
constexpr double missing = 1.0; // an absent or non-finite "zoom"

// Where the window's own parts (a title bar, borders) leave no room: used
// when nothing better is known.
constexpr int fallbackFrameWidth = 8;
constexpr int fallbackFrameHeight = 34;

// Clamped to the range; a non-finite value reads as missing.
double clamp (double z) noexcept;

// The stored "zoom", clamped; missing when absent or unreadable.
double read (const juce::ValueTree& state);

// The largest zoom at which a design of designW x designH, with frameW and
// frameH of window around it, fits the area.
double fit (juce::Rectangle<int> userArea, int frameW, int frameH, int designW, int designH) noexcept;

// The scale at which what is laid out at the framework's size (a pop-up, a
// browser, the cable overlay's texts) is drawn over a case at `zoom`, so
// that it reads at any zoom: the case's own at 1 and above; below, the
// framework's size, at which the menus open, or where the room holds only
// `fits` of that, as much as it holds, never smaller than the case.
double readableScale (double zoom, double fits = 1.0) noexcept;

} // namespace velunk::zoomRule
