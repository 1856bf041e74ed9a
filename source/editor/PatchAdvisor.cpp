/*
 * Ranks the jacks a held cable could land on by naming each end with a trimmed module family and
 * port name, then taking the first row of a fixed rule table whose four patterns match. advise
 * checks the anchor and copies the cable list once. For each candidate facing the other way, it
 * checks range, port kinds and existing cables before naming the candidate through describeWith
 * and finding its row through firstMatch. The row's weight is then adjusted for self-feedback and
 * free ends, the results are stably sorted by weight, and each row gives at most one suggestion,
 * up to the limit. describe offers the same naming to other callers from its own copy of the
 * cables.
 */
#include "editor/PatchAdvisor.h"

#include <algorithm>
#include <string_view>

namespace velunk::advisor
{

namespace detail
{

// Matching is an exact byte comparison of UTF-8 text, so it is case-sensitive: "Osc" never matches
// "osc".
bool matches (const char* pattern, const juce::String& name)
{
    const std::string_view names (pattern);
    // "*" acts as a wildcard only as the whole pattern; inside a list of names it would be
    // compared as a literal name.
    if (names == "*")
        return true;

    const std::string_view wanted (name.toRawUTF8());
    // Splits on single blanks without allocating. For "osc tws" and "tws": the first token is
    // "osc" (0 to 3) and does not match, then start becomes 4, find gives npos, end becomes 7 and
    // "tws" matches.
    for (size_t start = 0; start <= names.size();)
    {
        auto end = names.find (' ', start);
        if (end == std::string_view::npos)
            end = names.size();
        if (names.substr (start, end - start) == wanted)
            return true;
        // After the last token end equals names.size(), so start passes the size and the loop
        // ends.
        start = end + 1;
    }
    return false;
}

// Only digits and capital letters are dropped, so a lowercase letter stops the scan. "osc12" drops
// '2' and '1' and stops at 'c', giving "osc". "clkIn" and "panCv" end in lowercase and stay whole,
// which is why the table names them in full.
juce::String trimmedName (const juce::String& name)
{
    auto n = name.length();
    // The bound n >= 2 always keeps the first character, so "X1" becomes "X", not an empty name.
    while (n >= 2)
    {
        const auto c = name[n - 1];
        if (! ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            break;
        --n;
    }
    return name.substring (0, n);
}

// The table is a function-local static, built once on the first call. Row order is the priority:
// specific rows come before broader ones, so an env output into env "trig" takes row 30, while a
// pen "ratchet" into env "trig" is caught earlier by row 25. The wildcard rows sit at the end as
// fallbacks.
const std::vector<Rule>& rules()
{
    // Module patterns are kind codes, port patterns trimmed port names of
    // those kinds; the first row whose four patterns match decides. Laid out
    // by hand, which the formatter would re-pack.
    // clang-format off
    static const std::vector<Rule> table {
        /*  0 */ { "osc tws", "final", "lpg", "in", 10.0f,
                   "The classic struck voice. The Iris Gate closes tone and volume together, so every note blooms and decays like a plucked string." },
        /*  1 */ { "osc tws", "sine modosc", "lpg", "in", 7.0f,
                   "A purer wave through the gate: soft, round, marimba-like notes." },
        /*  2 */ { "osc tws", "final sine modosc", "flt", "in", 7.0f,
                   "The Prism filter sweeps the tone smoothly - good for pads, basses and slow movement." },
        /*  3 */ { "osc tws", "final sine modosc", "spc", "in", 6.0f,
                   "The Spectra bank splits the sound into bands, for vocal and metallic colours." },
        /*  4 */ { "osc tws", "final sine modosc", "shf", "in", 5.0f,
                   "Frequency shifting pulls the harmonics out of tune with each other: bells and clangs." },
        /*  5 */ { "osc tws", "final sine modosc", "spc", "mod", 4.0f,
                   "A second source as the modulator makes the filter bank talk, vocoder-style." },
        /*  6 */ { "sou", "white pink red", "lpg", "in", 7.0f,
                   "Noise through a gate is percussion: hats and snares with a short envelope, gusts with a long one." },
        /*  7 */ { "sou", "white pink red", "flt", "in", 6.0f,
                   "Filtered noise is wind, surf and breath - sweep the filter slowly." },
        /*  8 */ { "sou", "white pink red", "spc", "in", 5.0f,
                   "Noise through the filter bank gives pitched, whistling tones." },
        /*  9 */ { "dly", "out", "rev", "in", 8.0f,
                   "Delay into reverb is the classic send chain: echoes that melt into a tail." },
        /* 10 */ { "lpg flt spc shf mix mm", "*", "dly", "in", 6.0f,
                   "A delay after the shaping repeats each note in time with itself." },
        /* 11 */ { "lpg flt spc shf mix mm dly", "*", "rev", "in", 6.0f,
                   "Reverb puts the voice in a room; after the gate it keeps each strike's attack crisp." },
        /* 12 */ { "lpg flt spc shf dly rev mix mm loop", "*", "out", "in", 8.0f,
                   "This is how you hear it: The Bridge is the way out to your speakers." },
        /* 13 */ { "osc tws sou", "*", "out", "in", 3.0f,
                   "Straight out with no gate sounds like a raw drone. Through an Iris Gate first is usually better." },
        /* 14 */ { "lpg", "out", "flt spc shf", "in", 5.0f,
                   "Shaping after the gate keeps the pluck and recolours it." },
        /* 15 */ { "env", "env", "lpg", "cv", 10.0f,
                   "This is what makes the gate strike: each trigger opens it, and the optocoupler lets it fall back naturally." },
        /* 16 */ { "env", "env", "osc", "timbre", 8.0f,
                   "Brightness follows each note, so attacks bite and tails mellow." },
        /* 17 */ { "env", "env", "tws", "twist", 8.0f,
                   "Folding follows each note: harmonics flare on the attack and settle." },
        /* 18 */ { "env", "env", "flt", "cv", 7.0f,
                   "The classic per-note filter sweep." },
        /* 19 */ { "env", "env", "shf", "cv", 5.0f,
                   "The shift glides with each note, for a falling, sci-fi zap." },
        /* 20 */ { "env", "env", "osc tws", "pitch", 3.0f,
                   "A little envelope on pitch gives drum-like pitch drops. Turn it down for subtlety." },
        /* 21 */ { "seq rot loop midi kbd", "cv pitch", "osc tws", "pitch", 10.0f,
                   "A stepped voltage into pitch plays a melody: each stage is a note." },
        /* 22 */ { "seq rot", "cv", "osc", "timbre", 5.0f,
                   "A sequence on timbre changes the tone every step: rhythm in the colour, not the notes." },
        /* 23 */ { "seq rot", "cv", "flt", "cv", 5.0f,
                   "The filter opens and closes in step with the sequence." },
        /* 24 */ { "seq rot midi kbd loop pen", "pulse gate tick div tock", "env", "trig", 10.0f,
                   "Pulses fire the envelope: one note per step." },
        /* 25 */ { "pen", "ratchet", "env", "trig", 8.0f,
                   "Ratchet bursts retrigger the envelope, for rolls and stutters." },
        /* 26 */ { "pen", "tick div tock ratchet", "seq", "clk", 9.0f,
                   "The clock walks the sequencer forward one stage per tick." },
        /* 27 */ { "pen", "tick div tock", "rot loop", "clk clkIn", 8.0f,
                   "Keeps this module in time with the rest of the rack." },
        /* 28 */ { "*", "pulse gate tick div tock bar ratchet chg", "sou", "srvPulse qrvPulse", 6.0f,
                   "Each pulse samples a fresh random voltage: random notes or colours, in time." },
        /* 29 */ { "*", "pulse gate tick div tock bar", "pen", "clkIn ratIn", 5.0f,
                   "Lets another rhythm drive the clock, so the rack follows it." },
        /* 30 */ { "*", "pulse gate tick div tock bar ratchet chg", "env", "trig", 6.0f,
                   "Any pulse can fire an envelope." },
        /* 31 */ { "sou", "fluct", "osc", "timbre", 8.0f,
                   "Slow random voltage on timbre makes the tone wander like something alive." },
        /* 32 */ { "sou", "fluct", "tws", "twist", 8.0f,
                   "The fold drifts on its own, so a held note never sounds the same twice." },
        /* 33 */ { "sou", "fluct", "flt", "cv", 7.0f,
                   "The filter breathes on its own: a pad that never quite repeats." },
        /* 34 */ { "sou", "fluct", "mix", "panCv", 7.0f,
                   "The voice drifts around the stereo field." },
        /* 35 */ { "sou", "fluct", "dly", "tcv", 6.0f,
                   "Random drift on delay time gives tape-like wow and flutter." },
        /* 36 */ { "sou", "fluct", "shf", "cv", 5.0f,
                   "The shift wanders, so the bell tones never settle." },
        /* 37 */ { "sou", "srv qrv", "osc tws", "pitch", 7.0f,
                   "Stored random voltage on pitch plays a new random note each time it is clocked." },
        /* 38 */ { "sou", "srv qrv", "osc", "timbre", 6.0f,
                   "A new tone colour on every clock pulse." },
        /* 39 */ { "midi kbd", "vel press", "osc", "timbre", 7.0f,
                   "Play harder, sound brighter: expression into tone." },
        /* 40 */ { "midi kbd", "vel press", "lpg", "cv", 6.0f,
                   "Harder playing opens the gate further." },
        /* 41 */ { "mix", "env", "osc", "timbre", 6.0f,
                   "The mix's own loudness drives the tone, so the patch reacts to itself." },
        /* 42 */ { "mix", "env", "flt", "cv", 6.0f,
                   "The filter follows the loudness of the mix: a self-ducking, pumping effect." },
        /* 43 */ { "*", "*", "spc", "tiltCv", 4.0f,
                   "Tilts the filter bank's balance between low and high bands." },
        /* 44 */ { "*", "*", "mix", "panCv", 4.0f,
                   "Moves this channel around the stereo field." },
        /* 45 */ { "*", "*", "dly", "tcv", 4.0f,
                   "Modulates the delay time." },
        /* 46 */ { "*", "*", "mm", "in mod", 2.0f,
                   "Through a Utility Bay, to scale or invert it first." },
    };
    // clang-format on
    return table;
}

} // namespace detail

namespace
{

bool inRange (const PatchGraph& graph, int module)
{
    return module >= 0 && module < (int) graph.modules.size();
}

// The port of an end, or nullptr when the end names none.
const Port* portOf (const PatchGraph& graph, const End& e)
{
    // The module index is checked before the modules entry is dereferenced. The port index is
    // checked against whichever list the end's direction picks.
    if (! inRange (graph, e.module))
        return nullptr;
    const auto& module = *graph.modules[(size_t) e.module];
    const auto& list = e.isInput ? module.inputs : module.outputs;
    if (e.port < 0 || e.port >= (int) list.size())
        return nullptr;
    return &list[(size_t) e.port];
}

// describe over a cable list the caller has already copied.
EndInfo describeWith (const PatchGraph& graph, const KeyOf& keyOf, const End& e, const std::vector<Cable>& cables)
{
    // The end is recorded even when it names no port, so the caller still knows which end was
    // asked about. In that case the names stay empty, the kind stays cv and the count stays 0.
    EndInfo info;
    info.end = e;

    const auto* port = portOf (graph, e);
    if (port == nullptr)
        return info;

    // An empty keyOf gives an empty family. Otherwise a key such as "osc12" becomes family "osc".
    info.moduleFamily = detail::trimmedName (keyOf ? keyOf (e.module) : juce::String());
    info.portName = detail::trimmedName (port->name);
    info.kind = port->kind;
    // An input counts the cables arriving at it, and an output counts the cables leaving it. Both
    // the module and the port must agree.
    const auto atThisEnd = [&e] (const Cable& c)
    {
        return e.isInput ? (c.dstModule == e.module && c.dstPort == e.port)
                         : (c.srcModule == e.module && c.srcPort == e.port);
    };
    info.cableCount = (int32_t) std::count_if (cables.begin(), cables.end(), atThisEnd);
    return info;
}

// row is an out parameter. On a match it holds that row's index, which advise keeps as
// Suggestion::rule. When nothing matches it ends at the table's size, and the null return tells
// the caller to ignore it.
const detail::Rule* firstMatch (const EndInfo& src, const EndInfo& dst, int& row)
{
    const auto& table = detail::rules();
    for (row = 0; row < (int) table.size(); ++row)
    {
        const auto& r = table[(size_t) row];
        // The from patterns always test the source (output) info and the to patterns the
        // destination (input) info, so a rule reads the same whichever end the user holds.
        if (detail::matches (r.fromModules, src.moduleFamily) && detail::matches (r.fromPorts, src.portName)
            && detail::matches (r.toModules, dst.moduleFamily) && detail::matches (r.toPorts, dst.portName))
            return &r;
    }
    return nullptr;
}

} // namespace

EndInfo describe (const PatchGraph& graph, const KeyOf& keyOf, const End& e)
{
    // Each call copies the whole cable list. advise copies it once and passes it to every
    // describeWith.
    return describeWith (graph, keyOf, e, graph.copyCables());
}

std::vector<Suggestion> advise (const PatchGraph& graph, const KeyOf& keyOf, const End& from,
                                const std::vector<End>& candidates, int limit)
{
    // The anchor is a jack's own end; one that names no port is outside the
    // graph as much as a module index beyond it.
    if (portOf (graph, from) == nullptr || limit <= 0)
        return {};

    // This single copy serves the naming of every end and the duplicate-cable test below.
    const auto cables = graph.copyCables();
    const auto fromInfo = describeWith (graph, keyOf, from, cables);

    std::vector<Suggestion> found;
    for (const auto& c : candidates)
    {
        // An output cannot go to an output, nor an input to an input.
        if (c.isInput == from.isInput)
            continue;

        // src is always the output end and dst the input end, whichever one the user holds. The
        // Ends built here fix the direction explicitly to match.
        const auto& src = from.isInput ? c : from;
        const auto& dst = from.isInput ? from : c;
        const auto* srcPort = portOf (graph, { src.module, src.port, false });
        const auto* dstPort = portOf (graph, { dst.module, dst.port, true });
        if (srcPort == nullptr || dstPort == nullptr || ! portKindsCompatible (srcPort->kind, dstPort->kind))
            continue;

        // Only the exact same source-to-destination cable is skipped. Another output into an
        // already-patched input is still offered, and gets the stacking note below.
        const Cable cable { src.module, src.port, dst.module, dst.port };
        if (std::find (cables.begin(), cables.end(), cable) != cables.end())
            continue;

        // The candidate and anchor infos are swapped into source and destination order, so
        // firstMatch sees them the same way as the cable itself.
        const auto candidateInfo = describeWith (graph, keyOf, c, cables);
        const auto& srcInfo = from.isInput ? candidateInfo : fromInfo;
        const auto& dstInfo = from.isInput ? fromInfo : candidateInfo;

        int row = -1;
        const auto* rule = firstMatch (srcInfo, dstInfo, row);
        // Every shown row has a positive weight, so this test drops only candidates that no row
        // covers.
        if (rule == nullptr || rule->weight <= 0.0f)
            continue;

        auto weight = rule->weight;
        juce::String text (rule->text);

        // Feedback lowers the weight and may make it negative: a self-patch under row 46 ends at 2
        // - 4 = -2. It is still listed, just ranked below the rest.
        if (src.module == dst.module)
        {
            weight -= 4.0f;
            text << " It feeds the module back into itself, which can run away - start with the knobs low.";
        }

        // The bonus depends on the candidate end only. A free input gets +2 (row 15 gives 10 + 2 =
        // 12), a free output gets +1, and an output that is already used gets nothing. An input
        // that is already used gets no bonus, only the note about summing.
        const auto k = candidateInfo.cableCount;
        if (c.isInput && k > 0)
            text << " That input already has " << k << (k == 1 ? " cable" : " cables")
                 << "; stacking adds them together.";
        else if (c.isInput)
            weight += 2.0f;
        else if (k == 0)
            weight += 1.0f;

        // The row index is stored so that the pass below can keep one suggestion per rule.
        found.push_back ({ c, weight, text, (int32_t) row });
    }

    // Equal weights keep the candidates' (the jacks') order.
    std::stable_sort (found.begin(), found.end(),
                      [] (const Suggestion& a, const Suggestion& b) { return a.weight > b.weight; });

    // Each rule speaks once: its best-ranked candidate.
    std::vector<Suggestion> taken;
    // Because found is sorted, the first suggestion seen for a row is its best. Later ones from
    // the same row are dropped even if they outrank other rows' entries. found is taken by
    // reference so each kept entry can be moved.
    for (auto& s : found)
    {
        // limit is at least 1 here, since the early return handled non-positive limits.
        if ((int) taken.size() >= limit)
            break;
        const bool ruleSpoke = std::any_of (taken.begin(), taken.end(),
                                            [&s] (const Suggestion& t) { return t.rule == s.rule; });
        if (! ruleSpoke)
            taken.push_back (std::move (s));
    }
    return taken;
}

} // namespace velunk::advisor
