#pragma once

#include "panels/Led.h"
#include "panels/PanelBuilder.h"

namespace velunk
{

// The face of the MIDI-to-voltage module: its three outputs and the gate lamp.
// One instance, so no tag and no parameters.
class TranslatorPanel : public TablePanel
{
public:
    TranslatorPanel (PanelHost& host, int moduleIndex);
    ~TranslatorPanel() override;

    void paintPanel (juce::Graphics& g) override;

    static std::unique_ptr<PanelBase> create (const PanelArgs& args);
    // The gate lamp follows the module's lamp: lit while a note is held.
    static void feed (PanelBase& panel, const Module& module);

    Led gateLed;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TranslatorPanel)
};

} // namespace velunk
