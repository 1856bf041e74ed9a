/*
 * Builds the host parameter set from two tables: makeKinds says how each module kind repeats its
 * rows over channels or lanes, and makeDefinitions lists the rows, each made by small helpers that
 * fill in a ParameterDefinition. forEachInstanceParameter walks one instance's rows in layout
 * order and yields an ID tail, a label and a default for each. createParameterLayout repeats that
 * over every instance, putting the module key in front, and makeParameter turns each entry into a
 * JUCE parameter of the row's class. Both tables are built once on first use, and later lookups
 * point into them. On Linux and BSD the parameter objects are packed into shared huge-page blocks
 * that a mutex guards.
 */
#include "ParameterLayout.h"
#include "PageMemory.h"

#include <cmath>
#include <cstring>
#include <new>

#if JUCE_LINUX || JUCE_BSD
#include <mutex>

#include <sys/mman.h>
#endif

namespace velunk
{
namespace
{
// ---------------------------------------------------------------- choice texts

const char* const orderTexts[] = { "First", "Higher" };
const char* const waveTexts[] = { "Sine", "Triangle", "Saw", "Square" };
const char* const reactorDestTexts[] = { "Off", "Pitch", "Timbre", "Amp" };
const char* const warpDestTexts[] = { "Off", "Pitch", "Twist", "Crush" };
const char* const envModeTexts[] = { "Transient", "Sustained", "Cyclic" };
const char* const gateModeTexts[] = { "Gate", "Combo", "Filter" };
// A choice row ranges over 0..N-1 of its array, so the Time Rift defaults pick by index: divA's 8
// is "1/8" and divB's 5 is "1/4".
const char* const divisionTexts[] = { "1/1",  "1/2.", "1/2",  "1/2T", "1/4.",  "1/4", "1/4T",
                                      "1/8.", "1/8",  "1/8T", "1/16", "1/16T", "1/32" };
const char* const ruleTexts[] = { "Up", "Down", "Up/Down", "Random", "Drunk" };
const char* const divSetTexts[] = { "All", "Odd", "Even", "Prime", "Triplet", "Fib", "Pow2" };
const char* const bayTypeTexts[] = { "Atten", "Slew", "AR", "VCA", "LFO" };
const char* const slotOrderTexts[] = { "FORWARD", "PING-PONG", "RANDOM" };
const char* const barsTexts[] = { "1 bar", "2 bars", "4 bars", "8 bars", "16 bars" };
const char* const loopQuantTexts[] = { "Off", "1/4", "1/8", "1/16", "1/32" };
// Sixteen names; the sequencers' scale rows default to index 2, "MINOR".
const char* const scaleTexts[] = { "CHROMATIC", "MAJOR",      "MINOR",      "HARM MINOR", "MEL MINOR", "DORIAN",
                                   "PHRYGIAN",  "LYDIAN",     "MIXOLYDIAN", "LOCRIAN",    "MAJ PENT",  "MIN PENT",
                                   "BLUES",     "WHOLE TONE", "HIRAJOSHI",  "PHRYG DOM" };

// ------------------------------------------------------- per-channel defaults

const float vectorAngleDefaults[] = { 0.0f, 2.5f, 5.0f, 7.5f }; // 2.5 × (channel - 1)
// defaultFor reads these by channel 1..N, so each array needs at least as many entries as its kind
// has channels: four for both "rtr" and "out".
const float bridgeLevelDefaults[] = { 7.0f, 7.0f, 5.0f, 5.0f };
const float bridgePanDefaults[] = { 0.0f, 0.0f, -0.7f, 0.7f };

// ------------------------------------------------------------ row makers

ParameterDefinition linear (const char* kind, const char* suffix, const char* label, float minimum, float maximum,
                            float defaultValue)
{
    // Zero-initialised first, so every field the other makers leave alone stays off: interval 0
    // (continuous), not skewed, no channel defaults, choices or stages, and not per instance.
    ParameterDefinition d {};
    d.kind = kind;
    d.suffix = suffix;
    d.label = label;
    d.type = ParameterClass::floating;
    d.minimum = minimum;
    d.maximum = maximum;
    d.defaultValue = defaultValue;
    return d;
}

// centre is read only when skewed is set, and skewForCentre needs it strictly between minimum and
// maximum to give a finite positive skew.
ParameterDefinition skewed (const char* kind, const char* suffix, const char* label, float minimum, float maximum,
                            float centre, float defaultValue)
{
    auto d = linear (kind, suffix, label, minimum, maximum, defaultValue);
    d.skewed = true;
    d.centre = centre;
    return d;
}

// Interval 1 keeps the float class but snaps to whole values; pen.limit, for example, steps
// through 1..8.
ParameterDefinition stepped (const char* kind, const char* suffix, const char* label, float minimum, float maximum,
                             float defaultValue)
{
    auto d = linear (kind, suffix, label, minimum, maximum, defaultValue);
    d.interval = 1.0f;
    return d;
}

// defaults replaces the row's single default, one entry per channel; the array is only pointed to
// and must outlive the table.
ParameterDefinition perChannel (ParameterDefinition d, const float* defaults)
{
    d.channelDefaults = defaults;
    return d;
}

// Marks a row of a kind with channels that appears once after all channels rather than in each
// one.
ParameterDefinition once (ParameterDefinition d)
{
    d.perInstance = true;
    return d;
}

// A row with stages expands into stages parameters with the stage number appended to the suffix
// and label.
ParameterDefinition staged (ParameterDefinition d, int stages)
{
    d.stages = stages;
    return d;
}

// N comes from the array itself, so the range 0..N-1 and numChoices always agree with the texts;
// the row keeps only a pointer, and every array passed here is static.
template <size_t N>
ParameterDefinition choice (const char* kind, const char* suffix, const char* label, const char* const (&texts)[N],
                            int defaultIndex)
{
    auto d = linear (kind, suffix, label, 0.0f, (float) (N - 1), (float) defaultIndex);
    d.type = ParameterClass::choice;
    d.interval = 1.0f;
    d.choices = texts;
    d.numChoices = (int) N;
    return d;
}

// Stored as 0 or 1 on a 0..1 range with whole steps.
ParameterDefinition toggle (const char* kind, const char* suffix, const char* label, bool defaultValue)
{
    auto d = linear (kind, suffix, label, 0.0f, 1.0f, defaultValue ? 1.0f : 0.0f);
    d.type = ParameterClass::boolean;
    d.interval = 1.0f;
    return d;
}

// The bounds are carried as floats; makeParameter casts them back to int.
ParameterDefinition integer (const char* kind, const char* suffix, const char* label, int minimum, int maximum,
                             int defaultValue)
{
    auto d = linear (kind, suffix, label, (float) minimum, (float) maximum, (float) defaultValue);
    d.type = ParameterClass::integer;
    d.interval = 1.0f;
    return d;
}

// --------------------------------------------------------------- the tables

std::vector<ParameterKind> makeKinds()
{
    using S = SubIndex;
    // Each row holds a pointer to the kind table's entry for its code, from which the layout reads
    // the code, the name and the number of instances.
    const auto kind = [] (std::string_view code) { return &kinds::get (code); };
    // kind, channels, sub-index, channel after suffix, letter, spaced channel;
    // one row a line, which the formatter would re-pack
    // clang-format off
    return {
        { kind ("osc"), 0, S::none, false, true, false },
        { kind ("env"), 4, S::number, false, true, false },
        { kind ("lpg"), 4, S::number, false, true, false },
        { kind ("dly"), 0, S::none, false, true, false },
        { kind ("pen"), 0, S::none, false, true, false },
        { kind ("mm"), 4, S::number, false, true, false },
        { kind ("prg"), 0, S::none, false, true, false },
        { kind ("rev"), 0, S::none, false, true, false },
        { kind ("kbd"), 0, S::none, false, true, false },
        { kind ("mix"), 6, S::number, false, true, true },
        { kind ("tws"), 0, S::none, false, true, false },
        { kind ("shf"), 0, S::none, false, true, false },
        { kind ("loop"), 0, S::none, false, true, false },
        { kind ("rtr"), 4, S::number, false, true, true },
        { kind ("flt"), 3, S::number, false, true, false },
        { kind ("rot"), 0, S::none, false, true, false },
        { kind ("spc"), 0, S::none, false, true, false },
        { kind ("sou"), 0, S::none, false, true, false },
        { kind ("seq"), 2, S::lane, false, true, false },
        { kind ("out"), 4, S::number, true, false, true },
    };
    // clang-format on
}

// Within a kind, the order of rows here is the order hosts and presets see; choiceTexts also
// indexes by a row's place in this vector, so the vector stays as built. Rows of one kind are
// gathered by comparing kind codes.
std::vector<ParameterDefinition> makeDefinitions()
{
    return {
        // Waveform Reactor
        skewed ("osc", ".coarse", "Frequency", 27.5f, 3520.0f, 261.63f, 261.63f),
        linear ("osc", ".fine", "Fine", -1.0f, 1.0f, 0.0f),
        integer ("osc", ".transpose", "Transpose", -24, 24, 0),
        linear ("osc", ".timbre", "Timbre", 0.0f, 10.0f, 2.5f),
        linear ("osc", ".sym", "Symmetry", 0.0f, 10.0f, 5.0f),
        choice ("osc", ".order", "Order", orderTexts, 0),
        skewed ("osc", ".modfreq", "Mod Freq", 0.05f, 1000.0f, 6.0f, 5.0f),
        choice ("osc", ".modwave", "Mod Wave", waveTexts, 0),
        choice ("osc", ".moddest", "Mod Dest", reactorDestTexts, 0),
        linear ("osc", ".modindex", "Mod Index", 0.0f, 10.0f, 0.0f),

        // Thruster Array, per channel
        skewed ("env", ".attack", "Attack", 0.0005f, 10.0f, 0.05f, 0.003f),
        skewed ("env", ".decay", "Decay", 0.002f, 10.0f, 0.3f, 0.35f),
        choice ("env", ".mode", "Mode", envModeTexts, 1),

        // Iris Gate, per channel
        linear ("lpg", ".level", "Level", 0.0f, 10.0f, 0.0f),
        choice ("lpg", ".mode", "Mode", gateModeTexts, 1),

        // Time Rift
        skewed ("dly", ".timeA", "Time A", 0.01f, 2.5f, 0.3f, 0.36f),
        skewed ("dly", ".timeB", "Time B", 0.01f, 2.5f, 0.3f, 0.48f),
        linear ("dly", ".fb", "Feedback", 0.0f, 1.1f, 0.45f),
        linear ("dly", ".xfeed", "Cross Feed", 0.0f, 1.0f, 0.3f),
        skewed ("dly", ".damp", "Damp", 500.0f, 16000.0f, 5000.0f, 6000.0f),
        skewed ("dly", ".modrate", "Mod Rate", 0.05f, 5.0f, 0.5f, 0.4f),
        linear ("dly", ".moddepth", "Mod Depth", 0.0f, 10.0f, 1.5f),
        linear ("dly", ".mix", "Mix", 0.0f, 1.0f, 1.0f),
        toggle ("dly", ".sync", "Tempo Sync", false),
        toggle ("dly", ".pingpong", "Ping-Pong", false),
        linear ("dly", ".tempo", "Tempo", 20.0f, 300.0f, 120.0f),
        choice ("dly", ".divA", "Division A", divisionTexts, 8),
        choice ("dly", ".divB", "Division B", divisionTexts, 5),

        // Pulsar
        skewed ("pen", ".rate", "Rate", 0.1f, 30.0f, 2.5f, 2.0f),
        linear ("pen", ".swing", "Swing", 0.0f, 10.0f, 0.0f),
        toggle ("pen", ".run", "Run", false),
        linear ("pen", ".divA", "Div A", 0.0f, 10.0f, 2.5f),
        linear ("pen", ".divB", "Div B", 0.0f, 10.0f, 1.8f),
        choice ("pen", ".rule", "Rule", ruleTexts, 0),
        stepped ("pen", ".limit", "Limit", 1.0f, 8.0f, 4.0f),
        linear ("pen", ".density", "Density", 0.0f, 10.0f, 10.0f),
        choice ("pen", ".set", "Div Set", divSetTexts, 0),

        // Bulkhead, per bay
        choice ("mm", ".type", "Type", bayTypeTexts, 0),
        linear ("mm", ".k1", "K1", 0.0f, 10.0f, 5.0f),
        linear ("mm", ".k2", "K2", 0.0f, 10.0f, 5.0f),

        // Flight Computer
        skewed ("prg", ".rate", "Rate", 0.01f, 4.0f, 0.25f, 0.25f),
        toggle ("prg", ".run", "Run", false),
        choice ("prg", ".order", "Order", slotOrderTexts, 0),
        stepped ("prg", ".slots", "Slots", 2.0f, 8.0f, 8.0f),
        skewed ("prg", ".morph", "Morph Time", 0.0f, 60.0f, 4.0f, 4.0f),

        // Void Chamber
        linear ("rev", ".pre", "Pre-Delay", 0.0f, 0.25f, 0.02f),
        linear ("rev", ".size", "Size", 0.5f, 1.5f, 1.0f),
        skewed ("rev", ".decay", "Decay", 0.2f, 20.0f, 2.5f, 2.4f),
        skewed ("rev", ".damp", "Damp", 1000.0f, 16000.0f, 5000.0f, 5500.0f),
        linear ("rev", ".diff", "Diffusion", 0.0f, 0.7f, 0.55f),
        linear ("rev", ".mod", "Mod", 0.0f, 1.0f, 0.35f),
        linear ("rev", ".mix", "Mix", 0.0f, 1.0f, 1.0f),

        // Contact Plate
        integer ("kbd", ".transpose", "Transpose", -24, 24, 0),
        linear ("kbd", ".glide", "Glide", 0.0f, 0.5f, 0.02f),

        // Conflux: level and pan per channel, then gain and master per instance
        linear ("mix", ".level", "Level", 0.0f, 10.0f, 6.0f),
        linear ("mix", ".pan", "Pan", -1.0f, 1.0f, 0.0f),
        once (linear ("mix", ".gain", "Preamp Gain", 0.0f, 10.0f, 0.0f)),
        once (linear ("mix", ".master", "Master", 0.0f, 10.0f, 7.0f)),

        // Warp Core
        skewed ("tws", ".coarse", "Frequency", 27.5f, 3520.0f, 261.63f, 261.63f),
        linear ("tws", ".fine", "Fine", -1.0f, 1.0f, 0.0f),
        integer ("tws", ".transpose", "Transpose", -24, 24, 0),
        linear ("tws", ".twist", "Twist", 0.0f, 10.0f, 3.0f),
        linear ("tws", ".crush", "Crush", 0.0f, 10.0f, 0.0f),
        skewed ("tws", ".modfreq", "Mod Freq", 0.05f, 1000.0f, 6.0f, 5.0f),
        choice ("tws", ".moddest", "Mod Dest", warpDestTexts, 0),
        linear ("tws", ".modindex", "Mod Index", 0.0f, 10.0f, 0.0f),

        // Doppler
        skewed ("shf", ".shift", "Shift", 0.1f, 5000.0f, 100.0f, 50.0f),
        linear ("shf", ".mix", "Mix", 0.0f, 10.0f, 10.0f),

        // Memory Core
        choice ("loop", ".bars", "Length", barsTexts, 2),
        linear ("loop", ".tempo", "Tempo", 20.0f, 300.0f, 120.0f),
        toggle ("loop", ".rec", "Record", false),
        toggle ("loop", ".play", "Play", false),
        toggle ("loop", ".overdub", "Overdub", false),
        choice ("loop", ".quant", "Quantize", loopQuantTexts, 0),

        // Vector Field, per channel
        linear ("rtr", ".level", "Level", 0.0f, 10.0f, 7.0f),
        perChannel (linear ("rtr", ".angle", "Angle", 0.0f, 10.0f, 0.0f), vectorAngleDefaults),
        linear ("rtr", ".radius", "Radius", 0.0f, 10.0f, 7.0f),
        skewed ("rtr", ".rate", "Rate", 0.0f, 10.0f, 0.5f, 0.0f),
        toggle ("rtr", ".dir", "Reverse", false),

        // Prism, per channel
        skewed ("flt", ".freq", "Freq", 30.0f, 12000.0f, 800.0f, 800.0f),
        linear ("flt", ".q", "Q", 0.0f, 10.0f, 3.0f),
        linear ("flt", ".lev", "Level", 0.0f, 10.0f, 7.0f),
        linear ("flt", ".morph", "Morph", 0.0f, 10.0f, 0.0f),

        // Orbit
        skewed ("rot", ".rate", "Rate", 0.1f, 30.0f, 2.0f, 2.0f),
        stepped ("rot", ".steps", "Stages", 1.0f, 12.0f, 8.0f),
        linear ("rot", ".glide", "Glide", 0.0f, 0.5f, 0.0f),
        toggle ("rot", ".run", "Run", false),
        choice ("rot", ".root", "Root", noteNames, 0),
        choice ("rot", ".scale", "Scale", scaleTexts, 2),
        toggle ("rot", ".quant", "Quantize", true),
        staged (linear ("rot", ".s", "Stage", 0.0f, 10.0f, 0.0f), 12),

        // Spectra: the bands come first
        staged (linear ("spc", ".b", "Band", 0.0f, 10.0f, 6.0f), 16),
        linear ("spc", ".q", "Q", 0.0f, 10.0f, 5.0f),
        linear ("spc", ".response", "Response", 0.0f, 10.0f, 0.0f),
        linear ("spc", ".tilt", "Tilt", 0.0f, 10.0f, 5.0f),
        linear ("spc", ".level", "Level", 0.0f, 10.0f, 7.0f),

        // Uncertainty Drive
        skewed ("sou", ".rate1", "Fluct Rate 1", 0.05f, 25.0f, 1.5f, 1.0f),
        skewed ("sou", ".rate2", "Fluct Rate 2", 0.05f, 25.0f, 1.5f, 3.0f),
        stepped ("sou", ".n", "Quantized N", 1.0f, 6.0f, 3.0f),
        linear ("sou", ".skew", "Stored Skew", 0.0f, 10.0f, 5.0f),

        // Flight Path, per lane
        skewed ("seq", ".rate", "Rate", 0.1f, 30.0f, 2.0f, 2.0f),
        stepped ("seq", ".steps", "Stages", 1.0f, 16.0f, 8.0f),
        linear ("seq", ".glide", "Glide", 0.0f, 0.5f, 0.0f),
        toggle ("seq", ".run", "Run", false),
        choice ("seq", ".root", "Root", noteNames, 0),
        choice ("seq", ".scale", "Scale", scaleTexts, 2),
        toggle ("seq", ".quant", "Quantize", true),
        staged (linear ("seq", ".s", "Stage", 0.0f, 10.0f, 0.0f), 16),

        // The Bridge: level and pan per channel, then the master
        perChannel (linear ("out", ".lev", "Level", 0.0f, 10.0f, 7.0f), bridgeLevelDefaults),
        perChannel (linear ("out", ".pan", "Pan", -1.0f, 1.0f, 0.0f), bridgePanDefaults),
        once (linear ("out", ".master", "Master", 0.0f, 10.0f, 7.0f)),
    };
}

// ------------------------------------------------------------- enumeration

juce::String subIndexText (const ParameterKind& kind, int channel)
{
    // number gives "1".."N"; lane turns channel 1 into "A" and 2 into "B"; none gives an empty
    // string.
    switch (kind.subIndex)
    {
        case SubIndex::number:
            return juce::String (channel);
        case SubIndex::lane:
            return juce::String::charToString ((juce::juce_wchar) ('A' + channel - 1));
        case SubIndex::none:
            break;
    }
    return {};
}

// One expanded parameter of one instance, the same for every instance of the kind: the module key
// and instance letter are added later, and definition points into the static table.
struct ParameterEntry
{
    juce::String tail; // ID without the module key
    juce::String label;
    juce::String sub; // the channel or lane part of the display name, empty when none
    const ParameterDefinition* definition;
    float defaultValue;
};

// Calls fn for every parameter of one instance of the kind, in layout order.
template <typename Fn>
void forEachInstanceParameter (const ParameterKind& kind, Fn&& fn)
{
    const auto& definitions = parameterDefinitions();

    // Expands one row: a row without stages yields once with its suffix unchanged, and a staged
    // row yields once per stage, so seq ".s" with 16 stages gives ".s1" to ".s16" labelled "Stage
    // 1" to "Stage 16".
    auto emit = [&] (const ParameterDefinition& d, const juce::String& sub, int channel)
    {
        const auto count = juce::jmax (1, d.stages);
        for (int stage = 1; stage <= count; ++stage)
        {
            juce::String suffix (d.suffix);
            juce::String label (d.label);
            if (d.stages > 0)
            {
                suffix << stage;
                label << " " << stage;
            }
            // For "out" channel 2 gives ".lev2"; for "env" it gives "2.attack".
            const auto tail = kind.channelAfterSuffix ? suffix + sub : sub + suffix;
            // The channel's own default is used when the row has channelDefaults; all stages of a
            // row share one default.
            fn (ParameterEntry { tail, label, sub, &d, d.defaultFor (channel) });
        }
    };

    // Channel rows first: for each channel, every row of the kind that is not per instance, in
    // table order, so one channel's rows stay together (1.attack, 1.decay, 1.mode, then 2.attack).
    for (int channel = 1; channel <= kind.channels; ++channel)
    {
        const auto sub = subIndexText (kind, channel);
        for (const auto& d : definitions)
            if (! d.perInstance && std::strcmp (kind.module->code, d.kind) == 0)
                emit (d, sub, channel);
    }

    // Then the rows without a channel: all of the kind's rows when it has no channels, or only its
    // perInstance rows when it has some, each with an empty sub and channel 1's default. For "mix"
    // this puts .gain and .master after the level and pan of all six channels.
    for (const auto& d : definitions)
        if ((kind.channels == 0 || d.perInstance) && std::strcmp (kind.module->code, d.kind) == 0)
            emit (d, {}, 1);
}

// Text joined from pieces into one string made at its final length: the
// layout makes two for each of its thousands of parameters, and growing a
// string piece by piece measures and copies it again for every piece. The
// pieces are copied side by side first and the string made from them once.
juce::String joined (std::initializer_list<juce::StringRef> pieces)
{
    // Pieces go into a stack buffer; if their total would pass its 256 bytes, the whole join falls
    // back to appending each piece to a String.
    char text[256];
    size_t used = 0;
    for (const auto& piece : pieces)
    {
        // The byte length of each piece's UTF-8 text, not its character count, so the limit is on
        // bytes.
        const auto bytes = std::strlen (piece.text.getAddress());
        // A total of exactly 256 bytes still fits, since the buffer needs no terminating zero.
        if (used + bytes > sizeof (text))
        {
            // Longer than any the layout makes: piece by piece.
            juce::String whole;
            for (const auto& each : pieces)
                whole += each;
            return whole;
        }
        std::memcpy (text + used, piece.text.getAddress(), bytes);
        used += bytes;
    }
    // An empty join gives an empty String without building one from an empty range.
    if (used == 0)
        return {};
    // Made from the byte range, so the text is read as UTF-8 up to used and no terminator is
    // needed.
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + used));
}

