/*
 * Builds and drives the face of the "loop" module kind. The constructor hands static tables of
 * knobs, mode boxes, switches, jacks, section frames and a legend to the panel builder, and adds
 * CLEAR as a separate button that resized() places. The display timer calls feed(), which reads
 * the module's transport phase, note count and recording flag and passes them to setTransport().
 * setTransport() keeps the three fields the take display paints from and repaints only the take
 * box when they change. CLEAR calls straight into the module and repaints everything.
 */
#include "panels/MemoryCorePanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/Contrast.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "panels/Controls.h"
#include "panels/LiveSetters.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& memory = kinds::get ("loop");
namespace in = ports::loop::in;
namespace out = ports::loop::out;

// Switch parameter IDs end in ".rec", ".play" and ".overdub"; lookAndFeelChanged finds REC by that
// suffix, so renaming ".rec" here leaves REC without its red.
const PanelPiece controls[] = {
    piece::knob (".tempo", "TEMPO", 244, 46, 62, 66),
    piece::modeBox (".bars", "1 BAR|2 BARS|4 BARS|8 BARS|16 BARS", 14, 58, 120, 22),
    piece::modeBox (".quant", "FREE|1/4|1/8|1/16|1/32", 142, 58, 96, 22),
    piece::toggle (".rec", "REC", 14, 214, 68, 26),
    piece::toggle (".play", "PLAY", 88, 214, 68, 26),
    piece::toggle (".overdub", "OVERDUB", 162, 214, 84, 26),
};

// Sits in line with the three transport switches at y 214, just right of OVERDUB, which ends at x
// 246.
const juce::Rectangle<int> clearBounds { 252, 214, 54, 26 };

const PanelPiece jacks[] = {
    piece::input (in::pitchIn, "PITCH", 20, 290), piece::input (in::gateIn, "GATE", 64, 290),
    piece::input (in::clkIn, "RESET", 108, 290),  piece::output (out::pitch, "PITCH", 180, 290),
    piece::output (out::gate, "GATE", 224, 290),  piece::output (out::bar, "BAR", 268, 290),
};

// Order matters: takeBox() reads sections[1] by index, so TAKE must stay second.
const PanelSection sections[] = {
    { 8, 46, 570, 76, "LOOP" },
    { 8, 132, 570, 74, "TAKE" }, // the take box
    { 8, 208, 570, 38, "TRANSPORT" },
    { 8, 282, 570, 60, "IN / OUT" },
};

const PanelLegend legends[] = {
    // Above the frame of IN / OUT, not across it.
    { "LOOP OUT / TRIGGERS", 180, 270, 200, 8, 7.5f, juce::Justification::centredLeft },
};

// The take display and where its quarter marks stand.
const juce::Rectangle<float> display { 20.0f, 146.0f, 546.0f, 40.0f };
// The three inner quarter lines: x 20 plus a quarter, a half and three quarters of the width 546,
// giving 20 + 136.5 = 156.5, 293 and 429.5.
constexpr float quarterMarks[] = { 156.5f, 293.0f, 429.5f };
} // namespace

juce::Rectangle<int> MemoryCorePanel::takeBox()
{
    // {8, 132, 570, 74} covers both the display (y 146 to 186) and the count line drawn at y 188
    // to 198.
    const auto& take = sections[1];
    return { take.x, take.y, take.w, take.h };
}

juce::String MemoryCorePanel::takeText (int notes)
{
    // Zero gets the hint to record; any other count prints as a number, so 5 gives "5 notes
    // recorded".
    return notes != 0 ? juce::String (notes) + " notes recorded" : juce::String ("empty  -  arm REC and play");
}

MemoryCorePanel::MemoryCorePanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                                  const juce::String& key, const juce::String& headerTag, MemoryCore& module)
    : TablePanel (memory, headerTag, parameters, host, graphIndex, key),
      memoryCore (module)
{
    showBrand = false;
    builder.add (controls);

    // Must come after builder.add (controls): the REC switch has to exist among the children
    // before its red can be set on it.
    lookAndFeelChanged();

    clearButton.onClick = [this] { clearTake(); };
    addAndMakeVisible (clearButton);
    builder.add (jacks);
    showSections (sections);
    showLegends (legends);
}

MemoryCorePanel::~MemoryCorePanel() = default;

// REC is lit in the finish's red, set again whenever the finish changes.
void MemoryCorePanel::lookAndFeelChanged()
{
    TablePanel::lookAndFeelChanged();
    // Scans every child instead of keeping a pointer to the switch, so it finds whatever the
    // builder made; any ToggleSwitch whose parameter ends in ".rec" gets the red.
    for (auto* child : getChildren())
        if (auto* rec = dynamic_cast<ToggleSwitch*> (child); rec != nullptr && rec->paramId.endsWith (".rec"))
        {
            rec->setColour (juce::TextButton::buttonOnColourId, colours::capRed);
            // readableOn picks the on-state text colour against the red, so the label stays
            // legible whatever text colour the finish uses.
            rec->setColour (juce::TextButton::textColourOnId, readableOn (colours::text, colours::capRed));
        }
}

void MemoryCorePanel::resized()
{
    // The base lays out the built pieces; CLEAR is not a builder piece, so it is placed here
    // afterwards.
    TablePanel::resized();
    clearButton.setBounds (clearBounds);
}

void MemoryCorePanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    g.setColour (juce::Colour (0xFF17171A));
    g.fillRoundedRectangle (display, 3.0f);
    g.setColour (colours::boxLine.withAlpha (0.55f));
    g.drawRoundedRectangle (display, 3.0f, 1.0f);
    // The marks take the faded box line colour set just above and run from 2 px inside the
    // display's top to 2 px inside its bottom.
    for (const float x : quarterMarks)
        g.drawLine (x, 148.0f, x, 184.0f, 0.6f);

    g.setColour (recording ? colours::capRed : colours::accent);
    // A 2 px bar centred on the display's x plus width × phase: phase 0.5 puts its left edge at 20
    // + 273 − 1 = 292, straddling the middle mark at 293.
    g.fillRect (display.getX() + display.getWidth() * phase - 1.0f, 147.0f, 2.0f, 38.0f);

    g.setColour (colours::textDim);
    g.setFont (uiFont (7.5f));
    // Drawn at y 188, under the display but still inside takeBox(), so repainting the take box
    // refreshes it.
    g.drawText (takeText (noteCount), 20, 188, 240, 10, juce::Justification::centredLeft, true);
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
    // The whole panel is repainted. This call leaves phase, noteCount and recording as they were;
    // they change when the next feed brings the module's values.
    repaint();
}

void MemoryCorePanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<MemoryCorePanel, MemoryCore> (panel, module,
                                         [] (MemoryCorePanel& p, const MemoryCore& m)
                                         {
                                             // Three separate relaxed loads: each value is current
                                             // on its own, but together they need not come from
                                             // the same moment of the module.
                                             p.setTransport (m.transportPhase.load (std::memory_order_relaxed),
                                                             m.noteCount.load (std::memory_order_relaxed),
                                                             m.recording.load (std::memory_order_relaxed));
                                         });
}

} // namespace velunk
