// The editor painted from its panels' pictures against the editor painted as
// before panels kept pictures, every component drawing itself over what lies
// beneath: at zoom 1 and at the zoom that fits a 1920 x 1200 screen, for a
// voice, a running sequencer and a case of 24 slots, after a second of
// display ticks whose repaints redrew parts of the pictures; and with ANIMATE
// on, every knob swinging, drawn over what its panel's picture keeps beneath.
//
// The two agree but for the framework's own rounding: a path drawn at another
// pixel of the image (a picture starts at the panel's corner, not the
// window's) may round an edge's coverage one step differently, and a glyph
// may land in a neighbouring sub-pixel slot. The framework differs from itself
// as much when the same paint merely starts at another pixel. A fault (a
// stale picture, a neighbour missing where panels share an edge pixel, a panel
// drawn at the wrong fraction of a pixel) differs by far more, or in far more
// places.

#include "gui/EditorFixture.h"
#include "gui/RepaintRecorder.h"
#include "gui/TickedEditor.h"
#include "gui/WithoutPictures.h"

#include <frame/StateKeys.h>
#include <processor/Animator.h>

namespace rig = velunk::rig;

namespace
{

struct PictureCase
{
    int program; // a factory program, or -1: the first random patch that fills a case of 24 slots
    bool fitted;
    bool animate = false;
};

void PrintTo (const PictureCase& c, std::ostream* os)
{
    *os << (c.program >= 0 ? "program " + std::to_string (c.program) : std::string ("24 slots"))
        << (c.fitted ? ", fitted" : ", zoom 1") << (c.animate ? ", ANIMATE" : "");
}

struct PanelPictures : rig::EditorTest, ::testing::WithParamInterface<PictureCase>
{
};

TEST_P (PanelPictures, ShowWhatThePanelsDrawnThemselvesShow)
{
    rig::preparePlaying (processor, true);
    if (GetParam().program >= 0)
        processor.applyPreset (GetParam().program);
    else
        for (int seed = 1; seed < 1000; ++seed)
        {
            processor.randomizePatch (seed, false);
            if (processor.getCaseSize() == 24 && processor.getPlacedModules().size() >= 20)
                break;
        }
    ASSERT_TRUE (GetParam().program >= 0 || processor.getCaseSize() == 24);
    processor.parameters.state.setProperty (velunk::options::animOn.key, GetParam().animate, nullptr);
    editor = rig::tickedEditor (processor, GetParam().fitted);

    auto screen = rig::paintWhole (*editor);
    auto& recorder = rig::RepaintRecorder::install (*editor);
    rig::TickAudio audio (processor);
    for (int tick = 0; tick < VelunkEditor::displayTickHz; ++tick)
    {
        audio.play();
        recorder.areas.clear();
        // The animator's 20 ticks a second between the display's 30.
        if (processor.animator != nullptr && (tick + 1) * 2 / 3 != tick * 2 / 3)
            processor.animator->timerCallback();
        editor->timerCallback();
        rig::paintOver (screen, *editor, recorder.areas, editor->getLocalBounds());
    }

    auto pictures = rig::paintWhole (*editor);
    juce::Image drawn (juce::Image::RGB, screen.getWidth(), screen.getHeight(), true);
    {
        juce::Graphics g (drawn);
        rig::paintWithoutPictures (*editor, g);
    }

    // Through any other renderer a panel draws itself, over what lies
    // beneath it and the neighbours it shares an edge pixel with.
    juce::Image elsewhere (juce::Image::RGB, screen.getWidth(), screen.getHeight(), true);
    {
        rig::PlainContext context (elsewhere);
        juce::Graphics g (context);
        editor->paintEntireComponent (g, true);
    }

    for (const auto* painted : { &pictures, &elsewhere })
    {
        int offAStep = 0, worst = 0;
        const juce::Image::BitmapData a (*painted, juce::Image::BitmapData::readOnly),
            b (drawn, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
            {
                const auto c = a.getPixelColour (x, y), d = b.getPixelColour (x, y);
                const int delta = juce::jmax (std::abs ((int) c.getRed() - (int) d.getRed()),
                                              std::abs ((int) c.getGreen() - (int) d.getGreen()),
                                              std::abs ((int) c.getBlue() - (int) d.getBlue()));
                worst = juce::jmax (worst, delta);
                if (delta > 2)
                    ++offAStep;
            }
        const char* which = painted == &pictures ? "pictures" : "another renderer";
        // A glyph's pixel in a neighbouring slot is at most an eighth of the range off.
        EXPECT_LE (worst, 32) << which;
        // One pixel in a thousand.
        EXPECT_LE (offAStep, drawn.getWidth() * drawn.getHeight() / 1000) << which;
    }
    const auto name = juce::String (GetParam().program) + (GetParam().fitted ? "-fit" : "-1")
                    + (GetParam().animate ? "-anim" : "");
    rig::saveForInspection (pictures, "pictures-" + name);
    rig::saveForInspection (drawn, "drawn-" + name);
}

INSTANTIATE_TEST_SUITE_P (Cases, PanelPictures,
                          ::testing::Values (PictureCase { 0, false }, PictureCase { 0, true },
                                             PictureCase { 50, true }, PictureCase { -1, false },
                                             PictureCase { -1, true }, PictureCase { 50, true, true },
                                             PictureCase { -1, false, true }, PictureCase { -1, true, true }));

} // namespace
