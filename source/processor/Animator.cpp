/*
 * Swings the chosen knobs of placed modules slowly around anchors while animation is on, and when
 * it is turned off glides each knob back to its anchor before stopping. rebuild draws one lane per
 * knob from a random stream seeded by the generation, so the same generation draws the same swing.
 * The timer then calls tickOn or tickFade at ticksPerSecond on the message thread. Each tick
 * compares a knob with what its lane last wrote: a knob the user or host moved is reanchored where
 * it now is, or, during the fade, let go.
 */
#include "Animator.h"
#include "frame/KnobWrites.h"

#include "frame/StateKeys.h"
#include "frame/KnobSets.h"
#include "generation/KnobVariation.h"
#include "modules/ModuleDsp.h"

#include <cmath>

namespace
{
// A knob further than this (on the 0..1 scale) from its lane's last write counts as moved by
// someone else.
constexpr float movedThreshold = 0.002f;
// Smaller changes are not written, so a knob already near its swing value is not written on every
// tick.
constexpr float writeThreshold = 0.0015f;
// Far smaller than writeThreshold, so the fade's last small steps still reach the anchor.
constexpr float fadeWriteThreshold = 0.00001f;

float valueOf (const juce::RangedAudioParameter* p)
{
    return static_cast<const juce::AudioProcessorParameter*> (p)->getValue();
}

bool isTouched (const velunk::KnobSets& sets, const juce::RangedAudioParameter* p)
{
    return sets.touched.count (p) > 0;
}
} // namespace

// A doubling scale around 1: s = 0 gives 2^-2.5 ≈ 0.18, s = 0.5 gives 1, and s = 1 gives 2^2.5 ≈
// 5.7.
float VelunkProcessor::Animator::speedFactor (float s)
{
    s = velunk::dsp::clampSafe (s, 0.0f, 1.0f);
    return (float) std::pow (2.0, ((double) s - 0.5) * 5.0);
}

// Only rescales rates, so a speed change keeps every lane's anchor and phase and draws nothing.
void VelunkProcessor::Animator::applySpeed()
{
    const float factor = speedFactor (velunk::readOption (processor->parameters.state, velunk::options::animSpeed));
    for (auto& lane : lanes)
        lane.rateScaled = lane.rate * factor;
}

namespace
{
using Lane = VelunkProcessor::Animator::Lane;

// How far, how unevenly and how fast one run swings the knobs. Amount and
// variance are each the option's value or, where the option asks for it, a
// roll: amount first, then variance, so a generation always draws the same.
struct Swing
{
    float amount, variance, speed;
    bool melodic;
};

Swing readSwing (const juce::ValueTree& state, juce::Random& random)
{
    namespace options = velunk::options;
    using velunk::dsp::clampSafe;

    Swing swing {};
    // A rolled amount lies in 0.15 to 0.9, so a roll never leaves the knobs still.
    swing.amount = velunk::readFlag (state, options::animAmountRandom)
                     ? 0.15f + 0.75f * random.nextFloat()
                     : clampSafe (velunk::readOption (state, options::animAmount), 0.0f, 1.0f);
    swing.variance = velunk::readFlag (state, options::animVarianceRandom)
                       ? random.nextFloat()
                       : clampSafe (velunk::readOption (state, options::animVariance), 0.0f, 1.0f);
    swing.melodic = velunk::readFlag (state, options::animMelodic);
    swing.speed = VelunkProcessor::Animator::speedFactor (velunk::readOption (state, options::animSpeed));
    return swing;
}

// A lane drawn anew for a knob now at cur. A knob the user has not moved since
// the last run (unmovedOld) keeps its anchor and where it was in its swing.
Lane freshLane (juce::AudioParameterFloat& knob, float cur, const Lane* unmovedOld, float moduleRate,
                const Swing& swing, juce::Random& random)
{
    const auto& id = knob.getParameterID();

    Lane lane;
    lane.param = &knob;
    lane.lastWritten = cur;
    lane.anchor = unmovedOld != nullptr ? unmovedOld->anchor : cur;
    // Variance 0 gives the module's rate times 0.6 to 0.76, and variance 1 gives it times 0.6 to
    // 1.56.
    lane.rate = moduleRate * (0.6f + 0.8f * (swing.variance + 0.2f) * random.nextFloat());
    lane.rateScaled = lane.rate * swing.speed;
    // At most 0.3 of the knob's 0..1 range either side of the anchor.
    lane.depth = swing.amount * 0.3f;
    lane.quantise = swing.melodic && id.endsWith (".transpose");

    const auto range = velunk::knobRangeFor (id);
    // The bounds are widened to hold the anchor, so a knob set outside its usual range is not
    // pulled back into it.
    lane.lo = juce::jmin (range.low, lane.anchor);
    lane.hi = juce::jmax (range.high, lane.anchor);
    // At the top of the range the swing starts at pi, where the sine turns negative, so the knob
    // moves down first instead of sitting clamped at hi.
    lane.phase = lane.anchor >= lane.hi - 0.0001f ? juce::MathConstants<float>::pi : 0.0f;
    if (unmovedOld != nullptr)
        lane.phase = unmovedOld->phase;
    return lane;
}
} // namespace