// For "mix", instance 0, channel 3, the letter and the spacing give name + " A 3 Level"; for
// "env", which has no spacing, name + " A3 Attack"; for "out", which has no letter, name + " 2
// Level", or name + " Master" with no sub.
juce::String displayName (const ParameterKind& kind, int instance, const ParameterEntry& e)
{
    // Instance n gives the n-th capital letter from 'A', with a terminator so it can be passed as
    // text.
    const char letter[] = { (char) ('A' + instance), 0 };
    const bool withSub = e.sub.isNotEmpty();
    return joined ({ kind.module->name, kind.showsLetter ? " " : "", kind.showsLetter ? letter : "",
                     withSub && kind.spacedChannel ? " " : "", e.sub, " ", e.label });
}

// ------------------------------------------------------ parameter memory

#if JUCE_LINUX || JUCE_BSD
// The parameter objects of a layout, several thousand of some hundred bytes
// each, packed into a few aligned blocks of one huge page each rather than
// spread over the heap: the system then maps each block with one fault
// instead of one per page, which is most of what making the parameters
// costs. Where the system has no huge pages the block's pages are mapped as
// they are first written, as heap pages are. A block goes back to the system
// once every object in it is gone. Objects too large for a block, or made
// when the system refuses a block, come from the heap.
class ParameterBlocks
{
public:
    // Never destroyed: a parameter may be deleted during static destruction.
    static ParameterBlocks& instance()
    {
        // Allocated and never deleted, so give still finds the mutex and the block list when a
        // parameter is deleted after static destructors have run.
        static auto* blocks = new ParameterBlocks();
        return *blocks;
    }

