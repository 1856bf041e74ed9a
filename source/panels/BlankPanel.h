#pragma once

#include "panels/PanelBase.h"

namespace velunk
{

// The filler plate of a free case slot: the bare plate with two hexagon
// outlines, no header, chip or brand line.
class BlankPanel : public PanelBase
{
public:
    BlankPanel();
    ~BlankPanel() override;

    void paintPanel (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlankPanel)
};

} // namespace velunk
