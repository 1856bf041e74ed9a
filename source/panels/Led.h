#pragma once

#include "paint/KeptShape.h"
#include "paint/PixelCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// A round lamp whose brightness follows a level from 0 to 1. The editor's
// display timer pushes levels in on every tick; only a change of more than
// levelStep repaints, so a steady or slowly drifting value costs little.
// Its panel's picture keeps what lies beneath it, so a change redraws the
// lamp alone.
class Led : public juce::Component, public DrawnAlone
{
public:
    static constexpr float levelStep = 0.02f;

    Led();
    ~Led() override;

    // Clamps to 0..1 and stores (with a repaint) only a change above levelStep.
    void setLevel (float v);

    void paint (juce::Graphics& g) override;

    juce::Colour colour { 0xFFD8402E };
    float level = 0.0f;

private:
    // The body, its lens, the lens's shine and the rim keep their shape while
    // the lamp keeps its size; only their colours follow the level. Drawn
    // into its panel's picture through the same transform on every change,
    // each is traced once.
    KeptEllipse body { KeptShape::Reuse::sameTransformOnly }, lens { KeptShape::Reuse::sameTransformOnly },
        shine { KeptShape::Reuse::sameTransformOnly }, rim { KeptShape::Reuse::sameTransformOnly };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Led)
};

} // namespace velunk
