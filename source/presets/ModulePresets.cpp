/*
 * Holds the factory knob presets of each module kind as constant tables and hands out one kind's
 * list by its code. All lists live in one aggregate that lists() builds on its first call and
 * keeps until the process ends, so modulePresetsFor can return references into it. A lookup scans
 * a small table pairing each code with one list, and falls back to the aggregate's empty list, so
 * a caller never gets a null or short-lived result. Each entry is only a name and suffix/value
 * pairs; joining a suffix to a module key and applying the value is left to the caller.
 */
#include "ModulePresets.h"

namespace qorv
{
namespace
{

using List = std::vector<ModulePreset>;

// Laid out by hand in rows and columns, which the formatter would re-pack.
// clang-format off
struct FactoryModulePresets
{
    // Suffixes that start with "." join the module key with nothing between them, so key "osc1"
    // and ".timbre" give the "osc1.timbre" that the factory patches in Presets.cpp set. A preset
    // lists only the suffixes it names: "Soft Fold" and "Deep Fold" give no ".modindex", while
    // "Pure Sine" sets it to 0 beside ".moddest" 0.
    List osc {
        { "Pure Sine", { { ".timbre", 0.0f }, { ".sym", 5.0f }, { ".order", 0.0f }, { ".moddest", 0.0f },
                         { ".modindex", 0.0f } } },
        { "Soft Fold", { { ".timbre", 3.0f }, { ".sym", 5.0f }, { ".order", 0.0f }, { ".moddest", 0.0f } } },
        { "Deep Fold", { { ".timbre", 8.0f }, { ".sym", 5.0f }, { ".order", 1.0f }, { ".moddest", 0.0f } } },
        { "Metallic FM", { { ".timbre", 4.0f }, { ".moddest", 1.0f }, { ".modwave", 0.0f }, { ".modfreq", 437.0f },
                           { ".modindex", 6.0f } } },
        { "Bell", { { ".timbre", 3.0f }, { ".moddest", 3.0f }, { ".modindex", 6.0f }, { ".modfreq", 780.0f } } },
        { "Slow Vibrato", { { ".timbre", 2.0f }, { ".moddest", 1.0f }, { ".modwave", 0.0f }, { ".modfreq", 5.0f },
                            { ".modindex", 0.1f } } },
        { "Timbre Sweep", { { ".timbre", 3.0f }, { ".moddest", 2.0f }, { ".modwave", 1.0f }, { ".modfreq", 0.2f },
                            { ".modindex", 5.0f } } },
        { "Sub Bass", { { ".transpose", -12.0f }, { ".timbre", 5.0f }, { ".sym", 6.0f }, { ".order", 1.0f } } },
    };

    // A leading digit picks one of four channels, so key "envA" and "1.decay" give "envA1.decay".
    // Each channel takes three entries (mode, attack, decay). "Pluck (all)" and "Staggered Quad"
    // write all four channels, twelve entries each, and the other presets touch channel 1 only.
    // The ".mode" values used are 0, 1 and 2.
    List env {
        { "Pluck (all)", { { "1.mode", 0.0f }, { "1.attack", 0.001f }, { "1.decay", 0.15f },
                           { "2.mode", 0.0f }, { "2.attack", 0.001f }, { "2.decay", 0.15f },
                           { "3.mode", 0.0f }, { "3.attack", 0.001f }, { "3.decay", 0.15f },
                           { "4.mode", 0.0f }, { "4.attack", 0.001f }, { "4.decay", 0.15f } } },
        { "Percussive", { { "1.mode", 0.0f }, { "1.attack", 0.0005f }, { "1.decay", 0.08f } } },
        { "Organ Sustain", { { "1.mode", 1.0f }, { "1.attack", 0.005f }, { "1.decay", 0.05f } } },
        { "Slow Swell", { { "1.mode", 1.0f }, { "1.attack", 1.5f }, { "1.decay", 2.5f } } },
        { "LFO Slow", { { "1.mode", 2.0f }, { "1.attack", 2.5f }, { "1.decay", 2.5f } } },
        { "LFO Fast", { { "1.mode", 2.0f }, { "1.attack", 0.08f }, { "1.decay", 0.1f } } },
        { "Staggered Quad", { { "1.mode", 2.0f }, { "1.attack", 0.5f }, { "1.decay", 0.7f },
                              { "2.mode", 2.0f }, { "2.attack", 0.8f }, { "2.decay", 1.1f },
                              { "3.mode", 2.0f }, { "3.attack", 1.3f }, { "3.decay", 1.7f },
                              { "4.mode", 2.0f }, { "4.attack", 2.1f }, { "4.decay", 2.9f } } },
    };

