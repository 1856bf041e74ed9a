// The lamps of the table panels as the display timer drives them: a prepared
// processor renders blocks with MIDI, and after each block the kind's
// registered live feed carries the module's published values into the panel.

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "modules/Bridge.h"
#include "modules/Bulkhead.h"
#include "modules/Conflux.h"
#include "modules/Doppler.h"
#include "modules/IrisGate.h"
#include "modules/Prism.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/Translator.h"
#include "modules/UncertaintyDrive.h"
#include "modules/VoidChamber.h"
#include "modules/WarpCore.h"
#include "modules/WaveformReactor.h"
#include "panels/BridgePanel.h"
#include "panels/BulkheadPanel.h"
#include "panels/ConfluxPanel.h"
#include "panels/Controls.h"
#include "panels/DelayAndReverbPanels.h"
#include "panels/DopplerPanel.h"
#include "panels/EnvelopeAndGatePanels.h"
#include "panels/OscillatorPanels.h"
#include "panels/PanelRegistry.h"
#include "panels/PrismPanel.h"
#include "panels/PulsarPanel.h"
#include "panels/TranslatorPanel.h"
#include "panels/UncertaintyDrivePanel.h"
#include "processor/PluginProcessor.h"

#include "NullPanelHost.h"
#include "PanelArgsFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velunk;

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// A prepared processor and the panel of one module, as the editor makes it.
struct Shown
{
    explicit Shown (const juce::String& moduleKey) : key (moduleKey)
    {
        processor.prepareToPlay (rate, blockSize);
        args = std::make_unique<PanelArgs> (test::panelArgsFor (processor, host, key));
        panel = createPanel (*args);
        panel->setSize (300, 432);
    }

    int index() { return processor.indexForKey (key); }
    Module& module() { return *processor.graph.modules[(size_t) index()]; }

    void patch (const juce::String& from, int output, const juce::String& to, int input)
    {
        processor.addCableAndPersist ({ processor.indexForKey (from), output, processor.indexForKey (to), input });
    }

    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // One block with the given MIDI, then one tick of the kind's live feed.
    void tick (const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        auto events = midi;
        processor.processBlock (buffer, events);
        auto feed = liveFeedFor (args->kindCode);
        ASSERT_NE (feed, nullptr);
        feed (*panel, module());
    }

    VelunkProcessor processor;
    test::NullPanelHost host;
    juce::String key;
    std::unique_ptr<PanelArgs> args;
    std::unique_ptr<PanelBase> panel;
};

juce::MidiBuffer noteOn (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    return midi;
}

TEST (PanelLiveFeeds, TranslatorGateLampIsLitExactlyWhileANoteIsHeld)
{
    Shown s ("midi");
    auto& panel = dynamic_cast<TranslatorPanel&> (*s.panel);

    s.tick();
    EXPECT_EQ (panel.gateLed.level, 0.0f);

    s.tick (noteOn (60));
    EXPECT_EQ (panel.gateLed.level, 1.0f);
    s.tick();
    EXPECT_EQ (panel.gateLed.level, 1.0f);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    s.tick (off);
    s.tick();
    EXPECT_EQ (panel.gateLed.level, 0.0f);
}

// One panel's lamps against its module's published values, in lamp order.
struct LampCase
{
    const char* key;
    void (*setup) (Shown&);
    std::vector<const Led*> (*lamps) (PanelBase&);
    std::vector<float> (*published) (const Module&);
    std::vector<bool> lights; // per lamp: lit in some block, or dark throughout
};

template <typename P>
P& as (PanelBase& panel)
{
    return dynamic_cast<P&> (panel);
}

template <typename M>
const M& as (const Module& module)
{
    return dynamic_cast<const M&> (module);
}

template <typename Lamps>
std::vector<const Led*> lampRow (const Lamps& lamps)
{
    std::vector<const Led*> row;
    for (const auto& lamp : lamps)
        row.push_back (&lamp);
    return row;
}

template <typename Levels>
std::vector<float> levelRow (const Levels& levels)
{
    std::vector<float> row;
    for (const auto& level : levels)
        row.push_back (level.load());
    return row;
}

