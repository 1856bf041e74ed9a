/*
 * Builds the faces of the "osc" and "tws" module kinds from two sets of static tables, one per
 * kind, each holding controls, section frames and legends. Both share the primary and modulation
 * frames and put their common knobs (frequency, fine, mod frequency, index) at the same spots.
 * They differ in the timbre pair, the mode boxes and where the outputs sit. Each constructor hands
 * its tables to the builder along with its one Led, and each feed copies the module's lamp level
 * into that Led.
 */
#include "panels/OscillatorPanels.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "modules/WarpCore.h"
#include "modules/WaveformReactor.h"

namespace velunk
{

namespace
{
constexpr auto left = juce::Justification::centredLeft;

// Both oscillators share the section frames of their upper two sections.
constexpr PanelSection primary { 8, 46, 284, 226, "PRIMARY OSCILLATOR" };
// Both kinds list these two first in their sections tables, so changing either frame moves it on
// both faces.
constexpr PanelSection modulation { 8, 282, 284, 98, "MOD OSCILLATOR" };

namespace reactor
{
constexpr const ModuleKind& kind = kinds::get ("osc");
namespace in = ports::osc::in;
namespace out = ports::osc::out;

// The two "FREQUENCY" knobs are told apart only by their frames: .coarse sits in PRIMARY (y 46 to
// 272), .modfreq in MOD (y 282 to 380). The lamp at (261, 341) also falls in the MOD frame, beside
// the mod mode boxes.
const PanelPiece controls[] = {
    piece::knob (".coarse", "FREQUENCY", 14, 58, 92, 102),
    piece::knob (".fine", "FINE", 112, 66, 60, 86),
    piece::knob (".timbre", "TIMBRE", 14, 168, 76, 94),
    piece::knob (".sym", "SYMMETRY", 96, 172, 64, 88),
    piece::knob (".modfreq", "FREQUENCY", 14, 294, 66, 80),
    piece::knob (".modindex", "INDEX", 84, 296, 60, 78),
    piece::modeBox (".order", "FIRST|HIGHER", 188, 86, 96, 20),
    piece::modeBox (".modwave", "SINE|TRIANGLE|SAW|SQUARE", 152, 296, 130, 20),
    piece::modeBox (".moddest", "OFF|> PITCH|> TIMBRE|> AMP", 152, 320, 130, 20),
    piece::stepper (".transpose", 188, 118, 96, 20),
    piece::input (in::pitch, "1.2V/OCT", 186, 168),
    piece::input (in::timbre, "TIMBRE", 226, 168),
    piece::output (out::modosc, "MOD", 142, 390),
    piece::output (out::sine, "SINE", 188, 390),
    piece::output (out::final, "OUT", 234, 390),
    piece::lamp (0, 261, 341, 24, 24),
};

// The OUTPUTS frame spans x 136 to 284 and y 386 to 430, round the three output jacks at y 390.
const PanelSection sections[] = { primary, modulation, { 136, 386, 148, 44, "OUTPUTS" } };

// The order box and the stepper carry no caption of their own, so ORDER sits above the box and
// TRANSPOSE under the stepper; CV IN heads the two inputs at y 168.
const PanelLegend legends[] = {
    { "ORDER", 188, 74, 96, 9, 7.5f, left },
    { "TRANSPOSE", 188, 140, 96, 9, 7.5f, left },
    { "CV IN", 192, 156, 80, 9, 7.5f, left },
};
} // namespace reactor

namespace warp
{
constexpr const ModuleKind& kind = kinds::get ("tws");
namespace in = ports::tws::in;
namespace out = ports::tws::out;

// TWIST and CRUSH take the places of timbre and symmetry, and with no order box the stepper moves
// up to y 78.
const PanelPiece controls[] = {
    piece::knob (".coarse", "FREQUENCY", 14, 58, 92, 102),
    piece::knob (".fine", "FINE", 112, 66, 60, 86),
    piece::knob (".twist", "TWIST", 14, 172, 78, 94),
    piece::knob (".crush", "CRUSH", 100, 176, 66, 88),
    piece::knob (".modfreq", "FREQUENCY", 14, 294, 66, 80),
    piece::knob (".modindex", "INDEX", 84, 296, 60, 78),
    piece::modeBox (".moddest", "OFF|> PITCH|> TWIST|> CRUSH", 152, 300, 130, 22),
    piece::stepper (".transpose", 188, 78, 96, 20),
    piece::input (in::pitch, "1.2V/OCT", 190, 176),
    piece::input (in::twist, "TWIST", 230, 176),
    piece::output (out::final, "OUT", 238, 386),
    piece::output (out::modosc, "MOD", 190, 386),
    piece::lamp (0, 258, 336, 24, 24),
};

// A narrower OUTPUTS frame, since there are only two outputs, at x 190 and 238.
const PanelSection sections[] = { primary, modulation, { 180, 380, 104, 48, "OUTPUTS" } };

const PanelLegend legends[] = {
    { "TRANSPOSE", 188, 66, 96, 9, 7.5f, left },
    { "CV IN", 194, 164, 80, 9, 7.5f, left },
};
} // namespace warp
} // namespace

WaveformReactorPanel::WaveformReactorPanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                                            const juce::String& key, const juce::String& headerTag)
    : TablePanel (reactor::kind, headerTag, state, host, moduleIndex, key)
{
    showBrand = false;
    // The table's lamp piece is bound to the led member through this list; feed() later sets that
    // same Led's level.
    builder.add (reactor::controls, { &led });
    showSections (reactor::sections);
    showLegends (reactor::legends);
}

WaveformReactorPanel::~WaveformReactorPanel() = default;

void WaveformReactorPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<WaveformReactorPanel, WaveformReactor> (panel, module,
                                                   [] (WaveformReactorPanel& p, const WaveformReactor& m)
                                                   { p.led.setLevel (m.lamp.load()); });
}

WarpCorePanel::WarpCorePanel (juce::AudioProcessorValueTreeState& state, PanelHost& host, int moduleIndex,
                              const juce::String& key, const juce::String& headerTag)
    : TablePanel (warp::kind, headerTag, state, host, moduleIndex, key)
{
    showBrand = false;
    builder.add (warp::controls, { &led });
    showSections (warp::sections);
    showLegends (warp::legends);
}

WarpCorePanel::~WarpCorePanel() = default;

void WarpCorePanel::feed (PanelBase& panel, const Module& module)
{
    // Same as the reactor's feed, for the warp module's lamp.
    feedAs<WarpCorePanel, WarpCore> (panel, module,
                                     [] (WarpCorePanel& p, const WarpCore& m) { p.led.setLevel (m.lamp.load()); });
}

} // namespace velunk