    void* take (size_t bytes)
    {
        // Rounded up to the largest fundamental alignment so that each object placed after another
        // stays aligned: with an alignment of 16, a 200-byte object takes 208.
        const auto rounded = (bytes + alignment - 1) / alignment * alignment;
        // Only objects of at most a sixteenth of a block (128 KB of a 2 MB block) are packed;
        // larger ones go straight to the heap.
        if (rounded <= blockBytes / 16)
        {
            const std::lock_guard<std::mutex> hold (mutex);
            // A new block is started when none is being filled or the current one lacks room; the
            // rest of the old block stays unused, and the old block is kept until its objects are
            // gone.
            if (current >= blocks.size() || blocks[current].used + rounded > blockBytes)
                current = addBlock();
            // addBlock gives none when it fails, which fails this test and falls through to the
            // heap.
            if (current < blocks.size())
            {
                auto& block = blocks[current];
                auto* memory = block.base + block.used;
                // Space only moves forward: a deleted object's space is not reused, and the block
                // goes back whole once live reaches zero.
                block.used += rounded;
                ++block.live;
                return memory;
            }
        }
        // The heap path; give tells the two apart by address, since a heap pointer lies in no
        // block.
        return ::operator new (bytes);
    }

    void give (void* memory) noexcept
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            const auto* start = static_cast<const char*> (memory);
            // A linear search of the blocks for the one whose range holds the pointer.
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                if (start < blocks[i].base || start >= blocks[i].base + blockBytes)
                    continue;

