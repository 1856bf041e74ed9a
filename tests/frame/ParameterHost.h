#pragma once

// The smallest processor that can own a parameter tree with the full layout,
// for tests and benchmarks that need the tree without the whole processor.

#include <frame/ParameterLayout.h>
#include <frame/KnobSets.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace velunk::test
{

struct ParameterHost : juce::AudioProcessor
{
    ParameterHost() : juce::AudioProcessor (BusesProperties()) {}

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState params { *this, nullptr, "PARAMS", createParameterLayout() };
    KnobSets knobSets;

    // Sets a parameter by ID to a plain value, through its range (clamped, snapped).
    void set (const juce::String& id, float plainValue)
    {
        auto* p = params.getParameter (id);
        jassert (p != nullptr);
        if (p != nullptr)
            p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float get (const juce::String& id) const
    {
        auto* raw = params.getRawParameterValue (id);
        return raw != nullptr ? raw->load() : std::nanf ("");
    }

    // Puts every parameter whose ID starts with `prefix` back to its default,
    // so that a host shared by several tests starts each one clean.
    void resetToDefaults (const juce::String& prefix)
    {
        for (auto* p : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID().startsWith (prefix))
                    ranged->setValueNotifyingHost (ranged->getDefaultValue());
    }
};

} // namespace velunk::test
