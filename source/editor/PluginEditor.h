#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor window of the processor.
class VelunkEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelunkEditor (VelunkProcessor& owner);
    ~VelunkEditor() override;

    void paint (juce::Graphics& g) override;

    VelunkProcessor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunkEditor)
};
