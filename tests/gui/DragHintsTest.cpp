// HINTS during a cable drag: the loose end of a new cable pulled from a jack
// is offered the best kinds of destination, each on its own jack with the
// advisor's sentence, and the marks of the suggested jacks are drawn larger;
// HINTS off leaves the marks without suggestions.

#include "gui/ShownCaseFixture.h"

#include <editor/PatchAdvisor.h>
#include <editor/PluginEditor.h>
#include <frame/ModuleKinds.h>
#include <frame/Ports.h>
#include <frame/StateKeys.h>
#include <processor/PluginProcessor.h>

#include <algorithm>

namespace rig = velunk::rig;
namespace ports = velunk::ports;
using velunk::Jack;

namespace
{

struct DragHints : rig::ShownCaseTest
{
    Jack& jackOf (const char* key, int port, Jack::Dir dir)
    {
        auto* jack = editor->findJack (processor.indexForKey (key), port, dir);
        EXPECT_NE (jack, nullptr) << key << " " << port;
        return *jack;
    }

    juce::Point<float> plugOf (Jack& jack) { return editor->content.getLocalPoint (&jack, jack.plugPoint()); }

    juce::String titleOf (int module)
    {
        for (const auto& entry : editor->pool)
            if (entry.graphIndex == module)
                return entry.title;
        return {};
    }

    // The first input jack, in the editor's jack order, of a module of the
    // kind on one of the ports, that takes no cable yet.
    Jack* firstFreeInput (const char* kindCode, std::initializer_list<int> inputs)
    {
        const auto cables = processor.graph.copyCables();
        for (auto* jack : editor->jacks)
        {
            const auto* kind = velunk::kinds::kindAt (jack->module);
            if (jack->dir != Jack::input || kind == nullptr || juce::String (kind->code) != kindCode
                || std::find (inputs.begin(), inputs.end(), jack->port) == inputs.end())
                continue;
            if (std::none_of (cables.begin(), cables.end(),
                              [jack] (const velunk::Cable& c)
                              { return c.dstModule == jack->module && c.dstPort == jack->port; }))
                return jack;
        }
        return nullptr;
    }

    int suggestedMarks() const
    {
        const auto& marks = editor->overlay.targets;
        return (int) std::count_if (marks.begin(), marks.end(), [] (const auto& m) { return m.suggested; });
    }
};

// Waits for jack drags to start cable drags (EditorCables.cpp: a press on a
// jack changes nothing yet); drop the DISABLED_ prefix when they do.
TEST_F (DragHints, ACableFromAnOscillatorIsOfferedTheGateTheFilterAndTheBank)
{
    ASSERT_TRUE (editor->hintsButton.getToggleState());
    const auto cablesBefore = processor.graph.copyCables();

    auto& from = jackOf ("osc2", ports::osc::out::final, Jack::output);
    auto mouse = mouseOn (from);
    mouse.press (from.plugPoint());
    mouse.drag (from.plugPoint() + juce::Point<float> (0.0f, 40.0f));
    dispatch();
    ASSERT_TRUE (editor->overlay.dragging);
    ASSERT_FALSE (editor->overlay.targets.empty());

    // The default patch feeds one gate input from another oscillator: a free
    // gate input comes first, the first in jack order, since each rule
    // speaks once; then the filter and the filter bank.
    namespace lpg = ports::lpg::in;
    namespace flt = ports::flt::in;
    struct Wanted
    {
        Jack* jack;
        int rule;
    };
    const Wanted wanted[] { { firstFreeInput ("lpg", { lpg::in1, lpg::in2, lpg::in3, lpg::in4 }), 0 },
                            { firstFreeInput ("flt", { flt::in1, flt::in2, flt::in3 }), 2 },
                            { firstFreeInput ("spc", { ports::spc::in::in }), 3 } };
    const auto& rules = velunk::advisor::detail::rules();

    const auto& suggestions = editor->overlay.texts.suggestions();
    ASSERT_EQ (suggestions.size(), std::size (wanted));
    for (size_t i = 0; i < suggestions.size(); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_NE (wanted[i].jack, nullptr);
        auto& jack = *wanted[i].jack;
        EXPECT_EQ (suggestions[i].position, plugOf (jack));
        EXPECT_EQ (suggestions[i].label, titleOf (jack.module) + " " + jack.label);
        EXPECT_EQ (suggestions[i].text, juce::String (rules[(size_t) wanted[i].rule].text));
    }

    // Exactly the suggested jacks' marks are marked.
    EXPECT_EQ (suggestedMarks(), (int) suggestions.size());
    for (const auto& mark : editor->overlay.targets)
    {
        if (mark.suggested)
        {
            EXPECT_TRUE (std::any_of (suggestions.begin(), suggestions.end(),
                                      [&mark] (const auto& s) { return s.position == mark.position; }));
        }
    }

    // HINTS off in the middle of the drag: the marks stay, the suggestions go,
    // and the choice is kept with the patch state.
    const auto marks = editor->overlay.targets.size();
    editor->hintsButton.triggerClick();
    dispatch();
    EXPECT_FALSE (editor->hintsButton.getToggleState());
    EXPECT_FALSE (velunk::readFlag (processor.parameters.state, velunk::options::patchHints));
    EXPECT_TRUE (editor->overlay.texts.suggestions().empty());
    EXPECT_EQ (editor->overlay.targets.size(), marks);
    EXPECT_EQ (suggestedMarks(), 0);

    // On again: the same three.
    editor->hintsButton.triggerClick();
    dispatch();
    EXPECT_TRUE (editor->hintsButton.getToggleState());
    ASSERT_EQ (editor->overlay.texts.suggestions().size(), std::size (wanted));
    EXPECT_EQ (editor->overlay.texts.suggestions()[0].position, plugOf (*wanted[0].jack));

    // Let go over the top bar's corner, where no jack is: no cable, no marks.
    const auto nowhere = from.getLocalPoint (editor.get(), juce::Point<float> (2.0f, 2.0f));
    mouse.drag (nowhere);
    mouse.release (nowhere);
    dispatch();
    EXPECT_FALSE (editor->overlay.dragging);
    EXPECT_TRUE (editor->overlay.targets.empty());
    EXPECT_TRUE (editor->overlay.texts.suggestions().empty());
    EXPECT_EQ (processor.graph.copyCables(), cablesBefore);
}

} // namespace
