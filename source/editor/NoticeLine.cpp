#include "editor/NoticeLine.h"

#include "look/Palette.h"
#include "look/UiHelpers.h"

namespace velunk
{

NoticeLine::NoticeLine (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (uiFont (13.0f));
    // Light on a dark strip in every finish: the palette's text colour is
    // made for the plates, which some finishes make dark.
    label.setColour (juce::Label::textColourId, juce::Colour (0xffe8e4dc));
    label.setMinimumHorizontalScale (1.0f);
    label.setTooltip (text); // the whole of it where the line cuts it short
    addAndMakeVisible (label);

    dismissButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (dismissButton);
}

NoticeLine::~NoticeLine() = default;

void NoticeLine::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xf0141414));
    g.setColour (colours::accent);
    g.fillRect (getLocalBounds().removeFromTop (1));
}

void NoticeLine::resized()
{
    auto area = getLocalBounds().reduced (6, 3);
    dismissButton.setBounds (area.removeFromRight (80));
    area.removeFromRight (6);
    label.setBounds (area);
}

} // namespace velunk
