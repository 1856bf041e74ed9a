#pragma once

#include <juce_graphics/juce_graphics.h>

// The colour-contrast rules every text is held to: how far two colours stand
// apart, the floor a text keeps from its ground, and the colour a text takes
// to read on a ground that moves with the finish.
namespace velunk
{

// How much two colours stand apart as the common readability rule counts it,
// from relative luminance: 1 for equal colours up to 21 for black on white.
double contrastRatio (juce::Colour a, juce::Colour b);

// Black or white, whichever stands further from the background.
juce::Colour clearestOn (juce::Colour background);

// The menus' floor. Every text a menu draws stands at least this far from
// what it is drawn on, in every finish: the ground, the highlight.
inline constexpr double menuContrast = 4.5;

// Room above the floor that a text keeps where its ground is only known
// roughly (readableOn, a disabled button's text).
inline constexpr double readableRoom = 1.0;

// The colour itself where it reads on the ground, with room to spare above
// the menus' floor (menuContrast + readableRoom); otherwise moved towards
// black or white, whichever the ground wants, only as far as it takes. Texts
// drawn on a ground that moves with the finish or the live display keep
// their hue where they can. The room is for what the ground given leaves
// out: the plate's shade and texture, a hover's tint.
juce::Colour readableOn (juce::Colour colour, juce::Colour ground);

} // namespace velunk