const LampCase lampCases[] = {
    // The default patch sounds through The Bridge while a note is held.
    { "out",
      [] (Shown&) {},
      [] (PanelBase& p)
      {
          auto& panel = as<BridgePanel> (p);
          return std::vector<const Led*> { &panel.meterL, &panel.meterR };
      },
      [] (const Module& m)
      {
          auto& bridge = as<Bridge> (m);
          return std::vector<float> { bridge.meterL.load(), bridge.meterR.load() };
      },
      { true, true } },
    { "osc1",
      [] (Shown&) {},
      [] (PanelBase& p) { return std::vector<const Led*> { &as<WaveformReactorPanel> (p).led }; },
      [] (const Module& m) { return std::vector<float> { as<WaveformReactor> (m).lamp.load() }; },
      { true } },
    // The last Warp Core runs once it is patched.
    { "twsX",
      [] (Shown& s) { s.patch ("twsX", ports::tws::out::final, "out", ports::out::in::in4); },
      [] (PanelBase& p) { return std::vector<const Led*> { &as<WarpCorePanel> (p).led }; },
      [] (const Module& m) { return std::vector<float> { as<WarpCore> (m).lamp.load() }; },
      { true } },
    { "souA",
      [] (Shown&) {},
      [] (PanelBase& p)
      {
          auto& panel = as<UncertaintyDrivePanel> (p);
          return std::vector<const Led*> { &panel.led1, &panel.led2 };
      },
      [] (const Module& m)
      {
          auto& drive = as<UncertaintyDrive> (m);
          return std::vector<float> { drive.lamps[0].load(), drive.lamps[1].load() };
      },
      { true, true } },
    // Only channel 2 has an input: its lamp lights, the others stay dark.
    { "fltB",
      [] (Shown& s) { s.patch ("osc1", ports::osc::out::final, "fltB", ports::flt::in::in2); },
      [] (PanelBase& p)
      {
          auto& panel = as<PrismPanel> (p);
          return std::vector<const Led*> { &panel.leds[0], &panel.leds[1], &panel.leds[2] };
      },
      [] (const Module& m)
      {
          auto& prism = as<Prism> (m);
          return std::vector<float> { prism.lamps[0].load(), prism.lamps[1].load(), prism.lamps[2].load() };
      },
      { false, true, false } },
    // The lamp shows the shifted signal before the mix: it lights with MIX at its dry end.
    { "shfA",
      [] (Shown& s)
      {
          s.patch ("osc1", ports::osc::out::final, "shfA", ports::shf::in::in);
          s.set ("shfA.mix", 0.0f);
      },
      [] (PanelBase& p) { return std::vector<const Led*> { &as<DopplerPanel> (p).led }; },
      [] (const Module& m) { return std::vector<float> { as<Doppler> (m).lamp.load() }; },
      { true } },
    // Channel 2's PULSE held down on the panel plays its envelope alone.
    { "envX",
      [] (Shown& s)
      {
          s.patch ("envX", ports::env::out::env2, "osc1", ports::osc::in::timbre);
          int channel = 0;
          for (auto* child : s.panel->getChildren())
              if (auto* pulse = dynamic_cast<HoldButton*> (child); pulse != nullptr && channel++ == 1)
                  pulse->setState (juce::Button::buttonDown);
      },
      [] (PanelBase& p) { return lampRow (as<ThrusterArrayPanel> (p).leds); },
      [] (const Module& m) { return levelRow (as<ThrusterArray> (m).lamps); },
      { false, true, false, false } },
    // LEVEL opens gate 3 with nothing at its control input.
    { "lpgX",
      [] (Shown& s)
      {
          s.patch ("osc1", ports::osc::out::final, "lpgX", ports::lpg::in::in3);
          s.set ("lpgX3.level", 10.0f);
      },
      [] (PanelBase& p) { return lampRow (as<IrisGatePanel> (p).leds); },
      [] (const Module& m) { return levelRow (as<IrisGate> (m).lamps); },
      { false, false, true, false } },
    // Only line B has an input, and nothing crosses over to A.
    { "dlyX",
      [] (Shown& s)
      {
          s.patch ("osc1", ports::osc::out::final, "dlyX", ports::dly::in::inB);
          s.set ("dlyX.xfeed", 0.0f);
          s.set ("dlyX.fb", 0.0f);
          s.set ("dlyX.timeB", 0.05f);
      },
      [] (PanelBase& p)
      {
          auto& panel = as<TimeRiftPanel> (p);
          return std::vector<const Led*> { &panel.ledA, &panel.ledB };
      },
      [] (const Module& m) { return levelRow (as<TimeRift> (m).lamps); },
      { false, true } },
    { "revX",
      [] (Shown& s) { s.patch ("osc1", ports::osc::out::final, "revX", ports::rev::in::inL); },
      [] (PanelBase& p) { return std::vector<const Led*> { &as<VoidChamberPanel> (p).led }; },
      [] (const Module& m) { return std::vector<float> { as<VoidChamber> (m).lamp.load() }; },
      { true } },
    // A fast clock whose divider A waits 128 ticks and divider B none: the
    // tick, divider B and the ratchets that follow each tick light.
    { "penX",
      [] (Shown& s)
      {
          s.patch ("penX", ports::pen::out::tick, "osc1", ports::osc::in::timbre);
          s.set ("penX.run", 1.0f);
          s.set ("penX.rate", 20.0f);
          s.set ("penX.divA", 10.0f);
          s.set ("penX.divB", 0.0f);
      },
      [] (PanelBase& p) { return lampRow (as<PulsarPanel> (p).lamps); },
      [] (const Module& m) { return levelRow (as<Pulsar> (m).lamps); },
      { true, false, true, true } },
    // Stopped, but fired at its ratchet input by another clock: only the ratchet lights.
    { "penB",
      [] (Shown& s)
      {
          s.patch ("penA", ports::pen::out::tick, "penB", ports::pen::in::ratIn);
          s.set ("penA.run", 1.0f);
          s.set ("penA.rate", 20.0f);
      },
      [] (PanelBase& p) { return lampRow (as<PulsarPanel> (p).lamps); },
      [] (const Module& m) { return levelRow (as<Pulsar> (m).lamps); },
      { false, false, false, true } },
    // Bay 2 runs an LFO; the other bays have nothing to pass.
    { "mmX",
      [] (Shown& s)
      {
          s.patch ("mmX", ports::mm::out::out2, "osc1", ports::osc::in::timbre);
          s.set ("mmX2.type", (float) Bulkhead::lfo);
      },
      [] (PanelBase& p) { return lampRow (as<BulkheadPanel> (p).lamps); },
      [] (const Module& m) { return levelRow (as<Bulkhead> (m).lamps); },
      { false, true, false, false } },
    // Only channel 3 has an input; both outputs carry it.
    { "mixX",
      [] (Shown& s) { s.patch ("osc1", ports::osc::out::final, "mixX", ports::mix::in::in3); },
      [] (PanelBase& p)
      {
          auto& panel = as<ConfluxPanel> (p);
          auto row = lampRow (panel.channelLamps);
          row.push_back (&panel.leftLamp);
          row.push_back (&panel.rightLamp);
          return row;
      },
      [] (const Module& m) { return levelRow (as<Conflux> (m).lamps); },
      { false, false, true, false, false, false, true, true } },
};

