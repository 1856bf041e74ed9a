/*
 * Measures how far two colours stand apart by relative luminance, picks black or white for a
 * ground, and moves a text colour towards that one until it reads with room above the menus'
 * floor.
 */
#include "look/Contrast.h"

#include <cmath>

namespace velunk
{

double contrastRatio (juce::Colour a, juce::Colour b)
{
    auto luminance = [] (juce::Colour c)
    {
        auto channel = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            // Channels are linearised by the sRGB curve before they are weighted.
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    // The 0.05 keeps the ratio finite: white on black gives 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour clearestOn (juce::Colour background)
{
    return contrastRatio (juce::Colours::black, background) > contrastRatio (juce::Colours::white, background)
             ? juce::Colours::black
             : juce::Colours::white;
}

juce::Colour readableOn (juce::Colour colour, juce::Colour ground)
{
    const auto towards = clearestOn (ground);
    // Tries 0, 0.05 and so on, and returns the first blend reaching 5.5. If none reaches it, the
    // result is pure black or white.
    for (float step = 0.0f; step < 1.0f; step += 0.05f)
    {
        const auto moved = colour.interpolatedWith (towards, step);
        if (contrastRatio (moved, ground) >= menuContrast + readableRoom)
            return moved;
    }
    return towards;
}

} // namespace velunk
