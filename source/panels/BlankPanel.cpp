/*
 * Draws the blank plate's face: two hexagon outlines centred across the width, stroked 2.2 pixels
 * wide in the accent colour at 85% opacity.
 */
#include "panels/BlankPanel.h"

#include "look/Palette.h"

namespace velunk
{

BlankPanel::BlankPanel() : PanelBase ({}, {}, {}) {}

BlankPanel::~BlankPanel() = default;

void BlankPanel::paintPanel (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    juce::Path hexes;
    // Radius 44 with no rotation, centred at 30% and 62% of the height.
    hexes.addPolygon ({ w / 2.0f, 0.3f * h }, 6, 44.0f, 0.0f);
    hexes.addPolygon ({ w / 2.0f, 0.62f * h }, 6, 44.0f, 0.0f);

    g.setColour (colours::accent.withAlpha (0.85f));
    g.strokePath (hexes, juce::PathStrokeType (2.2f));
}

} // namespace velunk
