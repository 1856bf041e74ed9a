#pragma once

// Comparing two pictures byte for byte, for tests that hold a faster way of
// drawing to the renderer's own bytes.

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace velunk::rig
{
// How many rows of two pictures of one size and format differ in any byte.
inline int rowsDiffering (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        differing += std::memcmp (first.getLinePointer (y), second.getLinePointer (y),
                                  (size_t) (a.getWidth() * first.pixelStride))
                          != 0
                       ? 1
                       : 0;
    return differing;
}
} // namespace velunk::rig
