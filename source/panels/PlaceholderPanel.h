#pragma once

#include "panels/Jack.h"
#include "panels/PanelBase.h"
#include "panels/PanelRegistry.h"

#include <memory>
#include <vector>

namespace velunk
{

// The stand-in plate of a kind whose panel is not built yet: its header and a
// jack for every port of its kind's port lists, inputs first, so the case can
// be laid out and patched. It binds no knobs.
class PlaceholderPanel : public PanelBase
{
public:
    explicit PlaceholderPanel (const PanelArgs& args);
    ~PlaceholderPanel() override;

    void resized() override;
    void paintPanel (juce::Graphics& g) override;

    std::vector<std::unique_ptr<Jack>> inputJacks;
    std::vector<std::unique_ptr<Jack>> outputJacks;

private:
    juce::Rectangle<int> inputArea, outputArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderPanel)
};

} // namespace velunk
