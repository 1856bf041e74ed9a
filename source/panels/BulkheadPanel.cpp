#include "panels/BulkheadPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& bulkhead = kinds::get ("mm");
namespace in = ports::mm::in;
namespace out = ports::mm::out;

// Bay 1's row; the others follow it down. A bay owns two inputs side by side
// in the module's list (its input, then its modulation input), so bay n's
// are 2n - 2 and 2n - 1. Each jack takes its port's kind.
const PanelPiece bay[] = {
    piece::modeBox ("#.type", "ATTEN|SLEW|AR|VCA|LFO", 14, 56, 76, 20),
    piece::knob ("#.k1", "K1", 96, 50, 52, 76),
    piece::knob ("#.k2", "K2", 152, 50, 52, 76),
    piece::input (in::in1, "IN", 210, 50),
    piece::input (in::mod1, "MOD", 210, 92),
    piece::output (out::out1, "OUT", 248, 50),
    piece::lamp (0, 252, 98, 22, 22),
};
constexpr PanelRepeat bays { Bulkhead::numBays, 0, 96, in::in2 - in::in1, out::out2 - out::out1 };

const PanelSection sections[] = {
    { 8, 46, 284, 92, "BAY 1  CV" },
    { 8, 142, 284, 92, "BAY 2  CV" },
    { 8, 238, 284, 92, "BAY 3  AUDIO" },
    { 8, 334, 284, 92, "BAY 4  AUDIO" },
};
} // namespace

BulkheadPanel::BulkheadPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                              const juce::String& key, const juce::String& headerTag)
    : TablePanel (bulkhead, headerTag, state, host, moduleIndex, key)
{
    static_assert (Bulkhead::numBays == 4, "two control-voltage bays, then two audio bays");
    showBrand = false;
    builder.add (bay, { &lamps[0], &lamps[1], &lamps[2], &lamps[3] }, bays);
    showSections (sections);
}

BulkheadPanel::~BulkheadPanel() = default;

void BulkheadPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<BulkheadPanel, Bulkhead> (panel, module,
                                     [] (BulkheadPanel& p, const Bulkhead& m)
                                     {
                                         for (int b = 0; b < Bulkhead::numBays; ++b)
                                             p.lamps[b].setLevel (m.lamps[(size_t) b].load());
                                     });
}

} // namespace velunk