    // Numbered like the envelope list, so key "lpgA" makes "lpgA1.mode". "Struck (all)" sets mode
    // and level on all four channels, "Drone Open" on channels 1 and 2, and the rest on channel 1
    // alone.
    List lpg {
        { "Struck (all)", { { "1.mode", 1.0f }, { "1.level", 0.0f }, { "2.mode", 1.0f }, { "2.level", 0.0f },
                            { "3.mode", 1.0f }, { "3.level", 0.0f }, { "4.mode", 1.0f }, { "4.level", 0.0f } } },
        { "VCA Only", { { "1.mode", 0.0f }, { "1.level", 0.0f } } },
        { "Filter Only", { { "1.mode", 2.0f }, { "1.level", 0.0f } } },
        { "Half Open", { { "1.mode", 1.0f }, { "1.level", 5.0f } } },
        { "Drone Open", { { "1.mode", 1.0f }, { "1.level", 10.0f }, { "2.mode", 1.0f }, { "2.level", 10.0f } } },
    };

    // Presets with ".sync" 1 give the division pair ".divA"/".divB". Those with ".sync" 0 give
    // times instead: ".timeA" and ".timeB", or only ".timeA" in "Tape Warble". The fill-in pass in
    // Presets.cpp draws its delay settings along the same split. ".pingpong", ".modrate" and
    // ".moddepth" each appear in one preset only.
    List dly {
        { "Slapback", { { ".sync", 0.0f }, { ".timeA", 0.09f }, { ".timeB", 0.11f }, { ".fb", 0.1f },
                        { ".xfeed", 0.0f }, { ".mix", 0.5f } } },
        { "Dotted Eighth", { { ".sync", 1.0f }, { ".divA", 7.0f }, { ".divB", 5.0f }, { ".fb", 0.45f } } },
        { "Ping-Pong 1/8", { { ".sync", 1.0f }, { ".pingpong", 1.0f }, { ".divA", 8.0f }, { ".divB", 8.0f },
                             { ".fb", 0.5f } } },
        { "Triplet Wash", { { ".sync", 1.0f }, { ".divA", 6.0f }, { ".divB", 9.0f }, { ".fb", 0.7f },
                            { ".xfeed", 0.5f }, { ".damp", 3000.0f } } },
        { "Tape Warble", { { ".sync", 0.0f }, { ".timeA", 0.38f }, { ".fb", 0.5f }, { ".modrate", 0.7f },
                           { ".moddepth", 4.5f }, { ".damp", 3500.0f } } },
        { "Dub Infinite", { { ".sync", 1.0f }, { ".divA", 4.0f }, { ".divB", 5.0f }, { ".fb", 1.02f },
                            { ".xfeed", 0.2f }, { ".damp", 2200.0f } } },
    };

    // Uses the same five suffixes, ".decay", ".size", ".damp", ".diff" and ".pre", that the
    // fill-in pass in Presets.cpp sets on "revA". ".mod" appears only in "Infinite Space". Every
    // preset sets ".decay", ".size" and ".damp".
    List rev {
        { "Small Room", { { ".decay", 0.6f }, { ".size", 0.6f }, { ".pre", 0.005f }, { ".damp", 7000.0f },
                          { ".diff", 0.5f } } },
        { "Concert Hall", { { ".decay", 3.2f }, { ".size", 1.2f }, { ".pre", 0.03f }, { ".damp", 5500.0f },
                            { ".diff", 0.6f } } },
        { "Cathedral", { { ".decay", 8.0f }, { ".size", 1.4f }, { ".pre", 0.06f }, { ".damp", 3400.0f } } },
        { "Infinite Space", { { ".decay", 20.0f }, { ".size", 1.5f }, { ".pre", 0.08f }, { ".damp", 6000.0f },
                              { ".mod", 0.6f } } },
        { "Bright Plate", { { ".decay", 2.0f }, { ".size", 0.8f }, { ".pre", 0.0f }, { ".damp", 14000.0f },
                            { ".diff", 0.7f } } },
        { "Dark Chamber", { { ".decay", 2.8f }, { ".size", 0.9f }, { ".damp", 1500.0f }, { ".diff", 0.45f } } },
    };

