/*
 * Builds the quad envelope and quad low-pass gate panels by stamping one channel strip four times,
 * 96 pixels apart going down, each strip with its own section box. The envelope panel also binds
 * each strip's PULSE hold button to that channel's manual gate in the module. For that reason it
 * is made through create, with the module itself. Feeding copies each channel's atomic lamp level
 * into the matching Led.
 */
#include "panels/EnvelopeAndGatePanels.h"

#include "panels/Controls.h"
#include "frame/ModuleKinds.h"
#include "frame/Ports.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& thruster = kinds::get ("env");
constexpr const ModuleKind& iris = kinds::get ("lpg");

const PanelSection channelSections[] = { { 8, 46, 284, 92, "CH #" } };
// Four copies, each shifted 0 across and 96 down, so channel 3's ATTACK knob lands at y 54 + 2 ×
// 96 = 246.
constexpr PanelRepeat strips { 4, 0, 96 };

// Channel 1's strip; the others follow it down.
const PanelPiece thrusterStrip[] = {
    piece::knob ("#.attack", "ATTACK", 64, 54, 56, 80),
    piece::knob ("#.decay", "DECAY", 122, 54, 56, 80),
    piece::modeBox ("#.mode", "TRANSIENT|SUSTAINED|CYCLIC", 182, 86, 64, 20),
    piece::holdButton ("PULSE", 16, 56, 46, 20),
    piece::input (ports::env::in::trig1, "TRIG", 14, 84),
    piece::output (ports::env::out::env1, "OUT", 248, 84),
    piece::lamp (0, 261, 51, 24, 24),
};

const PanelPiece irisStrip[] = {
    piece::knob ("#.level", "LEVEL", 96, 52, 64, 84),
    piece::modeBox ("#.mode", "GATE|COMBO|FILTER", 166, 86, 76, 20),
    piece::input (ports::lpg::in::in1, "IN", 14, 82),
    piece::input (ports::lpg::in::cv1, "CV", 52, 82),
    piece::output (ports::lpg::out::out1, "OUT", 248, 82),
    piece::lamp (0, 261, 51, 24, 24),
};
} // namespace

//==============================================================================
ThrusterArrayPanel::ThrusterArrayPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                                        const juce::String& key, ThrusterArray& module, const juce::String& headerTag)
    : TablePanel (thruster, headerTag, state, host, moduleIndex, key)
{
    // Ties the four strips and four leds to the module's channel count; if that count changes,
    // this fails to compile.
    static_assert (ThrusterArray::numChannels == 4, "one strip per channel");
    // Each strip's lamp 0 maps to its channel's Led, leds[0] for the top strip. The hold buttons
    // set up below capture references to the module's gates, so the module must outlive this
    // panel.
    builder.add (thrusterStrip, { &leds[0], &leds[1], &leds[2], &leds[3] }, strips);
    showSections (channelSections, strips);

    // A button going away while held reports its release, so a closed panel
    // leaves no gate open.
    for (size_t channel = 0; channel < builder.holdButtons.size(); ++channel)
        builder.holdButtons[channel]->onHold = [&gate = module.manualGate[channel]] (bool down) { gate.store (down); };
}

ThrusterArrayPanel::~ThrusterArrayPanel() = default;

std::unique_ptr<PanelBase> ThrusterArrayPanel::create (const PanelArgs& args)
{
    // The panel keeps references into this module's gates, so the module must be this exact type.
    auto* module = dynamic_cast<ThrusterArray*> (&args.module);
    // Debug builds stop here on a module of the wrong type; release builds return no panel.
    jassert (module != nullptr);
    if (module == nullptr)
        return nullptr;
    return std::make_unique<ThrusterArrayPanel> (args.parameters, args.host, args.graphIndex, args.key, *module,
                                                 args.tag);
}

void ThrusterArrayPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<ThrusterArrayPanel, ThrusterArray> (panel, module,
                                               [] (ThrusterArrayPanel& p, const ThrusterArray& m)
                                               {
                                                   // Channel c's lamp level goes to leds[c].
                                                   for (int c = 0; c < ThrusterArray::numChannels; ++c)
                                                       p.leds[c].setLevel (m.lamps[c].load());
                                               });
}

//==============================================================================
IrisGatePanel::IrisGatePanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                              const juce::String& key, const juce::String& headerTag)
    : TablePanel (iris, headerTag, state, host, moduleIndex, key)
{
    static_assert (IrisGate::numChannels == 4, "one strip per channel");
    builder.add (irisStrip, { &leds[0], &leds[1], &leds[2], &leds[3] }, strips);
    showSections (channelSections, strips);
}

IrisGatePanel::~IrisGatePanel() = default;

void IrisGatePanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<IrisGatePanel, IrisGate> (panel, module,
                                     [] (IrisGatePanel& p, const IrisGate& m)
                                     {
                                         // Channel c's lamp level goes to leds[c].
                                         for (int c = 0; c < IrisGate::numChannels; ++c)
                                             p.leds[c].setLevel (m.lamps[c].load());
                                     });
}

} // namespace velunk
