/*
 * Lays out the case surface and sets its zoom, all as plain functions in unscaled case
 * coordinates. A stored case size becomes a count of slots, and design turns that count and the
 * two side bands into the grid's left edge, row height and surface size. Callers pass that left
 * edge and contentH on to slotBounds, slotAt and dropTarget. The zoom functions clamp a stored
 * zoom, find the largest zoom that fits a screen area, and choose the scale for framework-sized
 * overlays.
 */
#include "editor/CaseGeometry.h"

#include "frame/StateKeys.h"

#include <cmath>

namespace velunk::caseGeometry
{

int shownSlots (int caseSize) noexcept
{
    return juce::jlimit (minShownSlots, maxShownSlots, caseSize);
}

int drawableSlots (int caseSize) noexcept
{
    return juce::jlimit (0, maxShownSlots, caseSize);
}

Design design (int caseSize, bool drawerOpen, bool columnOpen) noexcept
{
    Design d;
    d.slots = shownSlots (caseSize);
    // Rounds up, so a partly filled last row still counts as a row.
    d.rows = (d.slots + slotsPerRow - 1) / slotsPerRow;
    d.left = gridLeft (drawerOpen);
    d.drawerWidth = drawerOpen ? drawerWidthOpen : drawerWidthClosed;
    d.columnWidth = columnOpen ? columnWidthOpen : columnWidthClosed;
    d.contentH = d.rows * rowPitch + gridTop;
    d.designW = juce::jmax (minDesignWidth,
                            d.left + juce::jmin (d.slots, slotsPerRow) * slotWidth + d.columnWidth + 12);
    d.designH = d.contentH + bottomMargin;
    return d;
}

juce::Rectangle<int> slotBounds (int slot, int width, int left) noexcept
{
    return { left + (slot % slotsPerRow) * slotWidth, (slot / slotsPerRow) * rowPitch + gridTop, width * slotWidth,
             slotHeight };
}

int slotAt (juce::Point<float> p, int left, int contentH, int caseSize) noexcept
{
    // Pointer positions are screen-sized; anything far off only needs to stay far off.
    const float x = juce::jlimit (-1.0e6f, 1.0e6f, p.x);
    const float y = juce::jlimit (-1.0e6f, 1.0e6f, p.y);
    // Written as negated comparisons so a NaN coordinate, which survives jlimit, fails them and
    // gives -1. The clamp above keeps the int casts below defined.
    if (! (y >= (float) gridTop) || y >= (float) (contentH - 4) || ! (x >= (float) left))
        return -1;

    // For example, y = 500 gives (500 - 40) / 444 = row 1.
    const int row = juce::jmax (0, ((int) y - gridTop) / rowPitch);
    const int column = juce::jmin (((int) x - left) / slotWidth, slotsPerRow - 1);
    const int slot = row * slotsPerRow + column;
    return slot < caseSize ? slot : -1;
}

juce::Rectangle<float> dropTarget (int slot, int width, int left) noexcept
{
    // A module that would run past the row's end is pulled left until it fits within the row; its
    // row stays the slot's own.
    const int column = juce::jmin (slot % slotsPerRow, slotsPerRow - width);
    const int row = slot / slotsPerRow;
    return { (float) (left + column * slotWidth), (float) (row * rowPitch + gridTop), (float) (width * slotWidth),
             (float) slotHeight };
}

juce::Rectangle<float> ghostBox (juce::Point<float> p, int width, float grown) noexcept
{
    // With grown = 2, the box's top-left sits 150 left of and 80 above the pointer, and it is 300
    // wide per slot and 160 high.
    return { p.x - 75.0f * grown, p.y - 40.0f * grown, (float) width * 150.0f * grown, 80.0f * grown };
}

} // namespace velunk::caseGeometry

namespace velunk::zoomRule
{

double clamp (double z) noexcept
{
    return std::isfinite (z) ? juce::jlimit (minimum, maximum, z) : missing;
}

double read (const juce::ValueTree& state)
{
    constexpr NumberOption zoom { stateKeys::zoom, (float) missing };
    return clamp (readOptionPrecise (state, zoom));
}

double fit (juce::Rectangle<int> userArea, int frameW, int frameH, int designW, int designH) noexcept
{
    // Subtracts the window's frame, then takes the tighter of the two ratios; jmax keeps a zero
    // design size from dividing by zero. The result goes negative when the area is smaller than
    // the frame.
    return juce::jmin ((double) (userArea.getWidth() - frameW) / (double) juce::jmax (1, designW),
                       (double) (userArea.getHeight() - frameH) / (double) juce::jmax (1, designH));
}

double readableScale (double zoom, double fits) noexcept
{
    if (zoom >= 1.0)
        return zoom;
    // With zoom 0.5, fits 0.8 gives 0.8, fits 1.5 gives 1.0, and fits 0.3 gives 0.5.
    return juce::jlimit (zoom, 1.0, fits);
}

} // namespace velunk::zoomRule