void VelunkProcessor::Animator::rebuild (bool keep)
{
    std::map<juce::RangedAudioParameter*, Lane> previous;
    for (auto& lane : lanes)
        previous.emplace (lane.param, lane);
    lanes.clear();

    // Keeping repeats the generation and so the same draws, and anything else draws a new swing.
    if (! keep)
        ++generation;
    else if (generation == 0)
        generation = 1;

    // Consecutive generations become far-apart seeds, wrapped to 32 bits and never negative.
    juce::Random random ((int64_t) (uint32_t) ((uint32_t) generation * 2654435761u));
    const auto swing = readSwing (processor->parameters.state, random);

    std::map<juce::String, float> moduleRates;
    for (auto& placement : processor->getPlacements())
    {
        // In cycles per second: 0.03 to 0.06 at variance 0, up to 0.03 to 0.18 at variance 1.
        const float rate = 0.03f + 0.12f * (swing.variance + 0.25f) * random.nextFloat();
        moduleRates[placement.first] = rate; // a key listed twice keeps its last draw
    }

    for (auto* p : processor->getParameters())
    {
        auto* knob = dynamic_cast<juce::AudioParameterFloat*> (p);
        if (knob == nullptr)
            continue;

        const auto& id = knob->getParameterID();
        // Knobs belong to the module that owns them: a placed "osc1" animates
        // none of "osc10".."osc19".
        const auto found = moduleRates.find (processor->ownerKeyForParam (id));
        // Only knobs of a placed module whose optOut entry is on get a lane, and a knob that loses
        // its lane stays where it is.
        if (found == moduleRates.end() || ! processor->knobSets.optOut.isOn (id))
            continue;

        const float cur = valueOf (knob);
        const auto old = previous.find (knob);
        const bool hasOld = old != previous.end();
        const bool unmoved = hasOld && std::abs (cur - old->second.lastWritten) <= movedThreshold;

        // Keeping reuses the old lane's rate and depth, and also its anchor and phase unless the
        // knob was moved, so only newly chosen knobs are drawn.
        if (keep && hasOld)
        {
            Lane lane = old->second;
            if (! unmoved)
            {
                lane.lastWritten = cur;
                lane.anchor = cur;
                lane.phase = 0.0f;
            }
            lanes.push_back (lane);
            continue;
        }

        // Without keep, an unmoved knob keeps its anchor and phase but gets a new rate and depth.
        lanes.push_back (freshLane (*knob, cur, unmoved ? &old->second : nullptr, found->second, swing, random));
    }
}

void VelunkProcessor::Animator::timerCallback()
{
    if (on)
        tickOn();
    else
        tickFade();
}