    // All six presets set ".skew"; only "Coin Toss" and "Octave Steps" set ".n". "Sparse Highs"
    // and "Sparse Lows" differ only in ".skew", 9 against 1.
    List sou {
        { "Slow Drift", { { ".rate1", 0.15f }, { ".rate2", 0.09f }, { ".skew", 5.0f } } },
        { "Nervous", { { ".rate1", 8.0f }, { ".rate2", 13.0f }, { ".skew", 5.0f } } },
        { "Coin Toss", { { ".n", 1.0f }, { ".skew", 5.0f } } },
        { "Octave Steps", { { ".n", 3.0f }, { ".rate1", 1.0f }, { ".rate2", 2.0f }, { ".skew", 5.0f } } },
        { "Sparse Highs", { { ".skew", 9.0f }, { ".rate1", 0.5f }, { ".rate2", 0.7f } } },
        { "Sparse Lows", { { ".skew", 1.0f }, { ".rate1", 0.5f }, { ".rate2", 0.7f } } },
    };

    // A letter picks one of two channels, so key "seq" and "A.root" give "seqA.root", the id the
    // factory patches write. Only "A+B Polyrhythm" and "Free (no quant)" name channel B; the other
    // three leave it out entirely.
    List seq {
        { "A: 8 Minor", { { "A.root", 0.0f }, { "A.scale", 2.0f }, { "A.steps", 8.0f }, { "A.quant", 1.0f },
                          { "A.run", 1.0f } } },
        { "A: 16 Pent", { { "A.root", 0.0f }, { "A.scale", 11.0f }, { "A.steps", 16.0f }, { "A.quant", 1.0f },
                          { "A.run", 1.0f } } },
        { "A: Glide Line", { { "A.steps", 8.0f }, { "A.rate", 2.0f }, { "A.glide", 0.15f }, { "A.quant", 1.0f },
                             { "A.run", 1.0f } } },
        { "A+B Polyrhythm", { { "A.steps", 8.0f }, { "A.rate", 4.0f }, { "A.run", 1.0f },
                              { "B.steps", 6.0f }, { "B.rate", 4.0f }, { "B.run", 1.0f } } },
        { "Free (no quant)", { { "A.quant", 0.0f }, { "B.quant", 0.0f }, { "A.steps", 8.0f }, { "A.run", 1.0f } } },
    };

    // Every preset sets ".transpose", always to a whole number (0, ±12 or 7). Only the first two
    // set ".glide".
    List kbd {
        { "Direct", { { ".transpose", 0.0f }, { ".glide", 0.0f } } },
        { "Legato Glide", { { ".transpose", 0.0f }, { ".glide", 0.15f } } },
        { "Octave Up", { { ".transpose", 12.0f } } },
        { "Octave Down", { { ".transpose", -12.0f } } },
        { "Fifth Up", { { ".transpose", 7.0f } } },
    };

    // Channel levels and pans take "1."–"6.", while ".master" and ".gain" have no number. "Spread
    // Wide" pans the channels in mirrored pairs (-1/1, -0.6/0.6, -0.3/0.3), and "Mono Sum" sets
    // all six pans to 0.
    List mix {
        { "Unity", { { "1.level", 6.0f }, { "2.level", 6.0f }, { "3.level", 6.0f }, { "4.level", 6.0f },
                     { "5.level", 6.0f }, { "6.level", 6.0f }, { ".master", 7.0f }, { ".gain", 0.0f } } },
        { "Spread Wide", { { "1.pan", -1.0f }, { "2.pan", 1.0f }, { "3.pan", -0.6f }, { "4.pan", 0.6f },
                           { "5.pan", -0.3f }, { "6.pan", 0.3f } } },
        { "Mono Sum", { { "1.pan", 0.0f }, { "2.pan", 0.0f }, { "3.pan", 0.0f }, { "4.pan", 0.0f },
                        { "5.pan", 0.0f }, { "6.pan", 0.0f }, { ".master", 6.0f } } },
        { "Preamp Boost", { { ".gain", 6.0f }, { "1.level", 7.0f }, { ".master", 6.0f } } },
    };

