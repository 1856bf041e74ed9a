/*
 * Checks the factory module presets that qorv::modulePresetsFor returns against a fixed table of
 * expected names for each module kind code. The tests check their order and count and that each
 * preset carries values. They check that every value's suffix completes a parameter ID of that
 * kind and lands on a legal point of its range. They also check the exact contents of a few chosen
 * presets. expectedNames drives the first two tests, and presetNamed finds single presets for the
 * third.
 */
#include <presets/ModulePresets.h>
#include <frame/ParameterLayout.h>

#include "modules/ModuleFixture.h"

#include <gtest/gtest.h>

namespace
{

struct KindNames
{
    const char* code;
    std::vector<const char*> names;
};

// Built once on first call; its seventeen codes are also the kinds whose parameters the second
// test looks up on the host.
const std::vector<KindNames>& expectedNames()
{
    static const std::vector<KindNames> names {
        { "osc",
          { "Pure Sine", "Soft Fold", "Deep Fold", "Metallic FM", "Bell", "Slow Vibrato", "Timbre Sweep",
            "Sub Bass" } },
        { "env",
          { "Pluck (all)", "Percussive", "Organ Sustain", "Slow Swell", "LFO Slow", "LFO Fast", "Staggered Quad" } },
        { "lpg", { "Struck (all)", "VCA Only", "Filter Only", "Half Open", "Drone Open" } },
        { "dly", { "Slapback", "Dotted Eighth", "Ping-Pong 1/8", "Triplet Wash", "Tape Warble", "Dub Infinite" } },
        { "rev", { "Small Room", "Concert Hall", "Cathedral", "Infinite Space", "Bright Plate", "Dark Chamber" } },
        { "sou", { "Slow Drift", "Nervous", "Coin Toss", "Octave Steps", "Sparse Highs", "Sparse Lows" } },
        { "seq", { "A: 8 Minor", "A: 16 Pent", "A: Glide Line", "A+B Polyrhythm", "Free (no quant)" } },
        { "kbd", { "Direct", "Legato Glide", "Octave Up", "Octave Down", "Fifth Up" } },
        { "mix", { "Unity", "Spread Wide", "Mono Sum", "Preamp Boost" } },
        { "rtr", { "Static Corners", "Slow Orbit", "Counter Spin", "Centred Mono", "Fast Rotor" } },
        { "tws", { "Clean PD", "Pinched", "8-Bit", "Broken Console", "Twist LFO", "Crush FM", "Sub Grit" } },
        { "shf", { "Subtle Detune", "Barberpole", "Bell Metal", "Inharmonic", "Extreme", "Thin Chorus" } },
        { "flt", { "Lowpass Warm", "Bandpass Vocal", "Highpass Air", "Resonant Sweep", "Three-Band" } },
        { "pen", { "Straight 1/8", "Swung", "Prime Dividers", "Fibonacci", "Thinned Tock", "Ratchet Chaos" } },
        { "mm", { "Utility Set", "Four Attenuators", "Dual Slew + VCA", "LFO Bank", "Envelope Pair" } },
        { "rot", { "Minor Circle", "Pentatonic", "Whole Tone", "Glide Wheel", "Fast Twelve" } },
        { "spc", { "Flat", "Vocal Formant", "Bright Tilt", "Dark Tilt", "Vocoder Follow", "Comb" } },
    };
    return names;
}

// Searches the kind's list by name. A miss adds a non-fatal failure naming both, then returns a
// static preset with no values, so the calling EXPECT still runs and fails against its expected
// values.
const qorv::ModulePreset& presetNamed (const char* kind, const char* name)
{
    for (const auto& p : qorv::modulePresetsFor (kind))
        if (juce::String (p.name) == name)
            return p;
    ADD_FAILURE() << kind << " has no preset " << name;
    static const qorv::ModulePreset none { "", {} };
    return none;
}

TEST (FactoryModulePresets, NamesInOrderAndLookups)
{
    size_t total = 0;
    for (const auto& kind : expectedNames())
    {
        const auto& list = qorv::modulePresetsFor (kind.code);
        // ASSERT ends the test on a count mismatch, so the indexed loop below never reads past
        // either list.
        ASSERT_EQ (list.size(), kind.names.size()) << kind.code;
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_STREQ (list[i].name, kind.names[i]) << kind.code;
            EXPECT_FALSE (list[i].values.empty()) << kind.code << " " << list[i].name;
        }
        // Two calls with one code must yield the same object, so each kind's list lives on between
        // calls and is handed out by reference.
        EXPECT_EQ (&list, &qorv::modulePresetsFor (kind.code));
        total += list.size();
    }
    // 8 osc + 7 env + 5 lpg + 6 dly + 6 rev + 6 sou + 5 seq + 5 kbd + 4 mix + 5 rtr + 7 tws + 6
    // shf + 5 flt + 6 pen + 5 mm + 5 rot + 6 spc = 97.
    EXPECT_EQ (total, 97u);