void VelunkProcessor::Animator::tickOn()
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float tickSeconds = 1.0f / (float) ticksPerSecond;

    for (auto& lane : lanes)
    {
        if (lane.param == nullptr)
            continue;

        const float cur = valueOf (lane.param);
        // A touched or moved knob becomes its own new anchor and restarts its swing from phase 0.
        if (isTouched (processor->knobSets, lane.param) || std::abs (cur - lane.lastWritten) > movedThreshold)
        {
            lane.lastWritten = cur;
            lane.anchor = cur;
            lane.phase = 0.0f;
            continue;
        }

        // At a rate of 0.1 the phase advances 0.2π per second, one cycle every ten seconds.
        lane.phase += lane.rateScaled * twoPi * tickSeconds;
        if (lane.phase > twoPi)
            lane.phase -= twoPi;
        velunk::dsp::resetIfNotFinite (lane.phase, 0.0f);

        float value = lane.anchor + lane.depth * std::sin (lane.phase);
        if (lane.quantise)
        {
            // Transpose knobs snap to whole steps of their plain value and are then turned back
            // into 0..1.
            const float plain = lane.param->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value));
            value = lane.param->convertTo0to1 ((float) std::round (plain));
        }
        // The anchor may have moved outside the drawn bounds since the lane was made, so the clamp
        // widens to hold it.
        value = juce::jlimit (juce::jmin (lane.lo, lane.anchor), juce::jmax (lane.hi, lane.anchor), value);

        if (std::abs (value - cur) > writeThreshold)
            velunk::setNotifyingHost (*lane.param, value);
        // The value is read back rather than taken from what was asked, so the knob's own rounding
        // never counts as a move on the next tick.
        lane.lastWritten = valueOf (lane.param);
    }
}

void VelunkProcessor::Animator::tickFade()
{
    const int f = fadeTicks;
    const auto& sets = processor->knobSets;

    for (auto& lane : lanes)
    {
        if (lane.param == nullptr)
            continue;

        const float cur = valueOf (lane.param);
        // A knob that is deselected, touched or moved is let go for the rest of the fade.
        if (! sets.optOut.isOn (lane.param->getParameterID()) || isTouched (sets, lane.param)
            || std::abs (cur - lane.lastWritten) > movedThreshold)
        {
            lane.param = nullptr; // someone else has the knob now: leave it where it is
            continue;
        }

        // Each step covers the distance left divided by the steps left, a straight glide: were
        // fadeLength 4, a knob at 0.6 fading to 0.5 steps to 0.575, 0.55, 0.525 and then exactly
        // 0.5.
        const float target = f >= fadeLength - 1 ? lane.anchor : cur + (lane.anchor - cur) / (float) (fadeLength - f);
        if (std::abs (cur - target) > fadeWriteThreshold)
            velunk::setNotifyingHost (*lane.param, target);
        lane.lastWritten = valueOf (lane.param);
    }

    ++fadeTicks;
    // After the last step every lane still held sits on its anchor, and the animator stays in
    // place but is off.
    if (f >= fadeLength - 1)
    {
        lanes.clear();
        stopTimer();
    }
}

// ---- the processor's side ---------------------------------------------------

void VelunkProcessor::setAnimating (bool shouldAnimate)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shouldAnimate)
    {
        // Turning on while already on changes nothing.
        if (animator != nullptr && animator->on)
            return;

        // The timer starts before rebuild, and both run on the message thread, so no tick can come
        // before the lanes exist; rebuild (false) draws a new generation.
        auto fresh = std::make_unique<Animator> (*this);
        fresh->startTimerHz (Animator::ticksPerSecond);
        animator = std::move (fresh); // an old animator's fade is abandoned
        animator->rebuild (false);
        parameters.state.setProperty (velunk::options::animOn.key, true, nullptr);
        return;
    }

    if (animator == nullptr || ! animator->on)
        return;

    // The animator is kept, and from now on its timer runs tickFade from the fade's first step.
    animator->on = false;
    animator->fadeTicks = 0;
    animator->startTimerHz (Animator::ticksPerSecond);
    parameters.state.setProperty (velunk::options::animOn.key, false, nullptr);
}

void VelunkProcessor::applyAnimSpeed()
{
    if (animator != nullptr)
        animator->applySpeed();
}

void VelunkProcessor::rebuildAnimation()
{
    // Draws a new swing, while knobs left unmoved keep their anchor and phase.
    if (animator != nullptr && animator->on)
        animator->rebuild (false);
}

void VelunkProcessor::reanchorAnimation()
{
    if (animator == nullptr)
        return;
    // With no old lanes, rebuild anchors every knob where it now is; during a fade the fade goes
    // on with no knobs and simply runs out.
    animator->lanes.clear();
    if (animator->on)
        animator->rebuild (false);
}

void VelunkProcessor::syncAnimationSelection()
{
    // Keeps the generation and existing lanes, adding lanes only for newly chosen knobs.
    if (animator != nullptr && animator->on)
        animator->rebuild (true);
}
