/*
 * Builds the factory patch table once and describes the fixed module layouts those patches run on.
 * build() starts with hand-written Melodic and FX patches. It turns compact rows of the generated
 * categories into full parameter lists through mk, sequencePatch, addStages and append, and then
 * one fill-in pass adds seeded reverb and delay settings. Every seed comes from a row value or a
 * table position, so each build gives the same table. layoutCaseList and layoutCables give, per
 * layout index, the module keys and the cables between ports, and defaultPatchCables derives the
 * Keys layout's cables without the keyboard.
 */
#include "Presets.h"

#include "frame/Ports.h"

#include <algorithm>

namespace presets
{
namespace
{

using Entry = std::pair<const char*, float>;

// Note count of each scale, in the order of the sequencers' scale choices.
constexpr int kScaleLen[16] = { 12, 7, 7, 7, 7, 7, 7, 7, 7, 7, 5, 5, 6, 6, 5, 7 };

// Compact rows of the generated categories. The builders below turn each row
// into a full parameter list; the order they append in is part of the table.

struct SequenceRow
{
    const char* name;
    std::uint8_t kind; // 0 step sequencer, 1 rotary sequencer
    // Written, as a float, to the chosen sequencer's ".root".
    int root;
    // Used twice: as the ".scale" value, and, masked to 0–15, as the kScaleLen index that decides
    // how widely addStages spreads the stages.
    int scale;
    float rate;
    // Capped by sequencePatch at 12 for a rotary row and 16 for a step row.
    int steps;
    // Starts addStages' walk, so two rows with different seeds get different stage values even
    // when every other field matches.
    int seed;
    // Appended right after sequencerBase and before every generated entry.
    std::vector<Entry> own;
};

struct SonglineRow
{
    const char* name;
    std::uint8_t kind;
    int root;
    int scale;
    float rate;
    int steps;
    int seed;
    // The last three fields go, in this order, to the sequencer's ".glide", to "osc1.timbre" and
    // to "envA1.decay", after the root, scale, rate and steps entries.
    float glide;
    float timbre;
    float decay;
};

struct RhythmRow
{
    const char* name;
    // The fields from rate to limit become "penA.rate" through "penA.limit" in declaration order;
    // divisionSet is written as "penA.set".
    float rate;
    float swing;
    float density;
    int rule;
    int divisionSet;
    float divA;
    float divB;
    float limit;
    // root, scale and seed shape the step sequencer, which a rhythm patch always gives 16 steps
    // and 16 stages.
    int root;
    int scale;
    int seed;
    // Appended after rhythmBase and before all the penA and seqA entries.
    std::vector<Entry> own;
};

struct AtmosphereRow
{
    const char* name;
    // osc1Hz and osc2Hz are written as "osc1.coarse" and "osc2.coarse" after the row's own
    // entries.
    float osc1Hz;
    float osc2Hz;
    std::vector<Entry> own;
};

struct SpectralRow
{
    const char* name;
    // Written as "spcA.response", "spcA.q" and "spcA.tilt" after spectralBase and the row's own
    // entries.
    float response;
    float q;
    float tilt;
    std::vector<Entry> own;
};

Def mk (const char* category, const char* name, PatchLayout layout, const std::vector<Entry>& base,
        const std::vector<Entry>& own)
{
    // The initializer follows Def's member order: name, category, layout, then an empty parameter
    // list.
    Def def { juce::String (name), juce::String (category), layout, {} };
    // The extra 32 slots leave room for the entries the builders append later. A rotary sequence
    // patch, for example, adds 3 run entries, 4 sequencer entries and 12 stages, 19 in all.
    def.params.reserve (base.size() + own.size() + 32);
    for (const auto& e : base)
        def.params.emplace_back (juce::String (e.first), e.second);
    for (const auto& e : own)
        def.params.emplace_back (juce::String (e.first), e.second);
    return def;
}

void append (Def& def, const juce::String& id, float value)
{
    // Adds without looking for an existing id, so a patch can hold one id twice. In a rotary
    // patch, for example, sequencerBase's "seqA.run" 1 comes first and the rotary builder's
    // "seqA.run" 0 comes later.
    def.params.emplace_back (id, value);
}

// Stage values from a seeded linear congruential walk: each lands on the
// centre of one of the lowest 2·len of 3·len equal parts of the stage range,
// so a quantised stage always falls inside the lower two octaves of the scale.
void addStages (Def& def, unsigned int seed, int scale, const char* prefix, int count)
{
    // Masking with 15 keeps any scale inside the sixteen-entry table; scale 2, for example, gives
    // len 7.
    const auto len = (std::uint32_t) kScaleLen[scale & 15];
    std::uint32_t x = (std::uint32_t) seed * 2654435761u + 12345u;
    // A do-while, so at least one stage is written even when count is 0; the callers here pass 12
    // or 16.
    int i = 1;
    do
    {
        x = x * 1664525u + 1013904223u;
        // Takes the upper bits of x and reduces them modulo 2·len. For len 7, r runs from 0 to 13,
        // and the stage becomes (r + 0.5)·10/21, from 0.24 at r 0 to 6.43 at r 13, all below 20/3.
        const auto r = (x >> 16) % (2u * len);
        // Stage ids count from 1, so prefix "seqA.s" yields "seqA.s1", "seqA.s2" and so on.
        append (def, juce::String (prefix) + juce::String (i), (((float) r + 0.5f) * 10.0f) / (3.0f * (float) len));
    } while (++i <= count);
}

// Shared by the Sequences and Songlines rows; a Songline passes its extras.
Def sequencePatch (const char* category, const char* name, std::uint8_t kind, int root, int scale, float rate,
                   int steps, int seed, const std::vector<Entry>& base, const std::vector<Entry>& own,
                   const SonglineRow* songline)
{
    // Only kind 1 builds a rotary patch; every other kind builds a step sequencer patch.
    const bool rotary = kind == 1;
    const juce::String prefix (rotary ? "rotA" : "seqA");
    const int maxStages = rotary ? 12 : 16;

    // kind·3+1 gives layout 1 for a step row and 4 for a rotary row, the indexes whose cable sets
    // are marked Sequencer and Rotor.
    auto def = mk (category, name, (PatchLayout) (kind * 3 + 1), base, own);

    // sequencerBase has already started the step sequencer, so a rotary patch appends entries that
    // stop it and start the rotor with quantising on.
    if (rotary)
    {
        append (def, "seqA.run", 0.0f);
        append (def, "rotA.run", 1.0f);
        append (def, "rotA.quant", 1.0f);
    }

    append (def, prefix + ".root", (float) root);
    append (def, prefix + ".scale", (float) scale);
    append (def, prefix + ".rate", rate);
    // Only the step count is capped; a rotary row asking for 16 would store 12, while "Landing
    // Steps" keeps its 9.
    append (def, prefix + ".steps", (float) std::min (steps, maxStages));

    // Songline extras follow the four sequencer entries and come before the stages.
    if (songline != nullptr)
    {
        append (def, prefix + ".glide", songline->glide);
        append (def, "osc1.timbre", songline->timbre);
        append (def, "envA1.decay", songline->decay);
    }

    // Writes every stage up to maxStages, not just the active steps, so a 9-step rotary songline
    // still gets "rotA.s1" to "rotA.s12". The temporary string lasts until the end of this
    // statement, which covers the whole call.
    addStages (def, (unsigned int) seed, scale, (prefix + ".s").toRawUTF8(), maxStages);
    return def;
}

void setIfAbsent (Def& def, const char* id, float value)
{
    // Stops at the first entry with the same id, so an entry set earlier, even one a row chose on
    // purpose, keeps its value over the fill-in.
    for (const auto& p : def.params)
        if (p.first == id)
            return;
    append (def, id, value);
}

// The fill-in pass: seeded reverb and delay settings wherever a patch leaves
// them unset, and a share of patches with their reverb returns muted. Every
// draw is made whether or not its entry is written, so the values a patch
// gets do not depend on what the patch already sets.
void voiceFactoryPatches (std::vector<Def>& table)
{
    // Seeds come from table positions, so inserting a patch changes the drawn values of every
    // patch after it.
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto& def = table[i];
        std::uint32_t s = (std::uint32_t) i * 2654435769u + 2175735113u;
        auto draw = [&s]
        {
            s = s * 1664525u + 1013904223u;
            // Bits 8 to 23 of s, divided by 65535, so u lies between 0 and 1 and reaches 1 only
            // when all sixteen bits are set.
            return (float) ((s >> 8) & 0xFFFFu) / 65535.0f;
        };

        const bool atmospheric = def.category == "Atmospheric";
        bool reverb = true;

        // FX and Atmospheric patches skip this draw and never lose their reverb returns. About 22%
        // of the others get both return levels set to 0. reverb becomes false even when the patch
        // already sets those levels itself, so such a patch keeps its levels but gets no drawn
        // reverb values.
        if (def.category != "FX" && ! atmospheric && draw() < 0.22f)
        {
            setIfAbsent (def, "out.lev3", 0.0f);
            setIfAbsent (def, "out.lev4", 0.0f);
            reverb = false;
        }

        if (reverb)
        {
            float u = draw();
            // Atmospheric decay lands between 6 and 20, and every other patch's between 0.8 and
            // 5.3. The next draws give size 0.6–1.5, damping 1800–11800, diffusion 0.35–0.7 and
            // pre-delay 0–0.08.
            setIfAbsent (def, "revA.decay", atmospheric ? u * 14.0f + 6.0f : u * 4.5f + 0.8f);
            u = draw();
            setIfAbsent (def, "revA.size", u * 0.9f + 0.6f);
            u = draw();
            setIfAbsent (def, "revA.damp", u * 10000.0f + 1800.0f);
            u = draw();
            setIfAbsent (def, "revA.diff", u * 0.35f + 0.35f);
            u = draw();
            setIfAbsent (def, "revA.pre", u * 0.08f);
        }

        const auto layout = (unsigned int) def.layout;
        // 0x52 sets bits 1, 4 and 6, the indexes whose cable sets are marked Sequencer, Rotor and
        // Rhythm. Keys, Drone, Effects and SpectralVoice patches end here, Effects included, even
        // though its layout has a delay.
        if (((0x52u >> layout) & 1u) == 0u) // only the sequenced layouts get delay settings
            continue;

        // About a quarter of the patches get the delay return set to 0 and no delay values. When a
        // patch already sets "out.lev2", as sequencerBase and rhythmBase do, the level stays as it
        // is and only the delay draws are skipped.
        if (draw() < 0.25f)
        {
            setIfAbsent (def, "out.lev2", 0.0f);
            continue;
        }

        if (draw() < 0.5f)
        {
            setIfAbsent (def, "dlyA.sync", 1.0f);
            float u = draw();
            // (int)(u·7) gives 0–6, and 7 only when u is 1, so divA lies in 4–10 (11 at u = 1) and
            // divB in 2–8 (9 at u = 1).
            setIfAbsent (def, "dlyA.divA", (float) (int) (u * 7.0f) + 4.0f);
            u = draw();
            setIfAbsent (def, "dlyA.divB", (float) (int) (u * 7.0f) + 2.0f);
            u = draw();
            // About 40% of synced patches get ping-pong on; feedback lands in 0.25–0.65 and
            // damping in 2500–11500.
            setIfAbsent (def, "dlyA.pingpong", u < 0.4f ? 1.0f : 0.0f);
            u = draw();
            setIfAbsent (def, "dlyA.fb", u * 0.4f + 0.25f);
            u = draw();
            setIfAbsent (def, "dlyA.damp", u * 9000.0f + 2500.0f);
        }
        else
        {
            float u = draw();
            // Free-running times: timeA 0.09–0.64 and timeB 0.12–0.82. Feedback and damping share
            // the synced branch's ranges, and cross-feed lies in 0–0.7.
            setIfAbsent (def, "dlyA.timeA", u * 0.55f + 0.09f);
            u = draw();
            setIfAbsent (def, "dlyA.timeB", u * 0.7f + 0.12f);
            u = draw();
            setIfAbsent (def, "dlyA.fb", u * 0.4f + 0.25f);
            u = draw();
            setIfAbsent (def, "dlyA.xfeed", u * 0.7f);
            u = draw();
            setIfAbsent (def, "dlyA.damp", u * 9000.0f + 2500.0f);
        }
    }
}

std::vector<Def> build()
{
    // Melodic patches use this, so before the fill-in pass they hold only their own entries.
    const std::vector<Entry> noBase;
    // The rows, laid out by hand, which the formatter would re-pack.
    // clang-format off
    const std::vector<Entry> sequencerBase {
        { "seqA.run", 1.0f }, { "seqA.quant", 1.0f }, { "envA1.mode", 0.0f },
        { "envA1.attack", 0.001f }, { "envA1.decay", 0.18f }, { "out.lev2", 4.5f },
    };
    // Starts "penA.run" and sets "seqA.run" to 0. The envA2 entries and the osc2 entries shape the
    // second voice that the Rhythm layout wires through "envA" env2 and "lpgA" in2.
    const std::vector<Entry> rhythmBase {
        { "penA.run", 1.0f }, { "seqA.run", 0.0f }, { "seqA.quant", 1.0f },
        { "envA1.mode", 0.0f }, { "envA1.attack", 0.001f }, { "envA1.decay", 0.15f },
        { "envA2.mode", 0.0f }, { "envA2.attack", 0.0008f }, { "envA2.decay", 0.08f },
        { "osc2.transpose", 12.0f }, { "osc2.timbre", 6.0f }, { "out.lev2", 5.5f },
    };
    // Sets both envelope channels to mode 2 and the two reverb return levels to 6. The "souA"
    // rates matter because the Drone layout feeds its fluct outputs into both oscillators' timbre.
    const std::vector<Entry> droneBase {
        { "envA1.mode", 2.0f }, { "envA2.mode", 2.0f }, { "envA1.attack", 2.5f },
        { "envA1.decay", 3.5f }, { "envA2.attack", 4.0f }, { "envA2.decay", 5.0f },
        { "out.lev3", 6.0f }, { "out.lev4", 6.0f }, { "osc1.timbre", 3.0f },
        { "osc2.timbre", 2.5f }, { "souA.rate1", 0.3f }, { "souA.rate2", 0.2f },
    };
    // Sets all four output levels, so FX patches never rely on the fill-in for returns. A row's
    // own "dlyA.fb" is appended after this 0.75, so the id then appears twice, with the base entry
    // first.
    const std::vector<Entry> effectsBase {
        { "envA2.mode", 2.0f }, { "envA2.attack", 0.8f }, { "envA2.decay", 1.2f },
        { "dlyA.fb", 0.75f }, { "out.lev1", 7.0f }, { "out.lev2", 6.0f },
        { "out.lev3", 5.0f }, { "out.lev4", 5.0f },
    };
    // Sets "revA.decay" itself, so the fill-in never draws a decay for a spectral patch. The rest
    // of the reverb settings are still drawn.
    const std::vector<Entry> spectralBase {
        { "envA1.mode", 1.0f }, { "envA1.attack", 0.02f }, { "envA1.decay", 0.6f },
        { "lpgA1.mode", 0.0f }, { "lpgA2.mode", 0.0f }, { "out.lev1", 6.0f },
        { "out.lev2", 6.0f }, { "out.pan1", -0.6f }, { "out.pan2", 0.6f },
        { "revA.decay", 3.0f }, { "spcA.level", 7.0f },
    };

    // Fields in order: name, kind, root, scale, rate, steps, seed, own. Four rows have kind 1 and
    // become rotary patches: "Gyro Wheel", "Hydroponics Bay", "Slow Scanner" and "Pulse Manifold".
    const SequenceRow sequenceRows[] = {
        { "Star Chart", 0, 0, 2, 3.5f, 8, 11,
          { { "osc1.timbre", 5.5f } } },
        { "Trajectory Plotter", 0, 9, 11, 6.0f, 16, 21,
          { { "envA1.decay", 0.14f } } },
        { "Autopilot", 0, 2, 5, 8.0f, 16, 33,
          { { "osc1.timbre", 4.0f }, { "dlyA.fb", 0.55f } } },
        { "Gyro Wheel", 1, 4, 15, 5.0f, 12, 44,
          { { "rotA.glide", 0.05f } } },
        { "Salvage Rig", 0, 7, 12, 4.5f, 12, 55,
          { { "osc1.timbre", 6.5f }, { "osc1.order", 1.0f } } },
        { "Hydroponics Bay", 1, 3, 14, 3.0f, 8, 66,
          { { "revA.decay", 4.0f }, { "dlyA.timeA", 0.6f } } },
        { "Antigrav Lift", 0, 0, 13, 5.5f, 16, 77,
          { { "osc1.moddest", 3.0f }, { "osc1.modindex", 3.0f }, { "osc1.modfreq", 5.0f } } },
        { "Fusion Engine", 0, 0, 10, 7.0f, 8, 88,
          { { "osc1.timbre", 3.0f } } },
        { "Decaying Orbit", 0, 5, 2, 2.2f, 16, 99,
          { { "seqA.glide", 0.12f }, { "envA1.decay", 0.5f } } },
        { "Coolant Leak", 0, 4, 11, 9.0f, 16, 111,
          { { "osc1.timbre", 8.0f }, { "osc1.order", 1.0f }, { "osc1.sym", 3.5f },
            { "dlyA.fb", 0.6f } } },
        { "Nav Circuit", 0, 9, 5, 2.6f, 12, 123,
          { { "envA1.mode", 0.0f }, { "envA1.attack", 0.004f }, { "envA1.decay", 0.85f },
            { "osc1.timbre", 2.6f }, { "osc1.sym", 7.5f }, { "revA.decay", 3.2f } } },
        { "Slow Scanner", 1, 0, 1, 1.6f, 8, 135,
          { { "rotA.glide", 0.03f }, { "revA.decay", 3.5f } } },
        { "Sensor Grid", 0, 2, 10, 5.0f, 16, 147,
          { { "osc1.timbre", 4.5f }, { "envA1.decay", 0.1f }, { "dlyA.timeA", 0.25f },
            { "dlyA.fb", 0.5f } } },
        { "Spillway Cascade", 0, 7, 4, 7.5f, 16, 159,
          { { "dlyA.xfeed", 0.7f } } },
        { "Drift Compensator", 0, 0, 2, 4.0f, 16, 171,
          { { "seqA.glide", 0.08f } } },
        { "Pulse Manifold", 1, 0, 0, 12.0f, 8, 183,
          { { "osc1.timbre", 7.0f }, { "envA1.decay", 0.07f }, { "dlyA.fb", 0.65f },
            { "dlyA.xfeed", 0.5f } } },
    };

    // The last three numbers are glide, osc1 timbre and envA1 decay. Rotary rows such as "Landing
    // Steps" (9) and "Quiet Apogee" (11) stay under the 12-step cap.
    const SonglineRow songlineRows[] = {
        { "Frost Vent", 0, 0, 10, 2.8f, 8, 201, 0.04f, 1.8f, 0.5f },
        { "Flow Regulator", 0, 7, 1, 3.4f, 16, 203, 0.06f, 2.4f, 0.6f },
        { "Marker Lights", 1, 4, 14, 2.2f, 8, 205, 0.05f, 2.0f, 0.8f },
        { "Derelict Beacon", 0, 9, 10, 4.2f, 12, 207, 0.0f, 3.5f, 0.25f },
        { "Canyon Sounder", 1, 2, 5, 1.4f, 12, 209, 0.1f, 1.5f, 1.2f },
        { "Watch Bell", 0, 4, 3, 2.0f, 8, 211, 0.02f, 3.0f, 1.0f },
        { "Oxygen Reed", 0, 11, 6, 3.0f, 16, 213, 0.07f, 1.2f, 0.45f },
        { "Copper Winding", 1, 0, 1, 1.8f, 10, 215, 0.03f, 2.6f, 0.7f },
        { "Observation Dome", 0, 5, 7, 3.8f, 16, 217, 0.04f, 2.0f, 0.4f },
        { "Shuttle Run", 0, 9, 4, 2.6f, 12, 219, 0.08f, 2.8f, 0.55f },
        { "Viewport Garden", 1, 3, 11, 3.2f, 12, 221, 0.0f, 4.0f, 0.3f },
        { "Woven Filament", 0, 7, 8, 4.6f, 16, 223, 0.05f, 2.2f, 0.35f },
        { "Landing Steps", 1, 10, 2, 2.4f, 9, 225, 0.06f, 1.9f, 0.6f },
        { "Atmosphere Probe", 0, 2, 13, 3.6f, 16, 227, 0.09f, 1.4f, 0.5f },
        { "Quiet Apogee", 1, 5, 15, 1.6f, 11, 229, 0.12f, 2.1f, 0.9f },
        { "Homing Signal", 0, 0, 1, 2.1f, 8, 231, 0.03f, 2.5f, 0.8f },
    };

    // Each row: name, pen rate, swing, density, rule, division set, divA, divB, limit, sequencer
    // root, scale, seed, own entries.
    const RhythmRow rhythmRows[] = {
        { "Prime Actuator", 4.5f, 0.0f, 10.0f, 0, 3, 2.0f, 4.0f, 4.0f, 0, 2, 301,
          {} },
        { "Spiral Governor", 3.6f, 2.0f, 10.0f, 2, 5, 2.5f, 5.0f, 5.0f, 9, 11, 303,
          {} },
        { "Ratchet Assembly", 2.8f, 0.0f, 9.0f, 3, 0, 2.0f, 3.5f, 6.0f, 4, 14, 305,
          { { "revA.decay", 4.0f } } },
        { "Odd Gearbox", 5.2f, 0.0f, 10.0f, 0, 1, 3.0f, 5.5f, 3.0f, 7, 12, 307,
          {} },
        { "Failing Gyro", 3.2f, 1.5f, 8.5f, 4, 0, 2.2f, 4.2f, 5.0f, 2, 5, 309,
          { { "seqA.glide", 0.05f } } },
        { "Triplet Turbine", 6.0f, 0.0f, 10.0f, 0, 4, 2.8f, 4.6f, 4.0f, 0, 10, 311,
          {} },
        { "Particle Density", 7.5f, 0.0f, 4.5f, 3, 0, 1.5f, 3.0f, 6.0f, 5, 2, 313,
          { { "dlyA.fb", 0.55f } } },
        { "Pendulum Rig", 3.0f, 6.5f, 10.0f, 0, 0, 2.0f, 4.0f, 4.0f, 7, 8, 315,
          {} },
        { "Clockwork Servos", 8.0f, 0.0f, 10.0f, 1, 6, 2.4f, 4.8f, 5.0f, 2, 10, 317,
          { { "envA1.decay", 0.045f }, { "osc1.timbre", 8.5f }, { "osc1.order", 1.0f },
            { "revA.decay", 0.4f }, { "dlyA.fb", 0.0f } } },
        { "Power Coupling", 5.5f, 0.0f, 10.0f, 0, 6, 2.0f, 5.0f, 4.0f, 0, 2, 319,
          {} },
        { "Cracked Flywheel", 4.2f, 3.5f, 7.0f, 3, 1, 3.2f, 5.8f, 6.0f, 6, 15, 321,
          {} },
        { "Swing Arm", 3.4f, 8.0f, 10.0f, 2, 0, 2.0f, 3.6f, 3.0f, 9, 1, 323,
          {} },
        { "Polyrhythm Lattice", 2.6f, 0.0f, 10.0f, 0, 3, 3.5f, 6.5f, 5.0f, 5, 5, 325,
          { { "revA.decay", 5.0f } } },
        { "Burst Thruster", 6.5f, 0.0f, 9.0f, 3, 6, 2.6f, 4.4f, 8.0f, 4, 11, 327,
          {} },
        { "Metric Slip", 2.2f, 4.5f, 8.0f, 4, 5, 2.8f, 5.2f, 5.0f, 0, 13, 329,
          { { "seqA.glide", 0.08f } } },
        { "Twin Chronometers", 4.8f, 1.0f, 10.0f, 2, 2, 2.2f, 6.0f, 4.0f, 7, 2, 331,
          { { "dlyA.xfeed", 0.6f } } },
    };

    // Each second frequency is about one and a half times the first, for example 65.41 and 98.0,
    // or 32.7 and 49.0.
    const AtmosphereRow atmosphereRows[] = {
        { "Nebula Bank", 65.41f, 98.0f,
          { { "revA.decay", 10.0f } } },
        { "Deep Field Array", 49.0f, 73.42f,
          { { "revA.decay", 14.0f }, { "revA.damp", 2800.0f }, { "osc1.moddest", 3.0f },
            { "osc1.modindex", 2.0f }, { "osc1.modfreq", 0.15f } } },
        { "Aurora Shield", 130.81f, 196.0f,
          { { "osc2.timbre", 3.1f }, { "revA.size", 1.4f }, { "fltA1.freq", 2400.0f },
            { "fltA1.morph", 3.0f } } },
        { "Tidal Generator", 55.0f, 82.41f,
          { { "envA1.attack", 6.0f }, { "envA1.decay", 7.0f }, { "envA2.attack", 8.0f },
            { "envA2.decay", 9.0f }, { "revA.decay", 12.0f } } },
        { "Cargo Hold", 41.2f, 61.74f,
          { { "osc1.timbre", 4.0f }, { "revA.decay", 16.0f }, { "revA.damp", 2000.0f },
            { "souA.rate1", 0.1f } } },
        { "Slow Ignition", 87.31f, 130.81f,
          { { "envA1.attack", 2.0f }, { "envA2.attack", 3.5f }, { "osc1.timbre", 1.5f },
            { "osc2.timbre", 1.0f }, { "revA.size", 1.3f } } },
        { "Ion Haze", 220.0f, 329.63f,
          { { "osc1.timbre", 1.0f }, { "osc2.timbre", 1.4f }, { "revA.decay", 7.0f },
            { "revA.damp", 9000.0f }, { "out.lev3", 5.0f }, { "out.lev4", 5.0f } } },
        { "Iron Shroud", 58.27f, 87.31f,
          { { "osc1.order", 1.0f }, { "osc1.timbre", 5.0f }, { "osc2.timbre", 4.0f },
            { "revA.decay", 11.0f }, { "revA.damp", 2500.0f } } },
        { "Cryo Bay", 146.83f, 220.0f,
          { { "envA1.attack", 4.0f }, { "envA2.attack", 6.0f }, { "revA.decay", 15.0f },
            { "revA.size", 1.5f }, { "revA.damp", 4000.0f } } },
        { "Comms Chorus", 110.0f, 164.81f,
          { { "osc1.moddest", 3.0f }, { "osc1.modindex", 2.0f }, { "osc1.modfreq", 0.4f },
            { "osc2.moddest", 3.0f }, { "osc2.modindex", 2.0f }, { "osc2.modfreq", 0.55f } } },
        { "Dust Cloud", 32.7f, 49.0f,
          { { "revA.decay", 10.0f }, { "revA.damp", 1800.0f }, { "out.master", 7.5f } } },
        { "Shield Shimmer", 261.63f, 392.0f,
          { { "osc2.timbre", 2.6f }, { "revA.decay", 12.0f }, { "revA.size", 1.45f },
            { "revA.damp", 12000.0f } } },
        { "Dark Matter Vent", 36.71f, 55.0f,
          { { "osc1.order", 1.0f }, { "osc1.timbre", 6.0f }, { "osc2.timbre", 5.0f },
            { "revA.decay", 18.0f }, { "revA.damp", 1500.0f }, { "fltA1.freq", 300.0f },
            { "fltA1.q", 5.0f } } },
        { "Cabin Static", 73.42f, 110.0f,
          { { "souA.rate1", 2.5f }, { "souA.rate2", 3.5f }, { "revA.decay", 6.0f } } },
        { "Choral Duct", 164.81f, 246.94f,
          { { "envA1.attack", 1.5f }, { "envA2.attack", 2.5f }, { "revA.decay", 9.0f },
            { "revA.size", 1.2f }, { "revA.damp", 6500.0f } } },
        { "Endless Corridor", 98.0f, 146.83f,
          { { "revA.decay", 20.0f }, { "revA.size", 1.5f }, { "envA1.attack", 5.0f },
            { "envA1.decay", 8.0f } } },
    };

    // Fields: response, q, tilt, then own entries. spectralBase sets no bands, so a band a row
    // names appears once, and bands it leaves out stay unset.
    const SpectralRow spectralRows[] = {
        { "First Contact", 0.0f, 7.0f, 5.0f,
          { { "spcA.b4", 10.0f }, { "spcA.b5", 9.0f }, { "spcA.b9", 8.0f },
            { "spcA.b1", 1.0f }, { "spcA.b14", 1.0f }, { "spcA.b15", 0.5f },
            { "spcA.b16", 0.5f } } },
        { "Xeno Query", 0.0f, 8.0f, 6.0f,
          { { "spcA.b3", 9.0f }, { "spcA.b12", 10.0f }, { "spcA.b13", 8.0f },
            { "spcA.b6", 1.5f }, { "spcA.b7", 1.0f }, { "spcA.b8", 1.0f } } },
        { "Hollow Greeting", 0.0f, 8.0f, 3.0f,
          { { "spcA.b2", 10.0f }, { "spcA.b3", 8.0f }, { "spcA.b10", 1.0f },
            { "spcA.b12", 0.5f }, { "spcA.b14", 0.5f }, { "spcA.b16", 0.5f } } },
        { "Diffraction Comb", 0.0f, 9.5f, 5.0f,
          { { "spcA.b1", 10.0f }, { "spcA.b3", 0.0f }, { "spcA.b5", 10.0f },
            { "spcA.b7", 0.0f }, { "spcA.b9", 10.0f }, { "spcA.b11", 0.0f },
            { "spcA.b13", 10.0f }, { "spcA.b15", 0.0f } } },
        { "Signal Decoder", 9.5f, 6.0f, 5.0f,
          { { "osc1.timbre", 6.0f } } },
        { "Spectrograph", 7.0f, 5.0f, 5.0f,
          { { "souA.rate1", 3.0f }, { "osc1.timbre", 4.0f } } },
        { "Crystal Bank", 0.0f, 9.0f, 8.0f,
          { { "spcA.b11", 10.0f }, { "spcA.b13", 9.0f }, { "spcA.b15", 8.0f },
            { "spcA.b1", 0.5f }, { "spcA.b2", 0.5f }, { "spcA.b3", 1.0f },
            { "envA1.mode", 0.0f }, { "envA1.decay", 1.2f }, { "revA.decay", 5.0f } } },
        { "Ballast Shelf", 0.0f, 4.0f, 1.0f,
          { { "spcA.b1", 10.0f }, { "spcA.b2", 10.0f }, { "spcA.b3", 8.0f },
            { "osc1.transpose", -12.0f } } },
        { "Chrome Sheen", 0.0f, 6.0f, 9.5f,
          { { "spcA.b13", 10.0f }, { "spcA.b14", 10.0f }, { "spcA.b16", 9.0f },
            { "revA.decay", 6.0f } } },
        { "Transponder", 5.5f, 7.5f, 5.0f,
          { { "envA1.mode", 2.0f }, { "envA1.attack", 2.0f }, { "envA1.decay", 3.0f },
            { "souA.rate1", 0.4f }, { "revA.decay", 8.0f } } },
        { "Scanner Sweep", 0.0f, 10.0f, 5.0f,
          { { "spcA.b7", 10.0f }, { "spcA.b8", 10.0f }, { "spcA.b1", 0.0f },
            { "spcA.b2", 0.0f }, { "spcA.b15", 0.0f }, { "spcA.b16", 0.0f } } },
        { "Beam Splitter", 0.0f, 7.0f, 5.0f,
          { { "out.pan1", -1.0f }, { "out.pan2", 1.0f }, { "revA.decay", 4.0f } } },
        { "Empty Hull", 0.0f, 8.5f, 4.0f,
          { { "spcA.b5", 10.0f }, { "spcA.b6", 0.0f }, { "spcA.b7", 10.0f },
            { "spcA.b8", 0.0f }, { "spcA.b9", 9.0f }, { "osc1.timbre", 5.0f } } },
        { "Whisper Array", 8.5f, 8.0f, 7.0f,
          { { "osc1.timbre", 1.0f }, { "envA1.attack", 0.4f }, { "envA1.decay", 1.5f },
            { "revA.decay", 6.0f } } },
        { "Metal Resonator", 0.0f, 9.0f, 6.0f,
          { { "osc1.timbre", 8.5f }, { "osc1.order", 1.0f }, { "spcA.b6", 10.0f },
            { "spcA.b10", 10.0f }, { "spcA.b14", 9.0f }, { "envA1.mode", 0.0f },
            { "envA1.decay", 0.4f } } },
        { "Star Spectrum", 6.5f, 4.5f, 5.0f,
          { { "envA1.mode", 2.0f }, { "envA1.attack", 3.0f }, { "envA1.decay", 4.0f },
            { "revA.decay", 12.0f }, { "revA.size", 1.4f }, { "souA.rate1", 0.2f } } },
    };
    // clang-format on
    std::vector<Def> table;
    // Seven categories of sixteen patches each: 112 entries, so the table never grows past this
    // reservation.
    table.reserve (112);

    // Played from the keys. Three values lie outside their knob's range on
    // purpose and stay as written: Ion Injector's and Inertial Damper's reverb
    // damping and Harmonic Manifold's reverb size; applying a patch clamps them.
    // clang-format off
    table.push_back (mk ("Melodic", "Prime Emitter", PatchLayout::Keys, noBase,
                         {}));
    table.push_back (mk ("Melodic", "Ion Injector", PatchLayout::Keys, noBase,
                         { { "envA1.mode", 0.0f }, { "envA1.attack", 0.0006f }, { "envA1.decay", 0.11f },
                           { "osc1.timbre", 8.2f }, { "osc1.order", 1.0f }, { "osc1.moddest", 2.0f },
                           { "osc1.modfreq", 7.5f }, { "osc1.modindex", 8.5f }, { "envA1.decay", 0.55f },
                           { "revA.decay", 2.6f }, { "revA.damp", 1.5f }, { "dlyA.fb", 0.45f } }));
    table.push_back (mk ("Melodic", "Impact Sensor", PatchLayout::Keys, noBase,
                         { { "osc1.transpose", -12.0f }, { "osc1.timbre", 7.5f }, { "osc1.order", 1.0f },
                           { "envA1.mode", 0.0f }, { "envA1.attack", 0.0005f }, { "envA1.decay", 0.18f },
                           { "revA.decay", 1.2f } }));
    table.push_back (mk ("Melodic", "Quartz Chime", PatchLayout::Keys, noBase,
                         { { "osc1.transpose", 12.0f }, { "osc1.moddest", 2.0f }, { "osc1.modfreq", 780.0f },
                           { "osc1.modindex", 4.0f }, { "envA1.mode", 0.0f }, { "envA1.decay", 1.6f },
                           { "revA.decay", 4.5f }, { "revA.damp", 9000.0f }, { "out.lev3", 6.0f },
                           { "out.lev4", 6.0f } }));
    table.push_back (mk ("Melodic", "Mass Driver", PatchLayout::Keys, noBase,
                         { { "osc1.transpose", -24.0f }, { "osc1.timbre", 7.0f }, { "osc1.order", 1.0f },
                           { "envA1.attack", 0.002f }, { "envA1.decay", 0.25f }, { "revA.decay", 1.0f } }));
    table.push_back (mk ("Melodic", "Air Scrubber", PatchLayout::Keys, noBase,
                         { { "osc1.moddest", 1.0f }, { "osc1.modfreq", 997.0f }, { "osc1.modindex", 5.0f },
                           { "lpgA1.mode", 2.0f }, { "envA1.attack", 0.4f }, { "envA1.decay", 1.5f },
                           { "revA.decay", 3.0f } }));
    table.push_back (mk ("Melodic", "Alloy Horn", PatchLayout::Keys, noBase,
                         { { "osc1.timbre", 5.5f }, { "osc1.moddest", 1.0f }, { "osc1.modfreq", 5.5f },
                           { "osc1.modindex", 0.15f }, { "envA1.attack", 0.04f }, { "envA1.decay", 0.3f },
                           { "revA.decay", 1.8f } }));
    table.push_back (mk ("Melodic", "Telemetry Bell", PatchLayout::Keys, noBase,
                         { { "osc1.transpose", 12.0f }, { "osc1.moddest", 3.0f }, { "osc1.modfreq", 523.0f },
                           { "osc1.modindex", 10.0f }, { "envA1.mode", 0.0f }, { "envA1.decay", 2.0f },
                           { "revA.decay", 5.0f }, { "revA.damp", 7000.0f } }));
    table.push_back (mk ("Melodic", "Plasma Lance", PatchLayout::Keys, noBase,
                         { { "osc1.timbre", 9.0f }, { "osc1.order", 1.0f }, { "osc1.moddest", 1.0f },
                           { "osc1.modfreq", 6.0f }, { "osc1.modindex", 0.25f }, { "envA1.decay", 0.4f },
                           { "revA.decay", 2.2f } }));
    table.push_back (mk ("Melodic", "Thermal Coil", PatchLayout::Keys, noBase,
                         { { "osc1.timbre", 3.0f }, { "osc1.moddest", 2.0f }, { "osc1.modfreq", 0.3f },
                           { "osc1.modindex", 3.0f }, { "envA1.attack", 0.3f }, { "envA1.decay", 1.2f },
                           { "revA.decay", 3.5f } }));
    table.push_back (mk ("Melodic", "Regolith Organ", PatchLayout::Keys, noBase,
                         { { "osc1.timbre", 4.0f }, { "osc1.order", 1.0f }, { "lpgA1.mode", 0.0f },
                           { "envA1.attack", 0.01f }, { "envA1.decay", 0.08f }, { "revA.decay", 2.8f } }));
    table.push_back (mk ("Melodic", "Inertial Damper", PatchLayout::Keys, noBase,
                         { { "osc1.timbre", 2.0f }, { "envA1.mode", 0.0f }, { "envA1.attack", 0.002f },
                           { "envA1.decay", 0.3f }, { "revA.decay", 1.5f }, { "revA.damp", 2.0f },
                           { "out.lev3", 4.0f }, { "out.lev4", 4.0f } }));
    table.push_back (mk ("Melodic", "Harmonic Manifold", PatchLayout::Keys, noBase,
                         { { "osc1.timbre", 6.0f }, { "osc1.order", 1.0f }, { "osc1.moddest", 2.0f },
                           { "osc1.modfreq", 0.8f }, { "osc1.modindex", 2.0f }, { "envA1.decay", 0.9f },
                           { "revA.size", 8.0f }, { "revA.decay", 4.0f } }));
    table.push_back (mk ("Melodic", "Subspace Rumble", PatchLayout::Keys, noBase,
                         { { "osc1.transpose", -24.0f }, { "osc1.timbre", 1.0f }, { "osc1.moddest", 3.0f },
                           { "osc1.modfreq", 7.0f }, { "osc1.modindex", 4.0f }, { "envA1.decay", 1.0f },
                           { "revA.decay", 2.0f }, { "revA.damp", 1500.0f } }));
    table.push_back (mk ("Melodic", "Observation Deck", PatchLayout::Keys, noBase,
                         { { "osc1.timbre", 1.5f }, { "osc1.moddest", 1.0f }, { "osc1.modfreq", 0.25f },
                           { "osc1.modindex", 0.1f }, { "envA1.attack", 0.08f }, { "envA1.decay", 2.5f },
                           { "revA.decay", 8.0f }, { "revA.pre", 0.08f } }));
    table.push_back (mk ("Melodic", "Servo Marimba", PatchLayout::Keys, noBase,
                         { { "osc1.timbre", 3.6f }, { "osc1.order", 1.0f }, { "osc1.sym", 2.2f },
                           { "osc1.moddest", 1.0f }, { "osc1.modfreq", 2.0f }, { "osc1.modindex", 1.6f },
                           { "envA1.mode", 0.0f }, { "envA1.attack", 0.0009f }, { "envA1.decay", 0.22f },
                           { "revA.decay", 0.35f }, { "out.lev2", 3.8f } }));
    // clang-format on

    for (const auto& r : sequenceRows)
        table.push_back (sequencePatch ("Sequences", r.name, r.kind, r.root, r.scale, r.rate, r.steps, r.seed,
                                        sequencerBase, r.own, nullptr));

    // Shared by every songline, so a drawn reverb mute never writes these two levels, although it
    // still skips the drawn reverb values.
    const std::vector<Entry> songlineOwn { { "out.lev3", 6.0f }, { "out.lev4", 6.0f } };
    // Passing the row itself makes sequencePatch append the songline's glide, timbre and decay.
    for (const auto& r : songlineRows)
        table.push_back (sequencePatch ("Songlines", r.name, r.kind, r.root, r.scale, r.rate, r.steps, r.seed,
                                        sequencerBase, songlineOwn, &r));

    for (const auto& r : rhythmRows)
    {
        // The row's own entries come before the pen and sequencer entries appended below, so an
        // own "seqA.glide" sits ahead of them.
        auto def = mk ("Rhythmic", r.name, PatchLayout::Rhythm, rhythmBase, r.own);
        append (def, "penA.rate", r.rate);
        append (def, "penA.swing", r.swing);
        append (def, "penA.density", r.density);
        append (def, "penA.rule", (float) r.rule);
        append (def, "penA.set", (float) r.divisionSet);
        append (def, "penA.divA", r.divA);
        append (def, "penA.divB", r.divB);
        append (def, "penA.limit", r.limit);
        // Every rhythm patch runs 16 steps, and addStages below writes 16 stages to match.
        append (def, "seqA.steps", 16.0f);
        append (def, "seqA.root", (float) r.root);
        append (def, "seqA.scale", (float) r.scale);
        addStages (def, (unsigned int) r.seed, r.scale, "seqA.s", 16);
        table.push_back (std::move (def));
    }

    for (const auto& r : atmosphereRows)
    {
        // Atmospheric patches skip the reverb-mute draw and get decays of 6 to 20 from the fill-in
        // wherever a row leaves them unset.
        auto def = mk ("Atmospheric", r.name, PatchLayout::Drone, droneBase, r.own);
        append (def, "osc1.coarse", r.osc1Hz);
        append (def, "osc2.coarse", r.osc2Hz);
        table.push_back (std::move (def));
    }

    // Noise and oscillator gated by the envelopes, through the delay; only
    // a running sequencer triggers the first envelope.
    // clang-format off
    table.push_back (mk ("FX", "Ghost Transmission", PatchLayout::Effects, effectsBase,
                         { { "seqA.run", 1.0f }, { "seqA.rate", 2.0f }, { "dlyA.fb", 0.8f },
                           { "dlyA.timeA", 0.7f }, { "dlyA.timeB", 0.9f }, { "envA1.decay", 0.3f },
                           { "souA.rate1", 4.0f } }));
    table.push_back (mk ("FX", "Klaxon", PatchLayout::Effects, effectsBase,
                         { { "osc1.coarse", 415.0f }, { "osc1.timbre", 8.5f }, { "osc1.moddest", 1.0f },
                           { "osc1.modwave", 3.0f }, { "osc1.modfreq", 1.5f }, { "osc1.modindex", 2.2f },
                           { "lpgA2.level", 10.0f }, { "fltA1.lev", 0.0f } }));
    table.push_back (mk ("FX", "Static Field", PatchLayout::Effects, effectsBase,
                         { { "seqA.run", 1.0f }, { "seqA.rate", 23.0f }, { "envA1.decay", 0.035f },
                           { "envA2.mode", 0.0f }, { "fltA1.morph", 10.0f }, { "fltA1.freq", 2800.0f } }));
    table.push_back (mk ("FX", "Plate Ping", PatchLayout::Effects, effectsBase,
                         { { "envA2.attack", 0.0008f }, { "envA2.decay", 0.45f }, { "osc1.coarse", 1180.0f },
                           { "osc1.moddest", 2.0f }, { "osc1.modfreq", 917.0f }, { "osc1.modindex", 5.5f },
                           { "fltA1.freq", 3200.0f }, { "fltA1.q", 9.0f }, { "revA.decay", 3.0f } }));
    table.push_back (mk ("FX", "Airlock Cycle", PatchLayout::Effects, effectsBase,
                         { { "envA2.attack", 2.5f }, { "envA2.decay", 1.8f }, { "fltA1.morph", 6.0f },
                           { "fltA1.freq", 1800.0f }, { "osc1.coarse", 55.0f }, { "revA.decay", 5.0f } }));
    table.push_back (mk ("FX", "Fuel Sputter", PatchLayout::Effects, effectsBase,
                         { { "seqA.run", 1.0f }, { "seqA.rate", 11.0f }, { "envA1.decay", 0.04f },
                           { "fltA1.freq", 380.0f }, { "osc1.coarse", 46.0f }, { "osc1.moddest", 3.0f },
                           { "osc1.modwave", 3.0f }, { "osc1.modfreq", 8.0f }, { "osc1.modindex", 10.0f } }));
    table.push_back (mk ("FX", "Proximity Alert", PatchLayout::Effects, effectsBase,
                         { { "envA2.attack", 0.002f }, { "envA2.decay", 0.12f }, { "osc1.coarse", 1760.0f },
                           { "osc1.timbre", 0.5f }, { "fltA1.lev", 0.0f }, { "lpgA2.mode", 0.0f },
                           { "dlyA.fb", 0.35f } }));
    table.push_back (mk ("FX", "Breach Sheet", PatchLayout::Effects, effectsBase,
                         { { "out.lev1", 8.0f }, { "lpgA1.mode", 2.0f }, { "envA2.attack", 0.1f },
                           { "envA2.decay", 4.0f }, { "revA.decay", 16.0f }, { "revA.damp", 2200.0f },
                           { "dlyA.fb", 0.45f } }));
    table.push_back (mk ("FX", "Radiation Counter", PatchLayout::Effects, effectsBase,
                         { { "seqA.run", 1.0f }, { "seqA.rate", 7.3f }, { "envA1.decay", 0.012f },
                           { "fltA1.freq", 9000.0f }, { "fltA1.lev", 10.0f }, { "envA2.mode", 0.0f },
                           { "souA.rate1", 9.0f } }));
    table.push_back (mk ("FX", "Debris Impact", PatchLayout::Effects, effectsBase,
                         { { "seqA.run", 1.0f }, { "seqA.rate", 0.5f }, { "envA1.decay", 0.6f },
                           { "fltA1.freq", 600.0f }, { "osc1.coarse", 40.0f }, { "osc1.timbre", 9.0f },
                           { "envA2.attack", 0.001f }, { "revA.decay", 4.5f } }));
    table.push_back (mk ("FX", "Feedback Cascade", PatchLayout::Effects, effectsBase,
                         { { "dlyA.fb", 1.02f }, { "dlyA.timeA", 0.32f }, { "dlyA.timeB", 0.43f },
                           { "dlyA.damp", 3200.0f }, { "envA2.attack", 3.0f }, { "envA2.decay", 4.0f },
                           { "revA.decay", 6.0f } }));
    table.push_back (mk ("FX", "Corroded Relay", PatchLayout::Effects, effectsBase,
                         { { "seqA.run", 1.0f }, { "seqA.rate", 3.0f }, { "envA1.decay", 0.025f },
                           { "fltA1.morph", 5.0f }, { "fltA1.freq", 1800.0f }, { "fltA1.q", 8.0f },
                           { "osc1.coarse", 98.0f }, { "osc1.timbre", 9.5f } }));
    table.push_back (mk ("FX", "Swarm Contact", PatchLayout::Effects, effectsBase,
                         { { "osc1.coarse", 190.0f }, { "osc1.timbre", 7.0f }, { "osc1.moddest", 1.0f },
                           { "osc1.modfreq", 23.0f }, { "osc1.modindex", 0.6f }, { "dlyA.fb", 0.6f },
                           { "dlyA.timeA", 0.03f }, { "souA.rate1", 12.0f } }));
    table.push_back (mk ("FX", "Engine Room", PatchLayout::Effects, effectsBase,
                         { { "osc1.coarse", 55.0f }, { "osc1.timbre", 6.0f }, { "osc1.moddest", 3.0f },
                           { "osc1.modfreq", 3.2f }, { "osc1.modindex", 6.0f }, { "lpgA2.level", 5.0f },
                           { "revA.decay", 2.5f } }));
    table.push_back (mk ("FX", "Launch Sequence", PatchLayout::Effects, effectsBase,
                         { { "osc1.coarse", 220.0f }, { "osc1.moddest", 1.0f }, { "osc1.modwave", 2.0f },
                           { "osc1.modfreq", 0.125f }, { "osc1.modindex", 10.0f }, { "envA2.attack", 6.0f },
                           { "fltA1.morph", 7.0f }, { "revA.decay", 6.0f } }));
    table.push_back (mk ("FX", "Detonation", PatchLayout::Effects, effectsBase,
                         { { "envA2.attack", 0.001f }, { "envA2.decay", 3.0f }, { "fltA1.freq", 200.0f },
                           { "osc1.coarse", 32.7f }, { "osc1.timbre", 10.0f }, { "out.lev1", 9.0f },
                           { "revA.decay", 9.0f }, { "revA.size", 1.5f } }));
    // clang-format on

    for (const auto& r : spectralRows)
    {
        // The three spectral knobs are appended after spectralBase and the row's own band values.
        auto def = mk ("Spectral", r.name, PatchLayout::SpectralVoice, spectralBase, r.own);
        append (def, "spcA.response", r.response);
        append (def, "spcA.q", r.q);
        append (def, "spcA.tilt", r.tilt);
        table.push_back (std::move (def));
    }

    // Runs after every builder, so setIfAbsent sees all of a patch's written entries and never
    // adds a drawn duplicate of them.
    voiceFactoryPatches (table);
    return table;
}

} // namespace

