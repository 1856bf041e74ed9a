/*
 * Checks the editor's full-screen shortcut test: F11 alone, or f or F with the command modifier,
 * counts as the shortcut, while f with no modifier, another letter with command, and F10 do not.
 */
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

TEST (EditorKeys, F11AndCommandFToggleFullScreen)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    EXPECT_TRUE (VelunkEditor::isFullScreenShortcut (K (K::F11Key)));
    EXPECT_TRUE (VelunkEditor::isFullScreenShortcut (K ('f', M::commandModifier, 'f')));
    EXPECT_TRUE (VelunkEditor::isFullScreenShortcut (K ('F', M::commandModifier, 'F')));
    EXPECT_FALSE (VelunkEditor::isFullScreenShortcut (K ('f', M(), 'f')));
    EXPECT_FALSE (VelunkEditor::isFullScreenShortcut (K ('g', M::commandModifier, 'g')));
    EXPECT_FALSE (VelunkEditor::isFullScreenShortcut (K (K::F10Key)));
}
