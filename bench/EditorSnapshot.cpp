// Pictures of the editor for comparing two builds pixel by pixel.
//
//   velunk_editor_snapshot shoot DIR
//     For factory programs 0 and 50 and a random patch filling a case of 24
//     slots (p24), FLOW on, at zoom 1 and at the zoom that fits a
//     1920 x 1200 screen: renders a second of audio with its display ticks,
//     then writes the editor painted whole (DIR/pN-zZ-full.png), the picture
//     the ticks' repaints built up on top of a first whole paint
//     (DIR/pN-zZ-ticked.png), as a window shows it, and the editor painted
//     whole as before panels kept pictures (DIR/pN-zZ-plain.png) and through
//     a context other than the software renderer, where panels draw
//     themselves instead of copying (DIR/pN-zZ-other.png). The ticked
//     picture should equal the whole one (to a level). The plain and other
//     ones agree with it only up to the edges of shapes: the software
//     renderer traces an edge a little differently depending on where on
//     the image it lands, and a panel's picture draws the panel at its own
//     corner where painting whole draws it at the editor's, so antialiased
//     pixels along the edges of shapes may be a few dozen levels apart (the
//     bound PanelPicturesTest holds). Programs 50 and p24 are shot again
//     with ANIMATE on (pN-zZ-anim-*.png), the knob animator ticked 20 times
//     in the second between the display's ticks. The animations move by
//     display ticks, animator ticks and audio blocks alone, so two builds
//     shot alike show the same moment.
//   velunk_editor_snapshot compare A.png B.png
//     Prints how many pixels differ, by how much at most, and where.

#include "FullCaseRoll.h"
#include "gui/FittedZoom.h"
#include "gui/WithoutPictures.h"
#include "gui/RepaintRecorder.h"
#include "gui/TickedEditor.h"

#include <editor/PluginEditor.h>
#include <frame/StateKeys.h>
#include <processor/Animator.h>
#include <processor/PluginProcessor.h>

#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

void shoot (const juce::File& dir, int program, bool fitted, bool animate)
{
    VelunkProcessor processor;
    auto& state = processor.parameters.state;
    state.setProperty (velunk::stateKeys::opened, true, nullptr);
    state.setProperty (velunk::options::flow.key, true, nullptr);
    processor.prepareToPlay (rate, block);
    if (program == 24)
        velunk::rig::rollFullCase (processor);
    else
        processor.applyPreset (program);
    state.setProperty (velunk::options::animOn.key, animate, nullptr);

    VelunkEditor editor (processor);
    editor.stopDisplayClock();
    editor.setVisible (true);
    editor.setZoom (fitted ? velunk::rig::fittedZoom (editor) : 1.0);
    editor.refreshCables();

    auto ticked = velunk::rig::paintWhole (editor);
    auto& recorder = velunk::rig::RepaintRecorder::install (editor);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int t = 0; t < 30; ++t)
    {
        for (int b = 0; b < 3; ++b)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
        }
        recorder.areas.clear();
        if (processor.animator != nullptr && (t + 1) * 2 / 3 != t * 2 / 3)
            processor.animator->timerCallback();
        editor.timerCallback();
        velunk::rig::paintOver (ticked, editor, recorder.areas, editor.getLocalBounds());
    }

    auto full = velunk::rig::paintWhole (editor);

    juce::Image plain (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (plain);
        velunk::rig::paintWithoutPictures (editor, g);
    }
    juce::Image other (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    {
        velunk::rig::PlainContext context (other);
        juce::Graphics g (context);
        editor.paintEntireComponent (g, true);
    }

    const auto name = "p" + juce::String (program) + (fitted ? "-zfit" : "-z1") + (animate ? "-anim" : "");
    writePng (full, dir.getChildFile (name + "-full.png"));
    writePng (ticked, dir.getChildFile (name + "-ticked.png"));
    writePng (plain, dir.getChildFile (name + "-plain.png"));
    writePng (other, dir.getChildFile (name + "-other.png"));
    std::cout << name << " zoom " << editor.zoom << " size " << editor.getWidth() << "x" << editor.getHeight() << "\n";
}

int compare (const juce::File& a, const juce::File& b)
{
    const auto x = juce::ImageFileFormat::loadFrom (a), y = juce::ImageFileFormat::loadFrom (b);
    if (! x.isValid() || ! y.isValid() || x.getBounds() != y.getBounds())
    {
        std::cout << "unreadable or different sizes\n";
        return 2;
    }

    int differing = 0, worst = 0;
    juce::RectangleList<int> where;
    const juce::Image::BitmapData dx (x, juce::Image::BitmapData::readOnly), dy (y, juce::Image::BitmapData::readOnly);
    for (int py = 0; py < x.getHeight(); ++py)
    {
        for (int px = 0; px < x.getWidth(); ++px)
        {
            const auto c = dx.getPixelColour (px, py), d = dy.getPixelColour (px, py);
            const int delta = juce::jmax (std::abs ((int) c.getRed() - (int) d.getRed()),
                                          std::abs ((int) c.getGreen() - (int) d.getGreen()),
                                          std::abs ((int) c.getBlue() - (int) d.getBlue()));
            if (delta == 0)
                continue;
            ++differing;
            worst = juce::jmax (worst, delta);
            if (delta > 2)
            {
                if (delta >= 10 && where.getNumRectangles() < 400)
                    std::cout << "  (" << px << ", " << py << ") " << c.toDisplayString (false) << " / "
                              << d.toDisplayString (false) << "\n";
                where.addWithoutMerging ({ px, py, 1, 1 });
            }
        }
    }
    where.consolidate();
    std::cout << a.getFileName() << ": " << differing << " pixels differ, at most by " << worst << "\n";
    int shown = 0;
    juce::RectangleList<int> boxes;
    for (const auto& r : where)
        boxes.add (r.expanded (4));
    boxes.consolidate();
    for (const auto& r : boxes)
        if (shown++ < 40)
            std::cout << "  more than 2 within " << r.toString() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String mode = argc > 1 ? argv[1] : "";
    if (mode == "shoot" && argc == 3)
    {
        const juce::File dir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        dir.createDirectory();
        for (int program : { 0, 50, 24 })
            for (bool fitted : { false, true })
                for (bool animate : { false, true })
                    if (program != 0 || ! animate)
                        shoot (dir, program, fitted, animate);
        return 0;
    }
    if (mode == "compare" && argc == 4)
        return compare (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]),
                        juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    std::cerr << "usage: velunk_editor_snapshot shoot DIR | compare A.png B.png\n";
    return 1;
}
