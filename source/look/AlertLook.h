#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunk
{

// The framework's alert box with its icon inside the box. The framework
// draws the icon as a large mark hanging over the box's top-left corner, a
// part of it cut off by the box's edge; here it sits within the box, left of
// the text, the rest as the framework draws it.
class AlertLook : public juce::LookAndFeel_V4
{
public:
    ~AlertLook() override;

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    // Where the icon of an alert box of this size is drawn.
    static juce::Rectangle<int> iconArea (juce::Rectangle<int> box);
};

} // namespace velunk