TEST (PanelLiveFeeds, LampsFollowTheirModulesPublishedValuesBlockByBlock)
{
    for (const auto& c : lampCases)
    {
        SCOPED_TRACE (c.key);
        Shown s (c.key);
        c.setup (s);

        const auto lamps = c.lamps (*s.panel);
        ASSERT_EQ (lamps.size(), c.lights.size());
        for (auto* lamp : lamps)
            EXPECT_EQ (lamp->level, 0.0f) << "lamps start dark";

        std::vector<float> brightest (lamps.size(), 0.0f);
        for (int block = 0; block < 60; ++block)
        {
            s.tick (block == 0 ? noteOn (57) : juce::MidiBuffer());
            const auto values = c.published (s.module());
            for (size_t i = 0; i < lamps.size(); ++i)
            {
                // The lamp rule: clamped, and within one step of the published value.
                EXPECT_NEAR (lamps[i]->level, juce::jlimit (0.0f, 1.0f, values[i]), Led::levelStep)
                    << "lamp " << i << ", block " << block;
                brightest[i] = juce::jmax (brightest[i], lamps[i]->level);
            }
        }
        for (size_t i = 0; i < lamps.size(); ++i)
        {
            if (c.lights[i])
                EXPECT_GT (brightest[i], 0.3f) << "lamp " << i;
            else
                EXPECT_EQ (brightest[i], 0.0f) << "lamp " << i;
        }
    }
}

// A feed handed another kind's panel or module leaves everything alone.
TEST (PanelLiveFeeds, AFeedIgnoresAnotherKindsPanelOrModule)
{
    Shown prism ("fltA");
    auto& panel = dynamic_cast<PrismPanel&> (*prism.panel);
    panel.leds[0].setLevel (0.5f);

    auto& oscillator = *prism.processor.graph.modules[(size_t) prism.processor.indexForKey ("osc1")];
    liveFeedFor ("osc") (panel, oscillator);
    liveFeedFor ("flt") (panel, oscillator);
    EXPECT_EQ (panel.leds[0].level, 0.5f);
}

} // namespace
