#include "editor/PluginEditor.h"

VelunkEditor::VelunkEditor (VelunkProcessor& owner)
    : juce::AudioProcessorEditor (owner), processor (owner)
{
    processor.onPatchChanged = [this] { repaint(); };
    processor.onCabinetChanged = [this] { repaint(); };

    setSize (1200, 760);
}

// The processor outlives the editor: its callbacks are emptied before anything
// else goes, so it never calls into a deleted editor.
VelunkEditor::~VelunkEditor()
{
    processor.onPatchChanged = nullptr;
    processor.onCabinetChanged = nullptr;
}

void VelunkEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1f));

    g.setColour (juce::Colour (0xffd8d6d0));
    g.setFont (juce::Font (34.0f, juce::Font::bold));
    g.drawText (processor.getName(), getLocalBounds(), juce::Justification::centred, false);
}
