/*
 * Builds the face of the noise and random-voltage module from fixed tables: four knobs, the jacks
 * of each output group, two lamps, four section frames and one legend, all in panel pixels. The
 * constructor hands the pieces to the base panel's builder once. After that, each feed call copies
 * the module's two lamp levels into the panel's two Led members.
 */
#include "panels/UncertaintyDrivePanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "modules/UncertaintyDrive.h"

namespace velunk
{

namespace
{
// The kind descriptor looked up by its code and handed to TablePanel in the constructor.
constexpr const ModuleKind& drive = kinds::get ("sou");
namespace in = ports::sou::in;
namespace out = ports::sou::out;

// Knob suffixes begin with a dot, and the pieces are grouped by section. The two lamps sit right
// of the smooth random rows (y 128 and 192, beside the OUT jacks at 132 and 196), and their
// indices 0 and 1 follow the order of the Led list given to builder.add.
const PanelPiece controls[] = {
    piece::knob (".rate1", "RATE 1", 12, 124, 56, 62),
    piece::knob (".rate2", "RATE 2", 12, 188, 56, 62),
    piece::knob (".n", "N", 12, 270, 56, 64),
    piece::knob (".skew", "SKEW", 12, 356, 56, 64),
    // noise
    piece::output (out::white, "WHITE", 24, 58),
    piece::output (out::pink, "PINK", 72, 58),
    piece::output (out::red, "RED", 120, 58),
    // smooth random, one row each
    piece::input (in::rateCv1, "CV", 76, 132),
    piece::output (out::fluct1, "OUT", 114, 132),
    piece::input (in::rateCv2, "CV", 76, 196),
    piece::output (out::fluct2, "OUT", 114, 196),
    // stepped random
    piece::input (in::qrvPulse, "PULSE", 80, 276),
    piece::output (out::qrv, "OUT", 124, 276),
    // held random: clock before output for each channel
    piece::input (in::srvPulse1, "IN 1", 76, 354),
    piece::output (out::srv1, "OUT 1", 112, 354),
    piece::input (in::srvPulse2, "IN 2", 150, 354),
    piece::output (out::srv2, "OUT 2", 186, 354),
    piece::lamp (0, 156, 128, 24, 24),
    piece::lamp (1, 156, 192, 24, 24),
};

// Frames as x, y, width, height and label, stacked top to bottom. Each starts just above the
// pieces it encloses: SMOOTH RANDOM, at y 116 and 140 high, holds the rows at y 124 and 188.
const PanelSection sections[] = {
    { 8, 46, 284, 64, "NOISE" },
    { 8, 116, 284, 140, "SMOOTH RANDOM" },
    { 8, 262, 284, 80, "STEPPED RANDOM" },
    { 8, 348, 284, 80, "HELD RANDOM" },
};

// Sits right of the stepped random jacks (y 276), inside the STEPPED RANDOM frame, which spans y
// 262 to 342.
const PanelLegend legends[] = { { "2^N STATES", 152, 296, 66, 9, 7.5f, juce::Justification::centredLeft } };
} // namespace

UncertaintyDrivePanel::UncertaintyDrivePanel (juce::AudioProcessorValueTreeState& state, PanelHost& host,
                                              int moduleIndex, const juce::String& key, const juce::String& headerTag)
    : TablePanel (drive, headerTag, state, host, moduleIndex, key)
{
    showBrand = false;
    // Adds every piece in table order, binding the lamp pieces to led1 and led2.
    builder.add (controls, { &led1, &led2 });
    showSections (sections);
    showLegends (legends);
}

UncertaintyDrivePanel::~UncertaintyDrivePanel() = default;

void UncertaintyDrivePanel::feed (PanelBase& panel, const Module& module)
{
    // feedAs is given the concrete panel and module types and a lambda taking both. Unlike a
    // relaxed load, load() with no argument reads each lamp with sequentially consistent ordering.
    feedAs<UncertaintyDrivePanel, UncertaintyDrive> (panel, module,
                                                     [] (UncertaintyDrivePanel& p, const UncertaintyDrive& m)
                                                     {
                                                         p.led1.setLevel (m.lamps[0].load());
                                                         p.led2.setLevel (m.lamps[1].load());
                                                     });
}

} // namespace velunk
