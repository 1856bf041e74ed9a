/*
 * Lays out the MIDI to CV face: three output jacks and a gate lamp with its legend in one section,
 * plus three lines of text under the box. create builds it from panel args, and feed copies the
 * module's lamp level onto the gate lamp.
 */
#include "panels/TranslatorPanel.h"

#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"
#include "modules/Translator.h"

namespace velunk
{

namespace
{
const PanelPiece controls[] = {
    piece::output (ports::midi::out::pitch, "PITCH", 48, 76),
    piece::output (ports::midi::out::pulse, "PULSE", 48, 148),
    piece::output (ports::midi::out::vel, "VEL", 48, 220),
    piece::lamp (0, 87, 49, 24, 24),
};

const PanelSection sections[] = { { 8, 46, 284, 250, "MIDI - CV" } };

const PanelLegend legends[] = { { "GATE", 84, 68, 30, 9, 7.5f, juce::Justification::centred } };
} // namespace

TranslatorPanel::TranslatorPanel (PanelHost& host, int moduleIndex)
    : TablePanel (kinds::get ("midi"), {}, host, moduleIndex)
{
    builder.add (controls, { &gateLed });
    showSections (sections);
    showLegends (legends);
}

TranslatorPanel::~TranslatorPanel() = default;

void TranslatorPanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    // The module's behaviour in three lines under the box; the block follows
    // the plate's width.
    g.setColour (colours::textDim);
    g.setFont (uiFont (8.5f));
    // The width leaves 14 px on each side, and at most three lines are drawn.
    g.drawFittedText ("1.2 V / OCT\nLAST NOTE\nPRIORITY", 14, 316, getWidth() - 28, 40,
                      juce::Justification::centredLeft, 3);
}

std::unique_ptr<PanelBase> TranslatorPanel::create (const PanelArgs& args)
{
    // Only the host and the graph index are taken from the args.
    return std::make_unique<TranslatorPanel> (args.host, args.graphIndex);
}

void TranslatorPanel::feed (PanelBase& panel, const Module& module)
{
    feedAs<TranslatorPanel, Translator> (panel, module,
                                         [] (TranslatorPanel& p, const Translator& m)
                                         { p.gateLed.setLevel (m.lamp.load()); });
}

} // namespace velunk
