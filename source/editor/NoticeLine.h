#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// One line along the editor's foot that tells the user something they should
// know but need not act on (a settings file that was moved aside), shown over
// the case until they dismiss it.
class NoticeLine : public juce::Component
{
public:
    explicit NoticeLine (const juce::String& text);
    ~NoticeLine() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getText() const { return label.getText(); }

    static constexpr int height = 26;
    static constexpr const char* dismissText = "DISMISS";

private:
    juce::Label label;
    juce::TextButton dismissButton { dismissText };

    JUCE_DECLARE_NON_COPYABLE (NoticeLine)
};

} // namespace velunk
