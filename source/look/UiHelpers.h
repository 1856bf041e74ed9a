#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small rules every editor part and panel shares, kept in one place so that
// they cannot drift apart.
namespace velunk
{

// The framework's default typeface at an explicit height; kerning is the extra
// kerning factor (0 for none).
inline juce::Font uiFont (float height, int styleFlags = juce::Font::plain, float kerning = 0.0f)
{
    return juce::Font (height, styleFlags).withExtraKerningFactor (kerning);
}

// A press that opens a menu or takes the right-click action: the right button,
// or any button with the control key held. isPopupMenu() cannot serve, since
// it means the right button alone on Linux.
inline bool isPopupPress (const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || mods.isCtrlDown();
}

inline bool isPopupPress (const juce::MouseEvent& e)
{
    return isPopupPress (e.mods);
}

} // namespace velunk
