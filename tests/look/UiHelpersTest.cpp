/*
 * Checks two helpers: isPopupPress must read a right button or a held control key as a popup
 * request whatever buttons or modifiers come with it, and uiFont must carry through the height,
 * style and extra kerning it is given, defaulting to plain with no kerning.
 */
#include "look/UiHelpers.h"

#include <gtest/gtest.h>

namespace
{

TEST (UiHelpers, PopupPressIsTheRightButtonOrTheControlKey)
{
    using M = juce::ModifierKeys;
    const std::pair<int, bool> cases[] = {
        { M::rightButtonModifier, true },
        { M::leftButtonModifier | M::ctrlModifier, true },
        { M::ctrlModifier, true },
        { M::rightButtonModifier | M::shiftModifier, true },
        { M::leftButtonModifier, false },
        { M::middleButtonModifier, false },
        { M::leftButtonModifier | M::shiftModifier, false },
        { M::leftButtonModifier | M::altModifier, false },
        { 0, false },
    };
    // Streaming the raw bit mask names the failing case.
    for (auto [flags, popup] : cases)
        EXPECT_EQ (velunk::isPopupPress (M (flags)), popup) << flags;
}

TEST (UiHelpers, FontTakesHeightStyleAndKerning)
{
    const auto plain = velunk::uiFont (9.5f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 9.5f);
    EXPECT_FALSE (plain.isBold());
    EXPECT_FLOAT_EQ (plain.getExtraKerningFactor(), 0.0f);

    const auto wide = velunk::uiFont (8.0f, juce::Font::bold, 0.08f);
    EXPECT_FLOAT_EQ (wide.getHeight(), 8.0f);
    EXPECT_TRUE (wide.isBold());
    EXPECT_FLOAT_EQ (wide.getExtraKerningFactor(), 0.08f);
}

} // namespace
