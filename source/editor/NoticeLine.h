#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// A line along the editor's foot that tells the user something they should
// know but need not act on (a settings file that was moved aside), shown over
// the case until they dismiss it. The whole text is shown at any width: it
// wraps onto as many lines as it needs, the line growing to hold them, with
// DISMISS at the right of the first.
class NoticeLine : public juce::Component
{
public:
    explicit NoticeLine (const juce::String& text);
    ~NoticeLine() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getText() const noexcept { return text; }

    // How tall the line must be at this width to show its whole text.
    int heightFor (int width) const;

    // Where the text is drawn, in the line's own coordinates.
    juce::Rectangle<int> textArea() const;

    static juce::Font font();

    static constexpr int height = 26; // with one line of text
    static constexpr const char* dismissText = "DISMISS";

private:
    juce::String text;
    juce::TextButton dismissButton { dismissText };

    JUCE_DECLARE_NON_COPYABLE (NoticeLine)
};

} // namespace velunk
