/*
 * Chooses normalised bounds from a parameter ID's suffix and uses them when varying knobs.
 * perturbKnobs walks the parameter list and keeps the float parameters whose owner is among the
 * given keys and that are not locked. Each one is moved by a random step, or, if it is a sequencer
 * stage, redrawn from a fifteen-value grid. The result is then clamped to its range and written so
 * that the host is notified.
 */
#include "KnobVariation.h"
#include "frame/KnobWrites.h"

#include <cmath>

namespace velunk
{

KnobRange knobRangeFor (const juce::String& id)
{
    // The tests run in order and the first match decides; ".lev" matches anywhere in the ID, not
    // only at its end.
    if (id.endsWith (".level") || id.contains (".lev") || id.endsWith (".master") || id.endsWith (".mix")
        || id.endsWith (".gain"))
        return { 0.35f, 1.0f };
    if (id.endsWith (".attack"))
        return { 0.0f, 0.35f };
    if (id.endsWith (".decay"))
        return { 0.12f, 1.0f };
    if (id.endsWith (".freq") || id.endsWith (".frequency") || id.endsWith (".coarse"))
        return { 0.15f, 0.85f };
    if (id.endsWith (".shift"))
        return { 0.0f, 0.3f };
    if (id.endsWith (".q"))
        return { 0.0f, 0.8f };
    if (id.endsWith (".morph"))
        return { 0.0f, 0.7f };
    if (id.endsWith (".rate"))
        return { 0.15f, 1.0f };
    if (id.endsWith (".density"))
        return { 0.35f, 1.0f };
    // The default range of 0 to 1 only keeps the value normalised.
    return {};
}

bool isMusicalStage (const juce::String& id)
{
    // An ID without ".s" cannot be a stage; the suffixes listed below also begin with ".s" and are
    // ruled out.
    if (! id.contains (".s"))
        return false;
    for (auto* other : { ".sym", ".size", ".skew", ".swing", ".shift" })
        if (id.endsWith (other))
            return false;
    return true;
}

void perturbKnobs (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                   const std::function<juce::String (const juce::String&)>& ownerOf, juce::Random& random,
                   const juce::StringArray& keys, float amount, bool musical, const KnobLocks& locks)
{
    // Written as a negated comparison, so a NaN amount also returns without drawing.
    if (! (amount > 0.0f))
        return;

    for (auto* p : parameters)
    {
        auto* knob = dynamic_cast<juce::AudioParameterFloat*> (p);
        if (knob == nullptr)
            continue;

        // By owner, not by prefix: "osc1" must not take in "osc10".."osc19".
        const auto& id = knob->getParameterID();
        if (! keys.contains (ownerOf (id)) || locks.isLocked (id))
            continue;

        // Read through the base class to get the normalised value from 0 to 1.
        const float v = static_cast<juce::AudioProcessorParameter*> (knob)->getValue();
        float n;
        if (musical && isMusicalStage (id))
        {
            const int k = random.nextInt (15);
            // k runs from 0 to 14, so n is the centre of one of fifteen equal bins: k = 0 gives
            // 0.033 and k = 14 gives 0.967.
            n = ((float) k + 0.5f) / 15.0f;
        }
        else
        {
            // step lies in [-1, 1); for example, v = 0.5, amount = 0.3 and step = -0.5 give n =
            // 0.35.
            const float step = 2.0f * random.nextFloat() - 1.0f;
            n = v + amount * step;
        }
        // An ".attack" knob with n = 0.5 is clamped to 0.35.
        velunk::setNotifyingHost (*knob, knobRangeFor (id).clamp (n));
    }
}

} // namespace velunk
