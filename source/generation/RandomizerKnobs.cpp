/*
 * Sets the knobs of a placed patch from the run's single random stream. setRandomKnobs runs only
 * for a fresh patch. It applies a randomly chosen module preset to each placed kind that has
 * presets, then draws the values that make some kinds play: sequencer lanes, clock rate and swing,
 * and oscillator transposition. varyKnobs then perturbs the knobs of every placed module in both
 * modes, by the mode's own amount. The number and order of draws here shift every later draw of
 * the run.
 */
#include "RandomizerRun.h"

#include "KnobVariation.h"
#include "presets/ModulePresets.h"

namespace velunk::randomizer
{

namespace
{
// Repeats weight the draw: 0 comes up three times in eight, -12 twice, and -24, 7 and 12 once
// each.
constexpr int transposeSteps[] = { -24, -12, -12, 0, 0, 0, 7, 12 };
} // namespace

// One running, quantised sequence: root, scale, rate (from rateFrom over
// rateSpan), a step count of 4 and up (stepChoices of them) and every stage's
// level, drawn in that order.
void Run::rollSequence (const juce::String& base, float rateFrom, float rateSpan, int stepChoices, int stages)
{
    setKnob (base + ".run", 1.0f);
    setKnob (base + ".quant", 1.0f);
    const int root = nextInt (12);
    setKnob (base + ".root", (float) root);
    const int scale = nextInt (16);
    setKnob (base + ".scale", (float) scale);
    // With the callers' numbers, a seq lane gets a rate from 1 to 8 and a rot a rate from 0.8 to
    // 6.
    const float rate = rateFrom + rateSpan * rng.nextFloat();
    setKnob (base + ".rate", rate);
    // nextInt (13) gives a seq lane 4 to 16 steps, and nextInt (9) gives a rot 4 to 12.
    const int steps = 4 + nextInt (stepChoices);
    setKnob (base + ".steps", (float) steps);
    for (int stage = 1; stage <= stages; ++stage)
    {
        const float v = 6.0f * rng.nextFloat();
        setKnob (base + ".s" + juce::String (stage), v);
    }
}

void Run::setRandomKnobs()
{
    for (const auto& placement : placements)
    {
        const auto& key = placement.first;
        const auto kind = velunk::kinds::codeOfKey (key);
        // These two get no preset and no draws, so nothing is drawn for them; the master level is
        // set later by finish.
        if (kind == "midi" || kind == "out")
            continue;

        const auto& presets = qorv::modulePresetsFor (kind);
        if (! presets.empty())
        {
            // A kind without presets skips this draw entirely, so how many draws a module takes
            // depends on its kind.
            const auto& preset = presets[(size_t) nextInt ((int) presets.size())];
            for (const auto& [suffix, value] : preset.values)
                setKnob (key + suffix, value);
        }

        if (kind == "seq")
        {
            for (const char* lane : { "A", "B" })
                rollSequence (key + lane, 1.0f, 7.0f, 13, 16);
        }
        else if (kind == "rot")
        {
            rollSequence (key, 0.8f, 5.2f, 9, 12);
        }
        else if (kind == "pen")
        {
            setKnob (key + ".run", 1.0f);
            const float rate = 1.5f + 6.5f * rng.nextFloat();
            setKnob (key + ".rate", rate);
            // The swing chance is drawn for every clock; 40% of them get a swing of 2 to 7, the
            // rest get 0.
            const float r = rng.nextFloat();
            float swing = 0.0f;
            if (r < 0.4f)
                swing = 2.0f + 5.0f * rng.nextFloat();
            setKnob (key + ".swing", swing);
        }
        else if (kind == "osc" || kind == "tws")
        {
            const int step = nextInt ((int) std::size (transposeSteps));
            setKnob (key + ".transpose", (float) transposeSteps[step]);
        }
    }
}

void Run::varyKnobs()
{
    const float amount = repatch ? clamp01 (option (velunk::options::rpKnobVar))
                                 : clamp01 (option (velunk::options::randKnobVar));
    // A fresh patch always varies musically; a re-patch does so only when melodic is above 0.5.
    const bool musical = repatch ? melodic > 0.5f : true;

    juce::StringArray keys;
    for (const auto& placement : placements)
        keys.add (placement.first);

    velunk::perturbKnobs (parameters.processor.getParameters(), &velunk::kinds::ownerOfParameter, rng, keys, amount,
                          musical, locks);
}

} // namespace velunk::randomizer