const std::vector<Def>& factory()
{
    // Built once, on the first call, and initialised only once even when threads call at the same
    // time; every later call returns the same table.
    static const std::vector<Def> table = build();
    return table;
}

const char* layoutCaseList (int layout)
{
    // One comma-separated list of module keys per layout index. Each list names exactly the
    // modules that the layout's cable set uses, and every list includes "revA" and "out".
    static constexpr const char* lists[numPatchLayouts] = {
        "midi,kbd,osc1,envA,lpgA,revA,out",
        "midi,seq,osc1,envA,lpgA,dlyA,revA,out",
        "osc1,osc2,envA,lpgA,fltA,souA,revA,out",
        "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out",
        "midi,rotA,osc1,envA,lpgA,dlyA,revA,out",
        "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out",
        "midi,penA,seq,osc1,osc2,envA,lpgA,dlyA,revA,out",
    };
    // An index out of range gives nullptr here, while layoutCables falls back to set 0.
    return layout >= 0 && layout < numPatchLayouts ? lists[layout] : nullptr;
}

const std::vector<LayoutCable>& layoutCables (int layout)
{
    namespace ports = velunk::ports;

    // Each cable reads source key, source port, destination key, destination port. Several cables
    // may share a destination, as midi and kbd pitch both do on osc1 in Keys. In Effects, env1 and
    // env2 both feed lpgA cv1, and in Rhythm both lpgA out2 and the delay's outA feed out in2.
    static const std::vector<LayoutCable> sets[numPatchLayouts] = {
        // Keys
        {
            { "midi", ports::midi::out::pitch, "osc1", ports::osc::in::pitch },
            { "midi", ports::midi::out::pulse, "envA", ports::env::in::trig1 },
            { "kbd", ports::kbd::out::pitch, "osc1", ports::osc::in::pitch },
            { "kbd", ports::kbd::out::pulse, "envA", ports::env::in::trig1 },
            { "envA", ports::env::out::env1, "lpgA", ports::lpg::in::cv1 },
            { "osc1", ports::osc::out::final, "lpgA", ports::lpg::in::in1 },
            { "lpgA", ports::lpg::out::out1, "out", ports::out::in::in1 },
            { "lpgA", ports::lpg::out::out1, "revA", ports::rev::in::inL },
            { "revA", ports::rev::out::outL, "out", ports::out::in::in3 },
            { "revA", ports::rev::out::outR, "out", ports::out::in::in4 },
        },
        // Sequencer
        {
            { "seq", ports::seq::out::cvA, "osc1", ports::osc::in::pitch },
            { "seq", ports::seq::out::pulseA, "envA", ports::env::in::trig1 },
            { "midi", ports::midi::out::pitch, "osc1", ports::osc::in::pitch },
            { "envA", ports::env::out::env1, "lpgA", ports::lpg::in::cv1 },
            { "osc1", ports::osc::out::final, "lpgA", ports::lpg::in::in1 },
            { "lpgA", ports::lpg::out::out1, "out", ports::out::in::in1 },
            { "lpgA", ports::lpg::out::out1, "dlyA", ports::dly::in::inA },
            { "dlyA", ports::dly::out::outA, "out", ports::out::in::in2 },
            { "lpgA", ports::lpg::out::out1, "revA", ports::rev::in::inL },
            { "revA", ports::rev::out::outL, "out", ports::out::in::in3 },
            { "revA", ports::rev::out::outR, "out", ports::out::in::in4 },
        },
        // Drone
        {
            { "envA", ports::env::out::env1, "lpgA", ports::lpg::in::cv1 },
            { "envA", ports::env::out::env2, "lpgA", ports::lpg::in::cv2 },
            { "osc1", ports::osc::out::final, "lpgA", ports::lpg::in::in1 },
            { "osc2", ports::osc::out::final, "fltA", ports::flt::in::in1 },
            { "fltA", ports::flt::out::out1, "lpgA", ports::lpg::in::in2 },
            { "lpgA", ports::lpg::out::out1, "out", ports::out::in::in1 },
            { "lpgA", ports::lpg::out::out2, "out", ports::out::in::in2 },
            { "souA", ports::sou::out::fluct1, "osc1", ports::osc::in::timbre },
            { "souA", ports::sou::out::fluct2, "osc2", ports::osc::in::timbre },
            { "lpgA", ports::lpg::out::out1, "revA", ports::rev::in::inL },
            { "lpgA", ports::lpg::out::out2, "revA", ports::rev::in::inR },
            { "revA", ports::rev::out::outL, "out", ports::out::in::in3 },
            { "revA", ports::rev::out::outR, "out", ports::out::in::in4 },
        },
        // Effects
        {
            { "souA", ports::sou::out::white, "fltA", ports::flt::in::in1 },
            { "fltA", ports::flt::out::out1, "lpgA", ports::lpg::in::in1 },
            { "osc1", ports::osc::out::final, "lpgA", ports::lpg::in::in2 },
            { "seq", ports::seq::out::pulseA, "envA", ports::env::in::trig1 },
            { "envA", ports::env::out::env1, "lpgA", ports::lpg::in::cv1 },
            { "envA", ports::env::out::env2, "lpgA", ports::lpg::in::cv1 },
            { "envA", ports::env::out::env2, "lpgA", ports::lpg::in::cv2 },
            { "lpgA", ports::lpg::out::out1, "dlyA", ports::dly::in::inA },
            { "lpgA", ports::lpg::out::out2, "dlyA", ports::dly::in::inB },
            { "dlyA", ports::dly::out::outA, "out", ports::out::in::in1 },
            { "dlyA", ports::dly::out::outB, "out", ports::out::in::in2 },
            { "dlyA", ports::dly::out::outA, "revA", ports::rev::in::inL },
            { "revA", ports::rev::out::outL, "out", ports::out::in::in3 },
            { "revA", ports::rev::out::outR, "out", ports::out::in::in4 },
            { "souA", ports::sou::out::fluct1, "dlyA", ports::dly::in::tcvA },
        },
        // Rotor
        {
            { "rotA", ports::rot::out::cv, "osc1", ports::osc::in::pitch },
            { "rotA", ports::rot::out::pulse, "envA", ports::env::in::trig1 },
            { "midi", ports::midi::out::pitch, "osc1", ports::osc::in::pitch },
            { "envA", ports::env::out::env1, "lpgA", ports::lpg::in::cv1 },
            { "osc1", ports::osc::out::final, "lpgA", ports::lpg::in::in1 },
            { "lpgA", ports::lpg::out::out1, "out", ports::out::in::in1 },
            { "lpgA", ports::lpg::out::out1, "dlyA", ports::dly::in::inA },
            { "dlyA", ports::dly::out::outA, "out", ports::out::in::in2 },
            { "lpgA", ports::lpg::out::out1, "revA", ports::rev::in::inL },
            { "revA", ports::rev::out::outL, "out", ports::out::in::in3 },
            { "revA", ports::rev::out::outR, "out", ports::out::in::in4 },
        },
        // SpectralVoice
        {
            { "midi", ports::midi::out::pitch, "osc1", ports::osc::in::pitch },
            { "midi", ports::midi::out::pulse, "envA", ports::env::in::trig1 },
            { "kbd", ports::kbd::out::pitch, "osc1", ports::osc::in::pitch },
            { "kbd", ports::kbd::out::pulse, "envA", ports::env::in::trig1 },
            { "osc1", ports::osc::out::final, "spcA", ports::spc::in::in },
            { "souA", ports::sou::out::white, "spcA", ports::spc::in::mod },
            { "spcA", ports::spc::out::odd, "lpgA", ports::lpg::in::in1 },
            { "spcA", ports::spc::out::even, "lpgA", ports::lpg::in::in2 },
            { "envA", ports::env::out::env1, "lpgA", ports::lpg::in::cv1 },
            { "envA", ports::env::out::env1, "lpgA", ports::lpg::in::cv2 },
            { "lpgA", ports::lpg::out::out1, "out", ports::out::in::in1 },
            { "lpgA", ports::lpg::out::out2, "out", ports::out::in::in2 },
            { "lpgA", ports::lpg::out::out1, "revA", ports::rev::in::inL },
            { "lpgA", ports::lpg::out::out2, "revA", ports::rev::in::inR },
            { "revA", ports::rev::out::outL, "out", ports::out::in::in3 },
            { "revA", ports::rev::out::outR, "out", ports::out::in::in4 },
        },
        // Rhythm
        {
            { "penA", ports::pen::out::tick, "seq", ports::seq::in::clkA },
            { "seq", ports::seq::out::cvA, "osc1", ports::osc::in::pitch },
            { "seq", ports::seq::out::pulseA, "envA", ports::env::in::trig1 },
            { "midi", ports::midi::out::pitch, "osc1", ports::osc::in::pitch },
            { "envA", ports::env::out::env1, "lpgA", ports::lpg::in::cv1 },
            { "osc1", ports::osc::out::final, "lpgA", ports::lpg::in::in1 },
            { "lpgA", ports::lpg::out::out1, "out", ports::out::in::in1 },
            { "penA", ports::pen::out::ratchet, "envA", ports::env::in::trig2 },
            { "envA", ports::env::out::env2, "lpgA", ports::lpg::in::cv2 },
            { "osc2", ports::osc::out::final, "lpgA", ports::lpg::in::in2 },
            { "lpgA", ports::lpg::out::out2, "out", ports::out::in::in2 },
            { "lpgA", ports::lpg::out::out1, "dlyA", ports::dly::in::inA },
            { "dlyA", ports::dly::out::outA, "out", ports::out::in::in2 },
            { "lpgA", ports::lpg::out::out1, "revA", ports::rev::in::inL },
            { "lpgA", ports::lpg::out::out2, "revA", ports::rev::in::inR },
            { "revA", ports::rev::out::outL, "out", ports::out::in::in3 },
            { "revA", ports::rev::out::outR, "out", ports::out::in::in4 },
        },
    };
    // Any index outside 1 to numPatchLayouts-1, negative or too large, gets set 0, the same set
    // index 0 gets.
    return sets[layout >= 1 && layout < numPatchLayouts ? layout : 0];
}

const std::vector<LayoutCable>& defaultPatchCables()
{
    // The lambda runs once, on the first call. It keeps each Keys cable whose source is not "kbd",
    // which drops the two keyboard cables and leaves eight; no Keys cable has "kbd" as its
    // destination.
    static const std::vector<LayoutCable> cables = []
    {
        std::vector<LayoutCable> voice;
        for (const auto& c : layoutCables ((int) PatchLayout::Keys))
            if (juce::String (c.sourceKey) != "kbd")
                voice.push_back (c);
        return voice;
    }();
    return cables;
}

} // namespace presets
