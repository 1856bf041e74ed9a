/*
 * Turns mouse gestures on the Contact Plate's pad field into calls on the module: a press strikes
 * the pad under the pointer with a pressure taken from its height, a drag either strikes a new pad
 * or slides the pressure of the held one, and a release lets go. heldPad records the struck pad so
 * painting can highlight it and the destructor can release a note still held. Header presses and
 * panel drags go to PanelBase instead.
 */
#include "panels/ContactPlatePanel.h"

#include "frame/ModuleKinds.h"
#include "frame/ParameterLayout.h"
#include "frame/Ports.h"
#include "look/Palette.h"
#include "look/UiHelpers.h"

#include <iterator>

namespace velunk
{

namespace
{
constexpr const ModuleKind& plate = kinds::get ("kbd");
namespace out = ports::kbd::out;

// The pad field: x 20 to 590 and y 150 to 320, both edges included.
constexpr float fieldLeft = 20.0f;
constexpr float fieldRight = 590.0f;
constexpr float fieldTop = 150.0f;
constexpr float fieldBottom = 320.0f;
constexpr float padWidth = 38.0f;
constexpr float minimumPressure = 0.1f;

const PanelPiece controls[] = {
    piece::stepper (".transpose", 24, 66, 96, 20), piece::knob (".glide", "GLIDE", 140, 48, 64, 88),
    piece::output (out::pitch, "PITCH", 440, 58),  piece::output (out::pulse, "PULSE", 480, 58),
    piece::output (out::press, "PRESS", 520, 58),  piece::lamp (0, 404, 56, 24, 24),
};

const PanelSection sections[] = {
    { 8, 46, 284, 88, "CONTROLS" }, { 8, 140, 584, 190, "TOUCH PADS" }, // the pad box
};

const PanelLegend legends[] = {
    { "TRANSPOSE", 24, 54, 96, 9, 7.5f, juce::Justification::centredLeft },
    { "PRESSURE = VERTICAL POSITION", 24, 316, 300, 9, 7.5f, juce::Justification::centredLeft },
};
} // namespace

bool ContactPlatePanel::inPadField (juce::Point<float> p)
{
    return p.x >= fieldLeft && p.x <= fieldRight && p.y >= fieldTop && p.y <= fieldBottom;
}

int ContactPlatePanel::padAt (float x)
{
    // Example: x 100 gives (100 - 20) / 38 = 2.1, pad 2; x 590 gives 15.0, clamped to 14, so the
    // right edge belongs to the last pad.
    return juce::jlimit (0, numPads - 1, (int) ((x - fieldLeft) / padWidth));
}

float ContactPlatePanel::pressureAt (float y)
{
    // Example: y 150 gives 1, y 235 gives 0.5 and y 320 gives 0, which is raised to the floor of
    // 0.1.
    const float p = 1.0f - (y - fieldTop) / (fieldBottom - fieldTop);
    return p < minimumPressure ? minimumPressure : juce::jmin (p, 1.0f);
}

juce::Rectangle<int> ContactPlatePanel::padBox()
{
    // Entry 1 of sections is the TOUCH PADS frame, so a repaint of it covers every pad and its
    // name.
    const auto& pads = sections[1];
    return { pads.x, pads.y, pads.w, pads.h };
}

juce::String ContactPlatePanel::padName (int k)
{
    // The double modulo keeps a negative k in range: k = -1 gives the last name rather than a
    // negative index.
    constexpr int names = (int) std::size (noteNames);
    return noteNames[((k % names) + names) % names];
}

ContactPlatePanel::ContactPlatePanel (juce::AudioProcessorValueTreeState& parameters, PanelHost& host, int graphIndex,
                                      const juce::String& key, const juce::String& headerTag, ContactPlate& module)
    : TablePanel (plate, headerTag, parameters, host, graphIndex, key),
      contactPlate (module)
{
    showBrand = false;
    builder.add (controls, { &lamp });
    showSections (sections);
    showLegends (legends);
}

ContactPlatePanel::~ContactPlatePanel()
{
    // Only a held pad is released, so closing an idle panel sends nothing to the module.
    if (heldPad >= 0)
        contactPlate.release();
}

void ContactPlatePanel::strike (int pad, float pressure)
{
    contactPlate.press (pad, pressure);
    heldPad = pad;
    repaint (padBox());
}

void ContactPlatePanel::release()
{
    contactPlate.release();
    heldPad = -1;
    repaint (padBox());
}

void ContactPlatePanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // Presses in the header strip go to PanelBase; everything below it is the body.
    if (p.y < (float) headerHeight)
    {
        PanelBase::mouseDown (e);
        return;
    }
    // The body has no context menu: only the pads answer, to any button.
    if (inPadField (p))
        strike (padAt (p.x), pressureAt (p.y));
}

void ContactPlatePanel::mouseDrag (const juce::MouseEvent& e)
{
    // While dragging is set the motion belongs to PanelBase, and no pad plays.
    if (dragging)
    {
        PanelBase::mouseDrag (e);
        return;
    }

    const auto p = e.position;
    if (! inPadField (p))
        return; // a held pad stays held at its last pressure

    const int pad = padAt (p.x);
    // A different pad, or the first pad after a press outside the field, is struck anew; on the
    // same pad only the pressure changes through slide.
    if (pad != heldPad)
        strike (pad, pressureAt (p.y));
    else
        contactPlate.slide (pressureAt (p.y));
}

void ContactPlatePanel::mouseUp (const juce::MouseEvent& e)
{
    // PanelBase finishes the gesture only when a drag is active and onDrag is set; otherwise the
    // flag is cleared and the plate released, even when no pad was struck.
    if (dragging && onDrag)
    {
        PanelBase::mouseUp (e);
        return;
    }
    dragging = false;
    release();
}

void ContactPlatePanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    g.setFont (uiFont (7.5f));
    for (int k = 0; k < numPads; ++k)
    {
        // Pad k's centre is 39 + 38k, the middle of its 38-pixel slot from x 20: pad 0 at 39, pad
        // 14 at 571.
        const float c = 39.0f + padWidth * (float) k;
        juce::Path hexagon;
        hexagon.addPolygon ({ c, 232.0f }, 6, 18.0f, juce::MathConstants<float>::pi / 6.0f);

        // The held pad is filled at 0.9 opacity, the others at 0.15.
        g.setColour (colours::accent.withAlpha (k == heldPad ? 0.9f : 0.15f));
        g.fillPath (hexagon);
        g.setColour (colours::accent);
        g.strokePath (hexagon, juce::PathStrokeType (1.6f));

        g.setColour (colours::text);
        // The name sits in a 24-pixel box at y 258, below the hexagon's lowest point at 232 + 18 =
        // 250.
        g.drawText (padName (k), juce::Rectangle<int> ((int) c - 12, 258, 24, 9), juce::Justification::centred, true);
    }
}

void ContactPlatePanel::feed (PanelBase& panel, const Module& module)
{
    // The lamp level is read with relaxed ordering, as it only drives the display.
    feedAs<ContactPlatePanel, ContactPlate> (panel, module,
                                             [] (ContactPlatePanel& p, const ContactPlate& m)
                                             { p.lamp.setLevel (m.lamp.load (std::memory_order_relaxed)); });
}

} // namespace velunk
