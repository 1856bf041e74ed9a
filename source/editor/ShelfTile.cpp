#include "editor/ShelfTile.h"

namespace velunk
{

ShelfTile::ShelfTile (juce::String dragId, juce::String titleText, juce::String subtitleText)
    : id (std::move (dragId)), title (std::move (titleText)), subtitle (std::move (subtitleText))
{
    setSize (150, 104);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

ShelfTile::~ShelfTile() = default;

void ShelfTile::mouseDown (const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag (this, 0, e.getScreenPosition());
}

void ShelfTile::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag (this, 1, e.getScreenPosition());
}

void ShelfTile::mouseUp (const juce::MouseEvent& e)
{
    if (onDrag)
        onDrag (this, 2, e.getScreenPosition());
}

// The tile's face is not drawn yet.
void ShelfTile::paint (juce::Graphics&) {}

} // namespace velunk