    // Four channels, numbered "1."–"4.". "Static Corners" writes all twelve angle, radius and rate
    // entries: its angles are 2.5 apart, from 1.25 to 8.75, and every rate is 0. ".dir" appears
    // only in "Counter Spin", on channels 2 and 4.
    List rtr {
        { "Static Corners", { { "1.angle", 1.25f }, { "2.angle", 3.75f }, { "3.angle", 6.25f }, { "4.angle", 8.75f },
                              { "1.radius", 10.0f }, { "2.radius", 10.0f }, { "3.radius", 10.0f },
                              { "4.radius", 10.0f }, { "1.rate", 0.0f }, { "2.rate", 0.0f }, { "3.rate", 0.0f },
                              { "4.rate", 0.0f } } },
        { "Slow Orbit", { { "1.rate", 0.1f }, { "2.rate", 0.1f }, { "3.rate", 0.1f }, { "4.rate", 0.1f } } },
        { "Counter Spin", { { "1.rate", 0.3f }, { "2.rate", 0.3f }, { "2.dir", 1.0f }, { "3.rate", 0.5f },
                            { "4.rate", 0.5f }, { "4.dir", 1.0f } } },
        { "Centred Mono", { { "1.radius", 0.0f }, { "2.radius", 0.0f }, { "3.radius", 0.0f }, { "4.radius", 0.0f },
                            { "1.rate", 0.0f }, { "2.rate", 0.0f }, { "3.rate", 0.0f }, { "4.rate", 0.0f } } },
        { "Fast Rotor", { { "1.rate", 4.0f }, { "2.rate", 4.0f }, { "3.rate", 4.0f }, { "4.rate", 4.0f },
                          { "1.radius", 8.0f }, { "2.radius", 8.0f }, { "3.radius", 8.0f }, { "4.radius", 8.0f } } },
    };

    // Suffixes carry no number. ".transpose" shows up only in "Sub Grit", at -12, as in "Sub Bass"
    // of the oscillator list.
    List tws {
        { "Clean PD", { { ".twist", 4.0f }, { ".crush", 0.0f }, { ".moddest", 0.0f } } },
        { "Pinched", { { ".twist", 9.0f }, { ".crush", 0.0f }, { ".moddest", 0.0f } } },
        { "8-Bit", { { ".twist", 2.0f }, { ".crush", 7.7f } } },
        { "Broken Console", { { ".twist", 6.0f }, { ".crush", 9.0f }, { ".moddest", 3.0f }, { ".modfreq", 3.0f },
                              { ".modindex", 2.0f } } },
        { "Twist LFO", { { ".twist", 4.0f }, { ".moddest", 2.0f }, { ".modfreq", 0.5f }, { ".modindex", 4.0f } } },
        { "Crush FM", { { ".moddest", 3.0f }, { ".modindex", 7.0f }, { ".modfreq", 120.0f }, { ".crush", 4.0f } } },
        { "Sub Grit", { { ".transpose", -12.0f }, { ".twist", 5.0f }, { ".crush", 5.0f } } },
    };

    // Each of the six presets sets exactly ".shift" and ".mix", and nothing else.
    List shf {
        { "Subtle Detune", { { ".shift", 1.5f }, { ".mix", 5.0f } } },
        { "Barberpole", { { ".shift", 0.3f }, { ".mix", 10.0f } } },
        { "Bell Metal", { { ".shift", 170.0f }, { ".mix", 10.0f } } },
        { "Inharmonic", { { ".shift", 333.0f }, { ".mix", 10.0f } } },
        { "Extreme", { { ".shift", 2500.0f }, { ".mix", 10.0f } } },
        { "Thin Chorus", { { ".shift", 0.8f }, { ".mix", 3.5f } } },
    };

