// The patch advisor on the processor's real module pool: which ends a dragged
// cable is offered, in what order, with which sentence.

#include "editor/PatchAdvisor.h"
#include "frame/ModuleKinds.h"
#include "frame/Ports.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

using namespace velunk;
using advisor::End;

namespace
{

// Tails the advisor appends to a rule's sentence when the input end already carries one or two
// cables. The drags compare whole texts, so the wording and the count must match exactly.
constexpr const char* stacking1 = " That input already has 1 cable; stacking adds them together.";
constexpr const char* stacking2 = " That input already has 2 cables; stacking adds them together.";
// Tail added when a cable would run from a module back into one of its own inputs. The utility bay
// drag lists such a self-loop with weight 0 and this tail.
constexpr const char* feedback =
    " It feeds the module back into itself, which can run away - start with the knobs low.";

// A jack named by pool key rather than by graph index, so the drag table reads by name; end()
// resolves it against the shared processor.
struct Jack
{
    const char* key;
    int port;
    bool isInput;
};

// A cable to install before a drag, from an output jack to an input jack.
struct Patch
{
    Jack from, to;
};

// One suggestion expected at its position in the list; rule is an index into
// advisor::detail::rules().
struct Expected
{
    Jack end;
    float weight;
    int rule;
    const char* textEnd; // what the sentence ends with; "" for the rule's own text
};

// One case: the jack the cable is dragged from, the ends offered as candidates, the cables already
// in the graph, and the suggestions expected in order.
struct Drag
{
    const char* name;
    Jack from;
    std::vector<Jack> candidates;
    std::vector<Patch> cables;
    std::vector<Expected> expected;
    // Longest list advise may return; only the limit drag sets it lower.
    int limit = 3;
};

// out and in build jacks of the two directions; isInput is what tells the advisor which side an
// end is on.
Jack out (const char* key, int port)
{
    return { key, port, false };
}
Jack in (const char* key, int port)
{
    return { key, port, true };
}

// One processor for the whole suite: its pool and keys never change; each
// drag installs its own cable list.
class PatchAdvisor : public ::testing::Test
{
protected:
    // Built once per suite rather than once per test, since every test reads the same pool.
    // install replaces the cable list each time, so no drag sees another's cables.
    static void SetUpTestSuite() { processor = new VelunkProcessor(); }
    static void TearDownTestSuite()
    {
        delete processor;
        processor = nullptr;
    }

    // Turns a named jack into the advisor's End by looking its key up in the processor.
    static End end (const Jack& j) { return { processor->indexForKey (j.key), j.port, j.isInput }; }

    // Replaces the graph's cables with exactly the given list, so each drag starts from its own
    // patch and an empty list clears the graph.
    static void install (const std::vector<Patch>& cables)
    {
        std::vector<Cable> list;
        for (const auto& c : cables)
        {
            const auto src = end (c.from), dst = end (c.to);
            list.push_back ({ src.module, src.port, dst.module, dst.port });
        }
        // The edit lock is held across commit and the size check, and released when install
        // returns.
        const juce::ScopedLock edit (processor->graph.editLock);
        processor->graph.commit (list);
        // If commit dropped a cable, the drag would be ranked against a different patch, so the
        // counts must match. A failed ASSERT here only leaves install; the calling test goes on.
        ASSERT_EQ (processor->graph.copyCables().size(), list.size());
    }

    // The advisor reads module keys through this callback. The lambda captures nothing and reads
    // the static processor.
    static advisor::KeyOf keyOf()
    {
        return [] (int index) { return processor->keyForIndex (index); };
    }

    // Installs the drag's cables first, then asks for suggestions from the dragged end. The
    // candidates keep the order the drag lists them in, which the tie cases depend on.
    static std::vector<advisor::Suggestion> advise (const Drag& drag)
    {
        install (drag.cables);
        std::vector<End> candidates;
        for (const auto& c : drag.candidates)
            candidates.push_back (end (c));
        return advisor::advise (processor->graph, keyOf(), end (drag.from), candidates, drag.limit);
    }

