#pragma once

#include "modules/FlightComputer.h"
#include "panels/PanelBuilder.h"

#include <functional>

namespace velunk
{

// The face of the first Flight Computer, in the column beside the case: rate,
// slot count and morph time, order and RUN, its two jacks, and the eight
// program slots as numbered circles with the current one lit. A press on a
// slot goes to onSlotClick (the editor opens the slot's menu). The only panel
// that reads its module: the current slot, at every paint.
class FlightComputerPanel : public TablePanel
{
public:
    static constexpr int numSlots = 8;

    FlightComputerPanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                         const juce::String& key, FlightComputer* module, const juce::String& headerTag);
    ~FlightComputerPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paintPanel (juce::Graphics& g) override;

    // The square of slot s (0 to 7): four to a row, 62 px apart.
    static juce::Rectangle<int> slotSquare (int s);
    // The slot whose square holds p, or -1.
    static int slotAt (juce::Point<float> p);
    // The slot lit: the module's current slot within 0 to 7; slot 0 without a module.
    int litSlot() const;

    // Keeps the current slot as last seen and repaints when it changed.
    void showSlot (int slot);

    static std::unique_ptr<PanelBase> create (const PanelArgs& args);
    static void feed (PanelBase& panel, const Module& module);

    std::function<void (int slot)> onSlotClick;
    int shownSlot = -1;
    FlightComputer* const flightComputer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlightComputerPanel)
};

} // namespace velunk