                // The last object in the block is gone: the mapping is given back and the entry
                // removed.
                if (--blocks[i].live == 0)
                {
                    munmap (blocks[i].base, blockBytes);
                    const auto last = blocks.size() - 1;
                    // The removal moves the last block into slot i, so current is fixed up: if the
                    // emptied block was current, nothing is being filled; if the last one was, it
                    // now sits at i.
                    if (current == i)
                        current = none;
                    else if (current == last)
                        current = i;
                    blocks[i] = blocks[last];
                    blocks.pop_back();
                }
                // Found in a block, so the heap delete below is skipped.
                return;
            }
        }
        ::operator delete (memory);
    }

private:
    struct Block
    {
        // The start of this block's huge-page mapping, blockBytes long.
        char* base;
        // Bytes handed out so far from base.
        size_t used;
        size_t live; // objects made in it and not yet deleted
    };

    // Adds a block, aligned to its size so that the system can back it with
    // one huge page, and gives its index; none when the system refuses.
    size_t addBlock() noexcept
    {
        // Reserving first means the push_back after mapping cannot throw, so a mapped block is
        // never left unrecorded; a failed reserve maps nothing.
        try
        {
            blocks.reserve (blocks.size() + 1);
        }
        catch (...)
        {
            return none;
        }

        // Also aligned to the block's size, so the range test in give and the munmap both cover
        // exactly one mapping.
        auto* base = static_cast<char*> (mapHugePages (blockBytes));
        if (base == nullptr)
            return none;

        blocks.push_back ({ base, 0, 0 }); // cannot throw: reserved above
        return blocks.size() - 1;
    }

    static constexpr size_t blockBytes = hugePageBytes;
    static constexpr size_t alignment = alignof (std::max_align_t);
    // Marks no block; as an index it is never below blocks.size(), so take treats it as "no
    // current block".
    static constexpr size_t none = (size_t) -1;

    // Guards blocks and current; take and give may run on any thread.
    std::mutex mutex;
    std::vector<Block> blocks;
    size_t current = none; // the block being filled
};