    // Shared by the static helpers; null before SetUpTestSuite and after TearDownTestSuite.
    static inline VelunkProcessor* processor = nullptr;
};

// Free ends rank above busy ones. In the first drag, the free lpgA in2 gets 12, while the busy in1
// gets 10 in the second drag. When a free end of the same rule is offered, the busy one is left
// out, even though its 10 would beat the filter's 9. From an input, the free env2 gets 11 under
// rule 15 and the busy env1 gets 10.
TEST_F (PatchAdvisor, RanksTheDragsByTheRules)
{
    namespace o = ports::osc::out;
    namespace g = ports::lpg::in;

    // The list is sorted by weight, highest first: the ratchet drag lists seq at 11, envA at 10
    // and souA at 8. The bay's self-loop weighs 0 and so comes after the reverb at 8. Equal
    // weights of 9 keep candidate order, as the two sou drags swap. Ends on the anchor's own side,
    // audio into control jacks and jacks already cabled from the anchor are dropped rather than
    // listed. A pairing that no rule covers yields nothing, as the delay drag shows.
    const std::vector<Drag> drags {
        { "a free gate input outranks the filter, the bank and a busy gate input",
          out ("osc1", o::final),
          { in ("lpgA", g::in1), in ("lpgA", g::in2), in ("fltA", ports::flt::in::in1), in ("spcA", ports::spc::in::in),
            in ("osc1", ports::osc::in::pitch) },
          { { out ("osc2", o::final), in ("lpgA", g::in1) } },
          { { in ("lpgA", g::in2), 12.0f, 0, "" },
            { in ("fltA", ports::flt::in::in1), 9.0f, 2, "" },
            { in ("spcA", ports::spc::in::in), 8.0f, 3, "" } } },

        { "a busy gate input speaks for its rule when no free one is offered",
          out ("osc1", o::final),
          { in ("fltA", ports::flt::in::in1), in ("lpgA", g::in1) },
          { { out ("osc2", o::final), in ("lpgA", g::in1) } },
          { { in ("lpgA", g::in1), 10.0f, 0, stacking1 }, { in ("fltA", ports::flt::in::in1), 9.0f, 2, "" } } },

        { "two cables on the input are counted in the sentence",
          out ("twsA", ports::tws::out::final),
          { in ("lpgA", g::in1) },
          { { out ("osc1", o::final), in ("lpgA", g::in1) }, { out ("osc2", o::final), in ("lpgA", g::in1) } },
          { { in ("lpgA", g::in1), 10.0f, 0, stacking2 } } },

        { "a bay fed back into itself weighs nothing but is still listed",
          out ("mmA", ports::mm::out::out3),
          { in ("mmA", ports::mm::in::in3), in ("revA", ports::rev::in::inL) },
          {},
          { { in ("revA", ports::rev::in::inL), 8.0f, 11, "" },
            { in ("mmA", ports::mm::in::in3), 0.0f, 46, feedback } } },

        { "from an input: a free output gains one, a busy one nothing, no stacking sentence",
          in ("lpgA", g::cv1),
          { out ("envA", ports::env::out::env1), out ("envA", ports::env::out::env2),
            out ("midi", ports::midi::out::vel), out ("osc1", o::final) },
          { { out ("envA", ports::env::out::env1), in ("lpgA", g::cv2) } },
          { { out ("envA", ports::env::out::env2), 11.0f, 15, "" },
            { out ("midi", ports::midi::out::vel), 7.0f, 40, "" } } },

        { "a busy output keeps its rule's weight",
          in ("lpgA", g::cv1),
          { out ("envA", ports::env::out::env1) },
          { { out ("envA", ports::env::out::env1), in ("lpgA", g::cv2) } },
          { { out ("envA", ports::env::out::env1), 10.0f, 15, "" } } },

        { "an oscillator straight into a delay is allowed but no rule covers it",
          out ("osc1", o::final),
          { in ("dlyA", ports::dly::in::inA), in ("dlyA", ports::dly::in::inB) },
          {},
          {} },

        { "into the delay from its input side only the shaped source is offered",
          in ("dlyA", ports::dly::in::inA),
          { out ("osc1", o::final), out ("lpgA", ports::lpg::out::out1) },
          {},
          { { out ("lpgA", ports::lpg::out::out1), 7.0f, 10, "" } } },

        { "equal weights from different rules keep the jack order",
          out ("souA", ports::sou::out::fluct1),
          { in ("fltA", ports::flt::in::cv1), in ("mixA", ports::mix::in::panCv1) },
          {},
          { { in ("fltA", ports::flt::in::cv1), 9.0f, 33, "" },
            { in ("mixA", ports::mix::in::panCv1), 9.0f, 34, "" } } },

        { "equal weights, the other jack order",
          out ("souA", ports::sou::out::fluct1),
          { in ("mixA", ports::mix::in::panCv1), in ("fltA", ports::flt::in::cv1) },
          {},
          { { in ("mixA", ports::mix::in::panCv1), 9.0f, 34, "" },
            { in ("fltA", ports::flt::in::cv1), 9.0f, 33, "" } } },

        { "ends of the anchor's direction, audio against control and existing cables are left out",
          out ("osc1", o::final),
          { out ("osc2", o::final), in ("lpgA", g::cv1), in ("lpgA", g::in1), in ("lpgB", g::in1) },
          { { out ("osc1", o::final), in ("lpgA", g::in1) } },
          { { in ("lpgB", g::in1), 12.0f, 0, "" } } },

        { "the limit cuts the list",
          out ("osc1", o::final),
          { in ("lpgA", g::in1), in ("fltA", ports::flt::in::in1), in ("spcA", ports::spc::in::in) },
          {},
          { { in ("lpgA", g::in1), 12.0f, 0, "" } },
          1 },

        { "a ratchet: the first matching row decides, not the general pulse rows",
          out ("penA", ports::pen::out::ratchet),
          { in ("envA", ports::env::in::trig1), in ("seq", ports::seq::in::clkA),
            in ("souA", ports::sou::in::srvPulse1) },
          {},
          { { in ("seq", ports::seq::in::clkA), 11.0f, 26, "" },
            { in ("envA", ports::env::in::trig1), 10.0f, 25, "" },
            { in ("souA", ports::sou::in::srvPulse1), 8.0f, 28, "" } } },
    };

    // Expected sentences are built from this table, so the test pins the appended tails, not each
    // rule's wording.
    const auto& rules = advisor::detail::rules();
    for (const auto& drag : drags)
    {
        SCOPED_TRACE (drag.name);
        const auto got = advise (drag);
        // A wrong count ends the whole test before got is indexed by the expected list.
        ASSERT_EQ (got.size(), drag.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& want = drag.expected[i];
            const auto wantEnd = end (want.end);
            EXPECT_EQ (got[i].end.module, wantEnd.module);
            EXPECT_EQ (got[i].end.port, wantEnd.port);
            EXPECT_EQ (got[i].end.isInput, wantEnd.isInput);
            EXPECT_FLOAT_EQ (got[i].weight, want.weight);
            // A mismatch ends the test here, since the text check below would only compare the
            // expected rule's sentence against another rule's.
            ASSERT_EQ (got[i].rule, want.rule);
            // textEnd is empty for a plain suggestion, so the sentence must then be the rule's
            // text alone.
            EXPECT_EQ (got[i].text, juce::String (rules[(size_t) want.rule].text) + want.textEnd);
        }
    }
}

// An anchor outside the graph yields an empty list. The four anchors below are module -1, module
// numModules (one past the last index), and osc1 with port 99 or port -1.
TEST_F (PatchAdvisor, AnAnchorOutsideTheGraphGetsNothing)
{
    install ({});
    const std::vector<End> candidates { end (in ("lpgA", ports::lpg::in::in1)) };
    const auto oscIndex = processor->indexForKey ("osc1");
    for (const End from : { End { -1, 0, false }, End { VelunkProcessor::numModules, 0, false },
                            End { oscIndex, 99, false }, End { oscIndex, -1, false } })
        EXPECT_TRUE (advisor::advise (processor->graph, keyOf(), from, candidates, 3).empty());

    // Candidates outside the graph are skipped, not trusted.
    const std::vector<End> wild { { -3, 0, true }, { VelunkProcessor::numModules, 0, true }, { oscIndex, 7, true } };
    // Even with a valid anchor, each wild candidate is rejected, so the list comes back empty
    // rather than holding an end that points nowhere.
    EXPECT_TRUE (advisor::advise (processor->graph, keyOf(), { oscIndex, 0, false }, wild, 3).empty());
}

TEST_F (PatchAdvisor, DescribesAnEndByFamilyPortAndCables)
{
    // osc12's modosc output feeds two inputs and midi's pulse feeds envX's trig4, which gives the
    // counts checked below.
    install ({ { out ("osc12", ports::osc::out::modosc), in ("lpgX", ports::lpg::in::in4) },
               { out ("osc12", ports::osc::out::modosc), in ("out", ports::out::in::in2) },
               { out ("midi", ports::midi::out::pulse), in ("envX", ports::env::in::trig4) } });

    // describe reports the family with the key's trailing mark removed (osc for osc12), the port
    // name, the port's kind, and how many cables touch that one port.
    const auto source = advisor::describe (processor->graph, keyOf(), end (out ("osc12", ports::osc::out::modosc)));
    EXPECT_EQ (source.moduleFamily, "osc");
    EXPECT_EQ (source.portName, "modosc");
    EXPECT_EQ (source.kind, Port::audio);
    EXPECT_EQ (source.cableCount, 2);

    const auto trigger = advisor::describe (processor->graph, keyOf(), end (in ("envX", ports::env::in::trig4)));
    EXPECT_EQ (trigger.moduleFamily, "env");
    // The trailing 4 of trig4 is dropped from the reported name.
    EXPECT_EQ (trigger.portName, "trig");
    EXPECT_EQ (trigger.kind, Port::pulse);
    EXPECT_EQ (trigger.cableCount, 1);

    const auto bridge = advisor::describe (processor->graph, keyOf(), end (in ("out", ports::out::in::in1)));
    EXPECT_EQ (bridge.moduleFamily, "out");
    EXPECT_EQ (bridge.portName, "in");
    // Counting is per port: out's in2 has a cable, but in1, asked for here, has none.
    EXPECT_EQ (bridge.cableCount, 0);
}

// A pattern is a space-separated list of whole, case-sensitive names, with * standing for any
// name, the empty one included. A name matches only by equalling one of the words.
TEST (PatchAdvisorRules, PatternsMatchWholeNames)
{
    using advisor::detail::matches;
    EXPECT_TRUE (matches ("*", "anything"));
    EXPECT_TRUE (matches ("*", ""));
    EXPECT_TRUE (matches ("osc tws", "osc"));
    EXPECT_TRUE (matches ("osc tws", "tws"));
    EXPECT_TRUE (matches ("final", "final"));
    // os is a prefix of osc but not a whole word, so it fails, as clkI does against clkIn.
    EXPECT_FALSE (matches ("osc tws", "os"));
    // The name osc tws is not itself one of the pattern's words.
    EXPECT_FALSE (matches ("osc tws", "osc tws"));
    EXPECT_FALSE (matches ("osc tws", "OSC"));
    EXPECT_FALSE (matches ("clk clkIn", "clkI"));
    EXPECT_FALSE (matches ("final", ""));
}

// The cases show a trailing run of digits or a single trailing capital being removed, never
// leaving the name empty. X1 keeps X, A and 7 stay as they are, AB loses only the B, and clkIn
// keeps its In because it ends in a lower-case letter.
TEST (PatchAdvisorRules, NamesLoseTheirTrailingMarks)
{
    const std::pair<const char*, const char*> cases[] = {
        { "osc12", "osc" }, { "envA", "env" }, { "seq2", "seq" },     { "seq", "seq" },     { "midi", "midi" },
        { "out", "out" },   { "inL", "in" },   { "outR", "out" },     { "clkIn", "clkIn" }, { "X1", "X" },
        { "A", "A" },       { "AB", "A" },     { "7", "7" },          { "", "" },           { "srvPulse1", "srvPulse" },
        { "tcvA", "tcv" },  { "cvA", "cv" },   { "panCv2", "panCv" },
    };
    for (const auto& [name, trimmed] : cases)
        EXPECT_EQ (advisor::detail::trimmedName (name), trimmed) << name;
}

// Every name in the rule table is a kind code, or a trimmed port name on the
// right side of one of the kinds its row names, so no row is dead by a typo.
TEST (PatchAdvisorRules, EveryNameInTheTableExists)
{
    // Splits on each single space. A doubled, leading or trailing space yields an empty word,
    // which then fails the kind look-up below, so stray spaces in a pattern are caught too.
    const auto words = [] (std::string_view pattern)
    {
        std::vector<std::string_view> list;
        // start may equal pattern.size(), so that a final word, or the empty word after a trailing
        // space, is still pushed; start then passes the size and the loop ends.
        for (size_t start = 0; start <= pattern.size();)
        {
            auto end = pattern.find (' ', start);
            if (end == std::string_view::npos)
                end = pattern.size();
            list.push_back (pattern.substr (start, end - start));
            start = end + 1;
        }
        return list;
    };

    // True if some kind the module pattern names (or any kind, for *) has a port on the given side
    // whose trimmed name equals the word. For example, a numbered trig input matches the word
    // trig.
    const auto portOfKinds = [&words] (std::string_view modules, std::string_view port, bool inputs)
    {
        for (const auto& kind : kinds::table)
        {
            if (modules != "*")
            {
                const auto named = words (modules);
                if (std::find (named.begin(), named.end(), std::string_view (kind.code)) == named.end())
                    continue;
            }
            const auto lists = ports::portsOf (kind.code);
            // Ports are looked up by kind code, and inputs selects the side: toPorts are checked
            // against inputs, fromPorts against outputs.
            for (const auto& p : inputs ? lists.inputs : lists.outputs)
                if (advisor::detail::trimmedName (p.name) == juce::String (std::string (port)))
                    return true;
        }
        return false;
    };

    const auto& rules = advisor::detail::rules();
    // Pins the table's length, so adding or removing a row also means updating this count and the
    // rule indexes used in the drags above.
    ASSERT_EQ (rules.size(), 47u);
    for (size_t r = 0; r < rules.size(); ++r)
    {
        SCOPED_TRACE (r);
        const auto& rule = rules[r];
        EXPECT_GT (rule.weight, 0.0f);
        // Guards against a row with no real sentence; the length bound is only a floor.
        EXPECT_GT (std::string_view (rule.text).size(), 10u);
        // Each module pattern must be * or a list of known kind codes.
        for (const auto* modules : { rule.fromModules, rule.toModules })
        {
            if (std::string_view (modules) == "*")
                continue;
            for (auto code : words (modules))
            {
                EXPECT_NE (kinds::find (code), nullptr) << code;
            }
        }
        for (const bool inputs : { false, true })
        {
            const auto* portPattern = inputs ? rule.toPorts : rule.fromPorts;
            if (std::string_view (portPattern) == "*")
                continue;
            for (auto port : words (portPattern))
            {
                // The port word must exist on the side its pattern describes, among the kinds that
                // row's module pattern names. A port that is misspelt or placed on the wrong kind
                // fails here.
                EXPECT_TRUE (portOfKinds (inputs ? rule.toModules : rule.fromModules, port, inputs)) << port;
            }
        }
    }
}

} // namespace
