#pragma once

#include "panels/PanelTable.h"

// The two four-channel panels: one strip per channel, 96 pixels apart.
namespace velunk
{

// The quad envelope. Each strip's PULSE button holds its channel's gate open
// in the module while it is down; the panel's only write into its module.
class ThrusterArrayPanel : public table::TablePanel
{
public:
    explicit ThrusterArrayPanel (const PanelArgs& args);
    ~ThrusterArrayPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThrusterArrayPanel)
};

std::unique_ptr<PanelBase> createThrusterArrayPanel (const PanelArgs& args);
void feedThrusterArrayPanel (PanelBase& panel, const Module& module);

// The four low-pass gates.
std::unique_ptr<PanelBase> createIrisGatePanel (const PanelArgs& args);
void feedIrisGatePanel (PanelBase& panel, const Module& module);

} // namespace velunk
