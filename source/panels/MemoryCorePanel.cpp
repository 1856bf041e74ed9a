#include "panels/MemoryCorePanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "panels/LiveSetters.h"
#include "panels/SwitchButton.h"

namespace velunk
{

namespace
{
constexpr const char* code = "loop";
const ModuleKind& kind = kinds::get (code);

// The take display and where its quarter marks stand.
const juce::Rectangle<float> display { 20.0f, 146.0f, 546.0f, 40.0f };
constexpr float quarterMarks[] = { 156.5f, 293.0f, 429.5f };

std::vector<WidgetRow> table (MemoryCorePanel& panel)
{
    namespace in = ports::loop::in;
    namespace out = ports::loop::out;
    return {
        rows::knob (".tempo", "TEMPO", { 244, 46, 62, 66 }),
        rows::modeBox (".bars", { 14, 58, 120, 22 }, { "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" }),
        rows::modeBox (".quant", { 142, 58, 96, 22 }, { "FREE", "1/4", "1/8", "1/16", "1/32" }),
        rows::switchButton (".rec", "REC", { 14, 214, 68, 26 }),
        rows::switchButton (".play", "PLAY", { 88, 214, 68, 26 }),
        rows::switchButton (".overdub", "OVERDUB", { 162, 214, 84, 26 }),
        rows::placed (panel.clearButton, { 252, 214, 54, 26 }),
        rows::input (in::pitchIn, "PITCH", { 20, 290 }),
        rows::input (in::gateIn, "GATE", { 64, 290 }),
        rows::input (in::clkIn, "RESET", { 108, 290 }),
        rows::output (out::pitch, "PITCH", { 180, 290 }),
        rows::output (out::gate, "GATE", { 224, 290 }),
        rows::output (out::bar, "BAR", { 268, 290 }),
    };
}

const std::vector<SectionRow> sections {
    { { 8, 46, 570, 76 }, "LOOP" },
    { MemoryCorePanel::takeBox(), "TAKE" },
    { { 8, 208, 570, 38 }, "TRANSPORT" },
    { { 8, 282, 570, 60 }, "IN / OUT" },
};
} // namespace

juce::String MemoryCorePanel::takeText (int notes)
{
    return notes != 0 ? juce::String (notes) + " notes recorded" : juce::String ("empty  -  arm REC and play");
}

MemoryCorePanel::MemoryCorePanel (juce::AudioProcessorValueTreeState& parameters, CableHost& host, int graphIndex,
                                  const juce::String& key, const juce::String& headerTag, MemoryCore& module)
    : PanelBase (kind.title, kind.subtitle, headerTag),
      memoryCore (module),
      widgets (*this, parameters, host, code, graphIndex, key)
{
    showBrand = false;
    clearButton.onClick = [this] { clearTake(); };
    widgets.add (table (*this));

    // Lit in the red of the finish it was built in.
    if (auto* rec = widgets.find<SwitchButton> (".rec"))
        rec->setColour (juce::TextButton::buttonOnColourId, colours::capRed);
}

MemoryCorePanel::~MemoryCorePanel() = default;

void MemoryCorePanel::resized()
{
    widgets.layout();
}

void MemoryCorePanel::paintPanel (juce::Graphics& g)
{
    paintSections (g, sections);

    g.setColour (juce::Colour (0xFF17171A));
    g.fillRoundedRectangle (display, 3.0f);
    const auto line = colours::boxLine.withAlpha (0.55f);
    g.setColour (line);
    g.drawRoundedRectangle (display, 3.0f, 1.0f);
    for (const float x : quarterMarks)
        g.drawLine (x, 148.0f, x, 184.0f, 0.6f);

    g.setColour (recording ? colours::capRed : colours::accent);
    g.fillRect (display.getX() + display.getWidth() * phase - 1.0f, 147.0f, 2.0f, 38.0f);

    g.setColour (colours::textDim);
    g.setFont (uiFont (7.5f));
    g.drawText (takeText (noteCount), juce::Rectangle<int> (20, 188, 240, 10), juce::Justification::centredLeft, true);
    g.drawText ("LOOP OUT / TRIGGERS", juce::Rectangle<int> (180, 280, 200, 8), juce::Justification::centredLeft, true);
}

void MemoryCorePanel::setTransport (float newPhase, int notes, bool isRecording)
{
    // The whole take box, so that the count line under the display follows too.
    if (live::setTransport (phase, noteCount, recording, newPhase, notes, isRecording))
        repaint (takeBox());
}

void MemoryCorePanel::clearTake()
{
    // Under the module's own lock; the note sounding loses its gate there too.
    memoryCore.clearTake();
    repaint();
}

std::unique_ptr<PanelBase> MemoryCorePanel::create (const PanelArgs& args)
{
    auto* core = dynamic_cast<MemoryCore*> (&args.module);
    jassert (core != nullptr);
    if (core == nullptr)
        return nullptr;
    return std::make_unique<MemoryCorePanel> (args.parameters, args.host, args.graphIndex, args.key, args.tag, *core);
}

void MemoryCorePanel::feed (PanelBase& panel, const Module& module)
{
    auto* face = dynamic_cast<MemoryCorePanel*> (&panel);
    auto* core = dynamic_cast<const MemoryCore*> (&module);
    if (face != nullptr && core != nullptr)
        face->setTransport (core->transportPhase.load (std::memory_order_relaxed),
                            core->noteCount.load (std::memory_order_relaxed),
                            core->recording.load (std::memory_order_relaxed));
}

} // namespace velunk
