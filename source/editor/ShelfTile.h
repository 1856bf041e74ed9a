#pragma once

#include "panels/DragPhase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velunk
{

// One tile of the module drawer: a kind that still has a free instance
// (shelfKindPrefix and the kind code) or a module left out of a smaller case
// (its module key). Dragging it reports to the editor, which places the module.
inline constexpr const char* shelfKindPrefix = "type:";

class ShelfTile : public juce::Component
{
public:
    ShelfTile (juce::String id, juce::String title, juce::String subtitle);
    ~ShelfTile() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (ShelfTile*, DragPhase phase, juce::Point<int> screenPos)> onDrag;
    juce::String id;
    juce::String title;
    juce::String subtitle;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShelfTile)
};

} // namespace velunk