    // Numbered "1."–"3.". "Three-Band" is the only preset that goes past channel 1, with morphs 0,
    // 5 and 10 at 300, 1200 and 4000.
    List flt {
        { "Lowpass Warm", { { "1.morph", 0.0f }, { "1.freq", 900.0f }, { "1.q", 2.0f } } },
        { "Bandpass Vocal", { { "1.morph", 5.0f }, { "1.freq", 1000.0f }, { "1.q", 6.0f } } },
        { "Highpass Air", { { "1.morph", 10.0f }, { "1.freq", 4000.0f }, { "1.q", 2.0f } } },
        { "Resonant Sweep", { { "1.morph", 0.0f }, { "1.freq", 600.0f }, { "1.q", 9.0f } } },
        { "Three-Band", { { "1.morph", 0.0f }, { "1.freq", 300.0f }, { "2.morph", 5.0f }, { "2.freq", 1200.0f },
                          { "3.morph", 10.0f }, { "3.freq", 4000.0f } } },
    };

    // Suffixes carry no number, and every preset sets ".run" to 1. ".set" comes only together with
    // ".divA"/".divB", in "Prime Dividers" and "Fibonacci".
    List pen {
        { "Straight 1/8", { { ".rate", 4.0f }, { ".swing", 0.0f }, { ".density", 10.0f }, { ".rule", 0.0f },
                            { ".limit", 1.0f }, { ".run", 1.0f } } },
        { "Swung", { { ".rate", 4.0f }, { ".swing", 6.0f }, { ".run", 1.0f } } },
        { "Prime Dividers", { { ".set", 3.0f }, { ".divA", 3.0f }, { ".divB", 6.0f }, { ".run", 1.0f } } },
        { "Fibonacci", { { ".set", 5.0f }, { ".divA", 3.0f }, { ".divB", 7.0f }, { ".run", 1.0f } } },
        { "Thinned Tock", { { ".density", 3.5f }, { ".run", 1.0f } } },
        { "Ratchet Chaos", { { ".rule", 3.0f }, { ".limit", 6.0f }, { ".rate", 3.0f }, { ".run", 1.0f } } },
    };

    // Channels "1."–"4." each take ".type" plus up to two values, ".k1" and ".k2". "Utility Set"
    // gives the four channels the types 0 to 3, one each. The other presets repeat one type across
    // channels, and "Envelope Pair" touches only channels 1 and 2.
    List mm {
        { "Utility Set", { { "1.type", 0.0f }, { "2.type", 1.0f }, { "3.type", 2.0f }, { "4.type", 3.0f } } },
        { "Four Attenuators", { { "1.type", 0.0f }, { "1.k2", 5.0f }, { "2.type", 0.0f }, { "2.k2", 5.0f },
                                { "3.type", 0.0f }, { "3.k2", 5.0f }, { "4.type", 0.0f }, { "4.k2", 5.0f } } },
        { "Dual Slew + VCA", { { "1.type", 1.0f }, { "1.k1", 3.0f }, { "1.k2", 3.0f }, { "2.type", 1.0f },
                               { "2.k1", 6.0f }, { "2.k2", 6.0f }, { "3.type", 3.0f }, { "3.k1", 6.0f },
                               { "4.type", 3.0f }, { "4.k1", 6.0f } } },
        { "LFO Bank", { { "1.type", 4.0f }, { "1.k1", 2.0f }, { "2.type", 4.0f }, { "2.k1", 4.0f },
                        { "3.type", 4.0f }, { "3.k1", 6.0f }, { "4.type", 4.0f }, { "4.k1", 8.0f } } },
        { "Envelope Pair", { { "1.type", 2.0f }, { "1.k1", 0.2f }, { "1.k2", 3.0f }, { "2.type", 2.0f },
                             { "2.k1", 1.0f }, { "2.k2", 6.0f } } },
    };

    // The same knobs as channel A of the sequencer list, but without the letter, since key "rotA"
    // already carries it: "rotA" and ".scale" give "rotA.scale". Every preset sets ".run" to 1.
    List rot {
        { "Minor Circle", { { ".root", 0.0f }, { ".scale", 2.0f }, { ".steps", 8.0f }, { ".quant", 1.0f },
                            { ".run", 1.0f } } },
        { "Pentatonic", { { ".root", 0.0f }, { ".scale", 10.0f }, { ".steps", 10.0f }, { ".quant", 1.0f },
                          { ".run", 1.0f } } },
        { "Whole Tone", { { ".scale", 13.0f }, { ".steps", 6.0f }, { ".quant", 1.0f }, { ".run", 1.0f } } },
        { "Glide Wheel", { { ".steps", 8.0f }, { ".rate", 1.5f }, { ".glide", 0.12f }, { ".run", 1.0f } } },
        { "Fast Twelve", { { ".scale", 0.0f }, { ".steps", 12.0f }, { ".rate", 12.0f }, { ".run", 1.0f } } },
    };