// A parameter of the given class whose object lives in the parameter blocks.
// Hosts and the framework see the class it derives from, unchanged.
template <typename Parameter>
class BlockParameter final : public Parameter
{
public:
    using Parameter::Parameter;

    // Class-level operator new and delete send every allocation and deletion of this type through
    // the blocks; deleting through a base pointer still reaches give, because the virtual
    // destructor selects the most derived class's operator delete.
    static void* operator new (size_t bytes) { return ParameterBlocks::instance().take (bytes); }
    static void operator delete (void* memory) noexcept { ParameterBlocks::instance().give (memory); }
};
#else
// Elsewhere the alias leaves parameters on the ordinary heap.
template <typename Parameter>
using BlockParameter = Parameter;
#endif

// The choice texts of every choice row, by the row's place in the table, made
// once for the process: each choice parameter copies its row's array, and the
// texts in it are shared rather than made again for each of the thousands of
// parameters.
const juce::StringArray& choiceTexts (const ParameterDefinition& d)
{
    // Built on the first call with one StringArray per table row, empty for rows that are not
    // choices, so the indices match the row vector.
    static const std::vector<juce::StringArray> texts = []
    {
        const auto& definitions = parameterDefinitions();
        std::vector<juce::StringArray> all (definitions.size());
        for (size_t i = 0; i < definitions.size(); ++i)
            for (int c = 0; c < definitions[i].numChoices; ++c)
                all[i].add (definitions[i].choices[c]);
        return all;
    }();

    // The row's place, taken from its address: d must be an element of parameterDefinitions() and
    // not a copy, which holds for the definition that every ParameterEntry points to.
    const auto index = (size_t) (&d - parameterDefinitions().data());
    jassert (index < texts.size());
    return texts[index];
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const juce::String& id, const juce::String& name,
                                                           const ParameterDefinition& d, float defaultValue)
{
    // Every ID carries version hint 1.
    const juce::ParameterID pid (id, 1);

    switch (d.type)
    {
        case ParameterClass::choice:
            // For a choice, defaultValue holds the index, cast to int.
            return std::make_unique<BlockParameter<juce::AudioParameterChoice>> (pid, name, choiceTexts (d),
                                                                                 (int) defaultValue);
        case ParameterClass::boolean:
            // A default of 0.5 or more counts as on.
            return std::make_unique<BlockParameter<juce::AudioParameterBool>> (pid, name, defaultValue >= 0.5f);
        case ParameterClass::integer:
            return std::make_unique<BlockParameter<juce::AudioParameterInt>> (pid, name, (int) d.minimum,
                                                                              (int) d.maximum, (int) defaultValue);
        case ParameterClass::floating:
            break;
    }

    // Unskewed rows get skew 1, a linear range; interval 0 keeps the value continuous and 1 snaps
    // it to whole values; the false keeps the skew one-sided from minimum.
    const auto skew = d.skewed ? skewForCentre (d.minimum, d.maximum, d.centre) : 1.0f;
    return std::make_unique<BlockParameter<juce::AudioParameterFloat>> (
        pid, name, juce::NormalisableRange<float> (d.minimum, d.maximum, d.interval, skew, false), defaultValue);
}

} // namespace

