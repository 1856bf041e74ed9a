/*
 * The lamp lets every click through to what lies beneath it. It repaints only when the level moves
 * past levelStep, and it paints a glow, then the body, lens, shine and rim.
 */
#include "panels/Led.h"

#include <cmath>

namespace velunk
{

Led::Led()
{
    setInterceptsMouseClicks (false, false);
}

Led::~Led() = default;

void Led::setLevel (float v)
{
    // NaN fails both comparisons of jlimit; a lamp shows it as dark.
    const float clamped = std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : (v > 0.0f ? 1.0f : 0.0f);
    // The test is against the stored level, so slow drift adds up. From 0.5, inputs of 0.51 and
    // 0.52 change nothing (0.02 is not above levelStep), but 0.53 is stored and repainted.
    if (std::abs (clamped - level) > levelStep)
    {
        level = clamped;
        repaint();
    }
}

void Led::paint (juce::Graphics& g)
{
    if (leftOut)
        return;

    const auto b = getLocalBounds().toFloat();
    const float d = juce::jmin (b.getWidth(), b.getHeight());
    // The lamp sits in the centred square of side d, inset 5 px on each side so the glow fits. A
    // 20 × 20 lamp draws a 10 px body at (5, 5).
    const float s = juce::jmax (0.0f, d - 10.0f);
    const float x0 = b.getX() + (b.getWidth() - d) / 2.0f + 5.0f;
    const float y0 = b.getY() + (b.getHeight() - d) / 2.0f + 5.0f;

    if (level > 0.04f)
    {
        // The glow's margin grows from 2 to 4.5 px with the level, and it is skipped at or below
        // 0.04.
        const float r = 2.0f + 2.5f * level;
        const float size = juce::jmax (0.0f, s + 2.0f * r);
        g.setColour (colour.withAlpha (0.45f * level));
        g.fillEllipse (x0 - r, y0 - r, size, size);
    }

    const float s2 = juce::jmax (0.0f, s - 3.2f);
    const juce::Rectangle<float> outer (x0, y0, s, s);

    g.setColour (juce::Colour (0xFF3C3C40));
    body.fill (g, outer);

    g.setColour (juce::Colour (0xFF33100C).interpolatedWith (colour, level));
    lens.fill (g, { x0 + 1.6f, y0 + 1.6f, s2, s2 });

    g.setColour (juce::Colours::white.withAlpha (0.22f + 0.45f * level));
    shine.fill (g, { x0 + 1.6f + 0.22f * s2, y0 + 1.6f + 0.15f * s2, 0.3f * s2, 0.22f * s2 });

    g.setColour (juce::Colour (0xFF26262A));
    rim.outline (g, outer, 1.0f);
}

} // namespace velunk
