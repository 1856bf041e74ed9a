/*
 * Draws one drawer tile and passes its mouse presses, drags and releases, with screen positions,
 * to whoever set onDrag. Each phase goes through that one callback, and without it the tile only
 * paints.
 */
#include "editor/ShelfTile.h"

#include "look/Palette.h"
#include "look/UiHelpers.h"

namespace velunk
{

ShelfTile::ShelfTile (juce::String dragId, juce::String titleText, juce::String subtitleText)
    : id (std::move (dragId)),
      title (std::move (titleText)),
      subtitle (std::move (subtitleText))
{
    setSize (150, 104);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

ShelfTile::~ShelfTile() = default;

// Screen positions rather than local ones, so the receiver can follow the drag after the tile has
// moved or been removed from under the pointer.
void ShelfTile::mouseDown (const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag (this, DragPhase::press, e.getScreenPosition());
}

void ShelfTile::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag (this, DragPhase::move, e.getScreenPosition());
}

void ShelfTile::mouseUp (const juce::MouseEvent& e)
{
    // A drop re-lays the drawer, which deletes this tile: the call runs on a
    // copy of the callback, and nothing of the tile is touched after it.
    if (auto callback = onDrag)
        callback (this, DragPhase::release, e.getScreenPosition());
}

void ShelfTile::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (colours::cabinet.brighter (0.18f));
    g.fillRoundedRectangle (0.0f, 0.0f, w - 1.0f, h - 1.0f, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.5f);

    // The plate sits 7 px inside each edge, clamped at zero so a tile under 14 px yields an empty
    // plate, not a negative size.
    const juce::Rectangle<float> plate (7.0f, 7.0f, juce::jmax (0.0f, w - 14.0f), juce::jmax (0.0f, h - 14.0f));
    g.setGradientFill (
        juce::ColourGradient (colours::panelHi, 0.0f, plate.getY(), colours::panelLo, 0.0f, plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 2.0f);
    g.setColour (colours::panelEdge);
    g.drawRoundedRectangle (plate, 2.0f, 1.0f);

    const auto inner = plate.toNearestInt();
    const int ix = inner.getX(), iy = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    // The title takes the top band of at most 46 px and the subtitle the rest. At the default
    // 150x104 the plate is 136x90 at (7,7), so the title fills 126x40 at (12,10) and the subtitle
    // 124x36 at (13,57).
    const int th = juce::jmin (ih, 46);

    g.setColour (colours::text);
    g.setFont (uiFont (12.5f, juce::Font::bold, 0.03f));
    // Bottom-justified in up to two lines so the title rests against the subtitle; the subtitle
    // below runs top-down in up to three.
    g.drawFittedText (title.toUpperCase(), ix + 5, iy + 3, juce::jmax (0, iw - 10), juce::jmax (0, th - 6),
                      juce::Justification::centredBottom, 2);

    g.setColour (colours::textDim);
    g.setFont (uiFont (7.5f, juce::Font::plain, 0.05f));
    g.drawFittedText (subtitle.toUpperCase(), ix + 6, iy + th + 4, juce::jmax (0, iw - 12), juce::jmax (0, ih - th - 8),
                      juce::Justification::centredTop, 3);
}

} // namespace velunk
