// The table panels painted into images: their section frames stand where the
// plates put them, their labels knocked out of the frames' top edges.

#include "gui/GuiRig.h"

#include "look/PaletteGuard.h"
#include "panels/NullPanelHost.h"
#include "panels/PanelArgsFor.h"

#include <frame/ModuleKinds.h>
#include <look/Palette.h>
#include <panels/PanelRegistry.h>
#include <processor/PluginProcessor.h>

#include <cstring>
#include <vector>

using velunk::rig::GuiTest;
namespace rig = velunk::rig;
using namespace velunk;

namespace
{

struct Box
{
    int x, y, w, h;
    const char* label;

    juce::Rectangle<int> frame() const { return { x, y, w, h }; }

    // Where the label is knocked out of the top edge.
    juce::Rectangle<int> labelBox() const { return { x + 10, y - 5, 5 * (int) strlen (label) + 12, 10 }; }
};

struct Plate
{
    const char* key;
    std::vector<Box> boxes;
};

const Plate plates[] = {
    { "midi", { { 8, 46, 284, 250, "MIDI - CV" } } },
    { "out", { { 8, 46, 284, 304, "INPUTS" }, { 8, 358, 284, 70, "OUTPUT" } } },
    { "osc1",
      { { 8, 46, 284, 226, "PRIMARY OSCILLATOR" },
        { 8, 282, 284, 98, "MOD OSCILLATOR" },
        { 136, 386, 148, 44, "OUTPUTS" } } },
    { "twsX",
      { { 8, 46, 284, 226, "PRIMARY OSCILLATOR" },
        { 8, 282, 284, 98, "MOD OSCILLATOR" },
        { 180, 380, 104, 48, "OUTPUTS" } } },
    { "fltA", { { 8, 46, 284, 120, "CH 1" }, { 8, 170, 284, 120, "CH 2" }, { 8, 294, 284, 120, "CH 3" } } },
    { "souA",
      { { 8, 46, 284, 64, "NOISE" },
        { 8, 116, 284, 140, "SMOOTH RANDOM" },
        { 8, 262, 284, 80, "STEPPED RANDOM" },
        { 8, 348, 284, 80, "HELD RANDOM" } } },
    { "shfX", { { 8, 46, 284, 232, "SHIFT  (HZ, ALL PARTIALS)" }, { 8, 286, 284, 142, "SIGNAL" } } },
    { "envX",
      { { 8, 46, 284, 92, "CH 1" },
        { 8, 142, 284, 92, "CH 2" },
        { 8, 238, 284, 92, "CH 3" },
        { 8, 334, 284, 92, "CH 4" } } },
    { "lpgA",
      { { 8, 46, 284, 92, "CH 1" },
        { 8, 142, 284, 92, "CH 2" },
        { 8, 238, 284, 92, "CH 3" },
        { 8, 334, 284, 92, "CH 4" } } },
    { "dlyX", { { 8, 46, 284, 158, "DELAY" }, { 8, 204, 284, 110, "CHARACTER" }, { 8, 322, 284, 104, "SIGNAL" } } },
    { "revA", { { 8, 46, 284, 160, "SPACE" }, { 8, 214, 284, 102, "COLOR" }, { 8, 326, 284, 100, "SIGNAL" } } },
    { "penX", { { 8, 46, 284, 148, "PENDULUM" }, { 8, 200, 284, 100, "DIVIDERS" }, { 8, 306, 284, 104, "RATCHET" } } },
    { "mmX",
      { { 8, 46, 284, 92, "BAY 1  CV" },
        { 8, 142, 284, 92, "BAY 2  CV" },
        { 8, 238, 284, 92, "BAY 3  AUDIO" },
        { 8, 334, 284, 92, "BAY 4  AUDIO" } } },
    { "mixA", { { 8, 40, 284, 324, "INPUTS" }, { 8, 372, 284, 56, "MAIN OUT" } } },
};

// The frames are painted in a colour nothing else on these plates uses.
const juce::Colour frameColour { 0xFF00FF00 };

bool isFrame (juce::Colour c)
{
    return c.getGreen() > c.getRed() + 70 && c.getGreen() > c.getBlue() + 70;
}

// A point of the gate lamp's lens clear of its highlight, and the lens
// colours of a dark and a fully lit lamp.
const juce::Point<int> lensPoint { 100, 56 };
const juce::Colour darkLens { 0xFF33100C };
const juce::Colour litLens { 0xFFD8402E };

// The panel of a module key on its plate, as the editor makes it.
std::unique_ptr<PanelBase> plateOf (VelunkProcessor& processor, PanelHost& host, const juce::String& key)
{
    auto panel = createPanel (test::panelArgsFor (processor, host, key));
    panel->setSize (300, 432);
    return panel;
}

TEST_F (GuiTest, SectionFramesStandAtTheirPlacesOnEachPlate)
{
    test::PaletteGuard palette;
    colours::boxLine = frameColour;

    VelunkProcessor processor;
    test::NullPanelHost host;

    for (const auto& plate : plates)
    {
        SCOPED_TRACE (plate.key);
        const juce::String key (plate.key);
        auto panel = plateOf (processor, host, key);
        const auto image = rig::paintToImage (*panel);
        rig::saveForInspection (image, "panel-" + key);

        // Probes that a widget covers, or that lie in a label, tell nothing.
        const auto covered = [&] (juce::Point<int> p)
        {
            for (auto* child : panel->getChildren())
                if (child->getBounds().expanded (1).contains (p))
                    return true;
            for (const auto& b : plate.boxes)
                if (b.labelBox().expanded (1).contains (p))
                    return true;
            return false;
        };

        int probes = 0;
        for (const auto& b : plate.boxes)
        {
            const auto r = b.frame();
            SCOPED_TRACE (b.label);

            // A 1.2 px frame line centred on pixel edge c covers the pixels
            // c - 1 and c across it, and neither c - 2 nor c + 1.
            struct Probe
            {
                juce::Point<int> at, across;
            };
            std::vector<Probe> probesHere;
            for (const float t : { 0.3f, 0.5f, 0.7f, 0.9f })
            {
                const int x = r.getX() + (int) (t * (float) r.getWidth());
                const int y = r.getY() + (int) (t * (float) r.getHeight());
                probesHere.push_back ({ { r.getX(), y }, { 1, 0 } });
                probesHere.push_back ({ { r.getRight(), y }, { 1, 0 } });
                probesHere.push_back ({ { x, r.getY() }, { 0, 1 } });
                probesHere.push_back ({ { x, r.getBottom() }, { 0, 1 } });
            }
            for (const auto& p : probesHere)
            {
                const auto before = p.at - p.across * 2, after = p.at + p.across;
                if (covered (before) || covered (after))
                    continue;
                ++probes;
                for (const auto q : { p.at - p.across, p.at })
                    EXPECT_TRUE (isFrame (rig::pixelAt (image, q))) << "no frame at " << q.toString();
                for (const auto q : { before, after })
                    EXPECT_FALSE (isFrame (rig::pixelAt (image, q))) << "frame at " << q.toString();
            }

            // The label's box is filled with the plate colour over the top edge.
            EXPECT_FALSE (isFrame (rig::pixelAt (image, { b.labelBox().getX() + 2, r.getY() })));
        }
        EXPECT_GE (probes, 8 * (int) plate.boxes.size()) << "too few edge probes were free";
    }
}

// The legends a plate prints in textDim, and whether it prints the brand line
// at its foot.
struct Legends
{
    const char* key;
    std::vector<juce::Rectangle<int>> legends;
    bool brand;
};

const Legends legendPlates[] = {
    { "envA", {}, true },
    { "lpgX", {}, true },
    { "dlyA", { { 84, 368, 72, 9 } }, true }, // TIME CV
    { "revX", {}, true },
    { "penA", { { 14, 314, 94, 9 }, { 134, 214, 62, 9 } }, false }, // RULE, SET
    { "mmA", {}, false },
    { "mixX", { { 186, 44, 80, 8 }, { 232, 110, 60, 8 } }, false }, // PAN CV 1-2, CH 1 GAIN
};

// Legends and the brand line are printed in textDim, here a colour nothing
// else on the plates uses; the jacks print theirs in it too, inside their own
// bounds, which the probes leave out.
TEST_F (GuiTest, LegendsAndTheBrandLineStandWhereThePlatesPutThem)
{
    test::PaletteGuard palette;
    colours::textDim = juce::Colour (0xFFFF00FF);
    const auto isInk = [] (juce::Colour c)
    { return c.getRed() > c.getGreen() + 80 && c.getBlue() > c.getGreen() + 80; };

    VelunkProcessor processor;
    test::NullPanelHost host;

    for (const auto& plate : legendPlates)
    {
        SCOPED_TRACE (plate.key);
        const juce::String key (plate.key);
        auto panel = plateOf (processor, host, key);
        const auto image = rig::paintToImage (*panel);
        rig::saveForInspection (image, "legends-" + key);

        // Ink inside area that no widget painted.
        juce::RectangleList<int> widgets;
        for (auto* child : panel->getChildren())
            widgets.add (child->getBounds().expanded (1));
        const auto plateInk = [&] (juce::Rectangle<int> area)
        {
            int n = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (! widgets.containsPoint ({ x, y }) && isInk (rig::pixelAt (image, { x, y })))
                        ++n;
            return n;
        };

        const juce::Rectangle<int> brandLine { 0, 419, 300, 8 };
        int printed = 0;
        for (const auto& legend : plate.legends)
        {
            EXPECT_GT (plateInk (legend), 0) << "no legend in " << legend.toString();
            printed += plateInk (legend.expanded (2));
        }
        const int brandInk = plateInk (brandLine.expanded (2));
        EXPECT_EQ (brandInk > 0, plate.brand) << brandInk << " brand pixels";

        const int stray = plateInk (image.getBounds()) - printed - brandInk;
        EXPECT_EQ (stray, 0) << "textDim ink away from every legend";
    }
}

// The Translator's gate lamp on the painted plate: its lens takes the lamp
// colour while a played note is held and falls back to the dark lens after.
TEST_F (GuiTest, GateLampLightsOnThePaintedPlateWhileANoteIsHeld)
{
    VelunkProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    test::NullPanelHost host;
    auto& module = *processor.graph.modules[(size_t) processor.indexForKey ("midi")];
    auto panel = createPanel (test::panelArgsFor (processor, host, "midi", ""));
    panel->setSize (300, 432);

    const auto playAndShow = [&] (const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        processor.processBlock (buffer, midi);
        liveFeedFor ("midi") (*panel, module);
        return rig::pixelAt (rig::paintToImage (*panel), lensPoint);
    };

    EXPECT_TRUE (rig::coloursNear (rig::pixelAt (rig::paintToImage (*panel), lensPoint), darkLens, 3));
    EXPECT_TRUE (rig::coloursNear (playAndShow (juce::MidiMessage::noteOn (1, 64, 0.9f)), litLens, 3));
    EXPECT_TRUE (rig::coloursNear (playAndShow (juce::MidiMessage::noteOff (1, 64)), darkLens, 3));
}

} // namespace