    // Sixteen band suffixes ".b1"–".b16" sit beside ".q", ".response" and ".tilt". "Flat" and
    // "Comb" write all sixteen bands: "Comb" puts 10 on the odd bands and 0 on the even ones.
    // "Vocal Formant" names only bands 1 to 8.
    List spc {
        { "Flat", { { ".b1", 6.0f }, { ".b2", 6.0f }, { ".b3", 6.0f }, { ".b4", 6.0f }, { ".b5", 6.0f },
                    { ".b6", 6.0f }, { ".b7", 6.0f }, { ".b8", 6.0f }, { ".b9", 6.0f }, { ".b10", 6.0f },
                    { ".b11", 6.0f }, { ".b12", 6.0f }, { ".b13", 6.0f }, { ".b14", 6.0f }, { ".b15", 6.0f },
                    { ".b16", 6.0f }, { ".q", 5.0f }, { ".response", 0.0f }, { ".tilt", 5.0f } } },
        { "Vocal Formant", { { ".b1", 2.0f }, { ".b2", 9.0f }, { ".b3", 3.0f }, { ".b4", 8.0f }, { ".b5", 4.0f },
                             { ".b6", 2.0f }, { ".b7", 1.0f }, { ".b8", 1.0f }, { ".q", 7.5f } } },
        { "Bright Tilt", { { ".tilt", 9.0f }, { ".response", 0.0f } } },
        { "Dark Tilt", { { ".tilt", 1.0f }, { ".response", 0.0f } } },
        { "Vocoder Follow", { { ".response", 10.0f }, { ".q", 7.0f } } },
        { "Comb", { { ".b1", 10.0f }, { ".b2", 0.0f }, { ".b3", 10.0f }, { ".b4", 0.0f }, { ".b5", 10.0f },
                    { ".b6", 0.0f }, { ".b7", 10.0f }, { ".b8", 0.0f }, { ".b9", 10.0f }, { ".b10", 0.0f },
                    { ".b11", 10.0f }, { ".b12", 0.0f }, { ".b13", 10.0f }, { ".b14", 0.0f }, { ".b15", 10.0f },
                    { ".b16", 0.0f }, { ".q", 9.0f } } },
    };

    // Stays empty and is the fallback for an unknown kind, so that fallback is a reference into
    // the same long-lived object as every real list.
    List none;
};
// clang-format on

const FactoryModulePresets& lists()
{
    // A function-local static: it is built on the first call, initialised only once even when
    // threads call at the same time, and destroyed only at exit. Every reference this file returns
    // points into it.
    static const FactoryModulePresets all;
    return all;
}

} // namespace

// Compares kind against each code as a whole, case-sensitive string, in at most seventeen
// comparisons. "osc" finds the oscillator list, while "osc1", "OSC" or "" fall through to the
// empty list.
const std::vector<ModulePreset>& modulePresetsFor (const juce::String& kind)
{
    const auto& all = lists();
    // Rebuilt on each call, but it holds only pointers into the static lists, so no preset is
    // copied. The codes are all different, so their order never changes which list a kind gets.
    const std::pair<const char*, const List*> byCode[] = {
        { "tws", &all.tws }, { "shf", &all.shf }, { "osc", &all.osc }, { "env", &all.env }, { "lpg", &all.lpg },
        { "flt", &all.flt }, { "dly", &all.dly }, { "rev", &all.rev }, { "sou", &all.sou }, { "pen", &all.pen },
        { "mm", &all.mm },   { "rot", &all.rot }, { "seq", &all.seq }, { "spc", &all.spc }, { "rtr", &all.rtr },
        { "mix", &all.mix }, { "kbd", &all.kbd },
    };

    for (const auto& entry : byCode)
        if (kind == entry.first)
            return *entry.second;
    return all.none;
}

} // namespace qorv
