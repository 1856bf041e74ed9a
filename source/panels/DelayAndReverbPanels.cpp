/*
 * Builds the faces of the dual delay and the reverb from static tables of pieces, sections and
 * legends, and feeds their lamps from the modules' atomic lamp levels. The delay panel also keeps
 * its knob set in step with two switch parameters. Whenever SYNC or PING-PONG changes, through a
 * button click or a parameter attachment, updateSyncVisibility rereads both switches and shows or
 * hides the knobs that share screen space. The reverb panel is plain: pieces, sections and one
 * lamp.
 */
#include "panels/DelayAndReverbPanels.h"

#include "panels/Knobs.h"
#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "modules/TimeRift.h"
#include "modules/VoidChamber.h"

namespace velunk
{

namespace
{
constexpr const ModuleKind& rift = kinds::get ("dly");
constexpr const ModuleKind& chamber = kinds::get ("rev");

// The time pair and the division pair share their place; the tempo knob
// fills the gap right of the switches.
const PanelPiece riftPieces[] = {
    piece::knob (".timeA", "TIME A", 14, 58, 86, 96),
    piece::knob (".timeB", "TIME B", 104, 58, 86, 96),
    piece::knob (".fb", "FEEDBACK", 196, 52, 86, 90),
    piece::knob (".xfeed", "X-FEED", 14, 214, 64, 84),
    piece::knob (".damp", "DAMP", 82, 214, 64, 84),
    piece::knob (".modrate", "RATE", 150, 214, 64, 84),
    piece::knob (".moddepth", "DEPTH", 218, 214, 64, 84),
    piece::knob (".mix", "MIX", 14, 332, 56, 78),
    piece::knob (".divA", "DIV A", 14, 58, 86, 96),
    piece::knob (".divB", "DIV B", 104, 58, 86, 96),
    piece::knob (".tempo", "TEMPO", 200, 146, 78, 54),
    piece::toggle (".sync", "SYNC", 14, 160, 54, 20),
    piece::toggle (".pingpong", "PING-PONG", 72, 160, 78, 20),
    piece::input (ports::dly::in::inA, "IN A", 84, 332),
    piece::input (ports::dly::in::inB, "IN B", 122, 332),
    piece::input (ports::dly::in::tcvA, "CV A", 84, 378),
    piece::input (ports::dly::in::tcvB, "CV B", 122, 378),
    piece::output (ports::dly::out::outA, "OUT A", 206, 332),
    piece::output (ports::dly::out::outB, "OUT B", 244, 332),
    piece::lamp (0, 167, 331, 22, 22),
    piece::lamp (1, 167, 377, 22, 22),
};

// Three stacked boxes spanning y 46 to 426: DELAY ends at 204, where CHARACTER begins, and SIGNAL
// starts 8 pixels below CHARACTER's bottom at 314.
const PanelSection riftSections[] = {
    { 8, 46, 284, 158, "DELAY" },
    { 8, 204, 284, 110, "CHARACTER" },
    { 8, 322, 284, 104, "SIGNAL" },
};

// Placed just above the two CV jacks at y 378, one legend naming both of them.
const PanelLegend riftLegends[] = {
    { "TIME CV", 84, 368, 72, 9, 7.5f, juce::Justification::centredLeft },
};

const PanelPiece chamberPieces[] = {
    piece::knob (".decay", "DECAY", 14, 58, 96, 104),
    piece::knob (".size", "SIZE", 118, 62, 76, 96),
    piece::knob (".pre", "PRE-DLY", 200, 62, 76, 96),
    piece::knob (".damp", "DAMP", 14, 224, 70, 82),
    piece::knob (".diff", "DIFFUSE", 88, 224, 70, 82),
    piece::knob (".mod", "MOD", 162, 224, 64, 82),
    piece::knob (".mix", "MIX", 14, 336, 56, 78),
    piece::input (ports::rev::in::inL, "IN L", 96, 344),
    piece::input (ports::rev::in::inR, "IN R", 134, 344),
    piece::output (ports::rev::out::outL, "OUT L", 206, 344),
    piece::output (ports::rev::out::outR, "OUT R", 244, 344),
    piece::lamp (0, 263, 217, 24, 24),
};

const PanelSection chamberSections[] = {
    { 8, 46, 284, 160, "SPACE" },
    { 8, 214, 284, 102, "COLOR" },
    { 8, 326, 284, 100, "SIGNAL" },
};

// Reads the normalised value, so a switch at 1.0 counts as on and one at 0.0 as off; anything
// above the midpoint is on.
bool isOn (const juce::RangedAudioParameter& p)
{
    return p.getValue() > 0.5f;
}

// A missing parameter gets no attachment, so nothing listens to it. Otherwise each change calls
// changed and drops the new value, because the panel rereads both switches itself.
std::unique_ptr<juce::ParameterAttachment> watch (juce::RangedAudioParameter* p, std::function<void()> changed)
{
    if (p == nullptr)
        return nullptr;
    return std::make_unique<juce::ParameterAttachment> (*p, [changed = std::move (changed)] (float) { changed(); });
}
} // namespace

//==============================================================================
TimeRiftPanel::TimeRiftPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                              const juce::String& moduleKey, const juce::String& headerTag)
    : TablePanel (rift, headerTag, state, host, moduleIndex, moduleKey),
      syncParam (state.getParameter (moduleKey + ".sync")),
      pingPongParam (state.getParameter (moduleKey + ".pingpong")),
      key (moduleKey)
{
    // The lamp pointers go in lamp-index order: lamp 0 is ledA and lamp 1 is ledB.
    builder.add (riftPieces, { &ledA, &ledB });
    showSections (riftSections);
    showLegends (riftLegends);
    // A click updates at once from the buttons' state. This matters for PING-PONG when its
    // parameter is missing, because the button is then its only source.
    syncButton().onClick = [this] { updateSyncVisibility(); };
    pingPongButton().onClick = [this] { updateSyncVisibility(); };
    syncWatch = watch (syncParam, [this] { updateSyncVisibility(); });
    pingPongWatch = watch (pingPongParam, [this] { updateSyncVisibility(); });
    // Sets the starting visibility, since neither the attachments nor the buttons have fired yet.
    updateSyncVisibility();
}