// ------------------------------------------------------------------ public

float skewForCentre (float minimum, float maximum, float centre) noexcept
{
    // Solves proportion^skew = 0.5. For 27.5..3520 with centre 261.63, proportion is about 0.067
    // and the skew about 0.256. The centre must lie strictly between the bounds, or the logarithm
    // gives zero or infinity.
    const float proportion = (centre - minimum) / (maximum - minimum);
    return std::log (0.5f) / std::log (proportion);
}

const std::vector<ParameterKind>& parameterKinds()
{
    // A function-local static, built once and safe to build from any thread; its elements never
    // move, which the kind pointers handed out rely on.
    static const std::vector<ParameterKind> table = makeKinds();
    return table;
}

const std::vector<ParameterDefinition>& parameterDefinitions()
{
    // Built once; its element addresses stay fixed, which choiceTexts and every ParameterEntry
    // rely on.
    static const std::vector<ParameterDefinition> definitions = makeDefinitions();
    return definitions;
}

ParameterRange parameterRange (const char* kindCode, const char* suffix)
{
    // Gives the first row matching both strings; the suffix is the row's as listed, so ".s"
    // matches and ".s1" or "1.attack" do not.
    for (const auto& d : parameterDefinitions())
        if (std::strcmp (d.kind, kindCode) == 0 && std::strcmp (d.suffix, suffix) == 0)
            return { d.minimum, d.maximum, d.defaultValue };

    // An unknown row asserts in debug builds and gives zeros.
    jassertfalse; // a row the table does not have
    return { 0.0f, 0.0f, 0.0f };
}

