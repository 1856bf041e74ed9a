// The Translator, Bridge, oscillator, Prism, Uncertainty Drive and Doppler
// panels painted into images: their section frames stand where the plates
// put them, their labels knocked out of the frames' top edges.

#include "gui/GuiRig.h"

#include "look/PaletteGuard.h"
#include "panels/NullCableHost.h"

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
    { "osc1", { { 8, 46, 284, 226, "PRIMARY OSCILLATOR" }, { 8, 282, 284, 98, "MOD OSCILLATOR" },
                { 136, 386, 148, 44, "OUTPUTS" } } },
    { "twsX", { { 8, 46, 284, 226, "PRIMARY OSCILLATOR" }, { 8, 282, 284, 98, "MOD OSCILLATOR" },
                { 180, 380, 104, 48, "OUTPUTS" } } },
    { "fltA", { { 8, 46, 284, 120, "CH 1" }, { 8, 170, 284, 120, "CH 2" }, { 8, 294, 284, 120, "CH 3" } } },
    { "souA", { { 8, 46, 284, 64, "NOISE" }, { 8, 116, 284, 140, "SMOOTH RANDOM" },
                { 8, 262, 284, 80, "STEPPED RANDOM" }, { 8, 348, 284, 80, "HELD RANDOM" } } },
    { "shfX", { { 8, 46, 284, 232, "SHIFT  (HZ, ALL PARTIALS)" }, { 8, 286, 284, 142, "SIGNAL" } } },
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

TEST_F (GuiTest, SectionFramesStandAtTheirPlacesOnEachPlate)
{
    test::PaletteGuard palette;
    colours::boxLine = frameColour;

    VelunkProcessor processor;
    test::NullCableHost host;

    for (const auto& plate : plates)
    {
        SCOPED_TRACE (plate.key);
        const juce::String key (plate.key);
        const int index = processor.indexForKey (key);
        PanelArgs args { processor.parameters, host, kinds::codeOfKey (key), index, key, "A",
                         *processor.graph.modules[(size_t) index] };
        auto panel = createPanel (args);
        panel->setSize (300, 432);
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

// The Translator's gate lamp on the painted plate: its lens takes the lamp
// colour while a played note is held and falls back to the dark lens after.
TEST_F (GuiTest, GateLampLightsOnThePaintedPlateWhileANoteIsHeld)
{
    VelunkProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    test::NullCableHost host;
    const int index = processor.indexForKey ("midi");
    auto& module = *processor.graph.modules[(size_t) index];
    PanelArgs args { processor.parameters, host, "midi", index, "midi", "", module };
    auto panel = createPanel (args);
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
