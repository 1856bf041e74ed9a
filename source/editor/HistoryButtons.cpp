#include "editor/PluginEditor.h"

// The history buttons' state. Kept apart from the rest of the top bar: every
// recorded change refreshes them, from whichever file made the change, and
// they call back into nothing.

namespace
{
juce::String positionText (int count, int cursor)
{
    if (count == 0)
        return "No rolls yet";
    return juce::String (cursor + 1) + " / " + juce::String (count);
}
} // namespace

void VelunkEditor::updateHistoryButtons()
{
    const int n = (int) processor.history.entries.size();
    const int c = processor.history.cursor;

    historyBackButton.setEnabled (c >= 1 && c <= n);
    historyForwardButton.setEnabled (c + 1 < n);

    // Runs on every timer tick: the texts are made and written only when the
    // count or the cursor moved.
    if (n == historyShown.x && c == historyShown.y)
        return;
    historyShown = { n, c };
    const auto position = positionText (n, c);
    historyBackButton.setTooltip ("Previous patch in history (" + position
                                  + "). Keeps up to 100 patches this session.");
    historyForwardButton.setTooltip ("Next patch in history (" + position
                                     + "). A new roll replaces the forward history.");
}