    // A kind without presets and every unknown code share one empty list. The match is exact and
    // case-sensitive, so "OSC", "osc1", "os" and "" all find nothing.
    const auto& empty = qorv::modulePresetsFor ("midi");
    EXPECT_TRUE (empty.empty());
    for (const char* other : { "out", "loop", "prg", "osc1", "envA", "OSC", "", "os" })
        EXPECT_EQ (&qorv::modulePresetsFor (other), &empty) << other;
}

TEST (FactoryModulePresets, EverySuffixNamesAParameterAndAppliesWithoutClamping)
{
    velunk::test::ParameterHost host;

    for (const auto& kind : expectedNames())
    {
        // An instance other than the first: presets must not depend on the key.
        const auto* row = velunk::findParameterKind (kind.code);
        ASSERT_NE (row, nullptr);
        // Instances count from zero, so instances - 1 is the last one, and instance 0 when a
        // module has just one.
        const auto key = velunk::parameterModuleKey (kind.code, row->module->instances - 1);
        const auto tails = velunk::parameterTails (kind.code);

        for (const auto& preset : qorv::modulePresetsFor (kind.code))
            for (const auto& [suffix, value] : preset.values)
            {
                // Each suffix is checked against the kind's declared tails here, and against the
                // host's parameter tree below through key + suffix.
                EXPECT_TRUE (tails.contains (suffix)) << kind.code << " " << preset.name << ": " << suffix;
                auto* p = host.params.getParameter (key + suffix);
                ASSERT_NE (p, nullptr) << key << suffix;
                const auto& range = p->getNormalisableRange();
                EXPECT_GE (value, range.start) << preset.name << suffix;
                EXPECT_LE (value, range.end) << preset.name << suffix;
                // A value inside the range can still fall between steps. On a range with interval
                // 1, a value of 0.5 would snap to a whole number and fail here.
                EXPECT_FLOAT_EQ (range.snapToLegalValue (value), value) << preset.name << suffix;
            }
    }
}

TEST (FactoryModulePresets, GivenPresetsInFull)
{
    using Values = std::vector<std::pair<juce::String, float>>;
    // Copies the entries into (juce::String, float) pairs, so EXPECT_EQ compares the whole list in
    // order, with exact floats, and prints both sides on a mismatch.
    auto values = [] (const qorv::ModulePreset& p)
    {
        Values v;
        for (const auto& e : p.values)
            v.emplace_back (e.first, e.second);
        return v;
    };

    // Suffixes join the module key as they stand: the osc ones start with a dot, and the seq ones
    // with a letter before the dot.
    EXPECT_EQ (values (presetNamed ("osc", "Sub Bass")),
               (Values { { ".transpose", -12.0f }, { ".timbre", 5.0f }, { ".sym", 6.0f }, { ".order", 1.0f } }));
    EXPECT_EQ (values (presetNamed ("seq", "A+B Polyrhythm")), (Values { { "A.steps", 8.0f },
                                                                         { "A.rate", 4.0f },
                                                                         { "A.run", 1.0f },
                                                                         { "B.steps", 6.0f },
                                                                         { "B.rate", 4.0f },
                                                                         { "B.run", 1.0f } }));
    EXPECT_EQ (values (presetNamed ("dly", "Tape Warble")), (Values { { ".sync", 0.0f },
                                                                      { ".timeA", 0.38f },
                                                                      { ".fb", 0.5f },
                                                                      { ".modrate", 0.7f },
                                                                      { ".moddepth", 4.5f },
                                                                      { ".damp", 3500.0f } }));
    EXPECT_EQ (values (presetNamed ("spc", "Vocal Formant")), (Values { { ".b1", 2.0f },
                                                                        { ".b2", 9.0f },
                                                                        { ".b3", 3.0f },
                                                                        { ".b4", 8.0f },
                                                                        { ".b5", 4.0f },
                                                                        { ".b6", 2.0f },
                                                                        { ".b7", 1.0f },
                                                                        { ".b8", 1.0f },
                                                                        { ".q", 7.5f } }));

    // "Pluck (all)" reaches all four channels, "Percussive" only the first.
    const auto& pluck = presetNamed ("env", "Pluck (all)");
    EXPECT_EQ (pluck.values.size(), 12u);
    for (const auto& e : presetNamed ("env", "Percussive").values)
        EXPECT_EQ (e.first[0], '1') << e.first;

    bool dubFeedback = false;
    for (const auto& e : presetNamed ("dly", "Dub Infinite").values)
        dubFeedback = dubFeedback || (juce::String (e.first) == ".fb" && e.second == 1.02f);
    EXPECT_TRUE (dubFeedback);
}

} // namespace