const ParameterKind* findParameterKind (const juce::String& kindCode)
{
    // A case-sensitive comparison of the string with each kind's code; a kind without a layout row
    // gives nullptr.
    for (const auto& kind : parameterKinds())
        if (kindCode == kind.module->code)
            return &kind;
    return nullptr;
}

juce::String parameterModuleKey (const juce::String& kindCode, int n)
{
    // Uses the kind table rather than the layout table, so a kind with no parameter rows still has
    // keys; n is checked against its number of instances.
    const auto* kind = kinds::find (kindCode);
    if (kind == nullptr || n < 0 || n >= kind->instances)
        return {};
    return kinds::moduleKey (*kind, n);
}

juce::StringArray parameterTails (const juce::String& kindCode)
{
    juce::StringArray tails;
    // An unknown kind gives an empty array.
    if (const auto* kind = findParameterKind (kindCode))
        forEachInstanceParameter (*kind, [&] (const ParameterEntry& e) { tails.add (e.tail); });
    return tails;
}

const juce::StringArray& parameterIds()
{
    // Built in the same order as createParameterLayout (kinds, then instances, then tails), so
    // index i here names the i-th parameter of the layout.
    static const juce::StringArray ids = []
    {
        juce::StringArray all;
        all.ensureStorageAllocated (4149);
        for (const auto& kind : parameterKinds())
        {
            // Tails are worked out once per kind and reused for every instance.
            const auto tails = parameterTails (kind.module->code);
            for (int n = 0; n < kind.module->instances; ++n)
            {
                const auto key = kinds::moduleKey (*kind.module, n);
                for (const auto& tail : tails)
                    all.add (key + tail);
            }
        }
        return all;
    }();
    return ids;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.reserve (4149);

    for (const auto& kind : parameterKinds())
    {
        // Entries are worked out once per kind and shared by all its instances; only the key and
        // the display name differ between them.
        std::vector<ParameterEntry> entries;
        forEachInstanceParameter (kind, [&] (const ParameterEntry& e) { entries.push_back (e); });

        for (int n = 0; n < kind.module->instances; ++n)
        {
            const auto key = kinds::moduleKey (*kind.module, n);
            // The ID is the module key followed by the tail, such as "envA" with "2.attack".
            for (const auto& e : entries)
                parameters.push_back (
                    makeParameter (joined ({ key, e.tail }), displayName (kind, n, e), *e.definition, e.defaultValue));
        }
    }

    // Moves each parameter into the layout, keeping their order.
    return { parameters.begin(), parameters.end() };
}

} // namespace velunk