TimeRiftPanel::~TimeRiftPanel() = default;

ToggleSwitch& TimeRiftPanel::syncButton() const
{
    // Index 0 pairs with SYNC, the first toggle listed in riftPieces, and index 1 with PING-PONG;
    // keep the two in that order.
    return *builder.toggles[0];
}

ToggleSwitch& TimeRiftPanel::pingPongButton() const
{
    return *builder.toggles[1];
}

LabeledKnob* TimeRiftPanel::knob (const juce::String& suffix) const
{
    // A linear walk over every placed component that keeps only knobs and compares the full
    // parameter id, key plus suffix, returning the first match.
    for (const auto& p : builder.placed)
        if (auto* k = dynamic_cast<LabeledKnob*> (p.component); k != nullptr && k->paramId == key + suffix)
            return k;
    return nullptr;
}

void TimeRiftPanel::updateSyncVisibility()
{
    // A missing sync parameter counts as off, so the free time knobs show.
    const bool sync = syncParam != nullptr && isOn (*syncParam);
    // Without its parameter, ping-pong is read from the button's toggle state.
    const bool pingPong = pingPongParam != nullptr ? isOn (*pingPongParam) : pingPongButton().getToggleState();

    // With sync on, TIME A and TIME B hide and DIV A, DIV B and TEMPO show in their place; with
    // sync off it is the reverse. Knobs not found are skipped.
    for (const char* free : { ".timeA", ".timeB" })
        if (auto* k = knob (free))
            k->setVisible (! sync);
    for (const char* synced : { ".divA", ".divB", ".tempo" })
        if (auto* k = knob (synced))
            k->setVisible (sync);
    // Cross-feed shows only while ping-pong is off.
    if (auto* k = knob (".xfeed"))
        k->setVisible (! pingPong);
    repaint();
}

void TimeRiftPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<TimeRiftPanel, TimeRift> (panel, module,
                                     [] (TimeRiftPanel& p, const TimeRift& m)
                                     {
                                         // Copies the module's atomic lamp levels, lamp 0 into
                                         // ledA and lamp 1 into ledB.
                                         p.ledA.setLevel (m.lamps[0].load());
                                         p.ledB.setLevel (m.lamps[1].load());
                                     });
}

//==============================================================================
VoidChamberPanel::VoidChamberPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                                    const juce::String& key, const juce::String& headerTag)
    : TablePanel (chamber, headerTag, state, host, moduleIndex, key)
{
    builder.add (chamberPieces, { &led });
    showSections (chamberSections);
}

VoidChamberPanel::~VoidChamberPanel() = default;

void VoidChamberPanel::feed (PanelBase& panel, const Module& module)
{
    // Copies the module's single atomic lamp level into led.
    feedAs<VoidChamberPanel, VoidChamber> (panel, module,
                                           [] (VoidChamberPanel& p, const VoidChamber& m)
                                           { p.led.setLevel (m.lamp.load()); });
}

} // namespace velunk
