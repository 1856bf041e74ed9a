// The knob animator and re-knobbing, driven tick by tick.

#include <processor/Animator.h>
#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
// Each test gets a fresh processor with only osc1 in slot 0 and envA in slot 1 placed.
struct Animation : ::testing::Test
{
    VelunkProcessor p;

    void SetUp() override { p.writePlacements ({ { "osc1", 0 }, { "envA", 1 } }); }

    juce::RangedAudioParameter* param (const juce::String& id) { return p.parameters.getParameter (id); }
    // Reads the normalised 0..1 value through the base parameter class.
    float norm (const juce::String& id) { return static_cast<juce::AudioProcessorParameter*> (param (id))->getValue(); }
    // Moves the knob the way the host would, notifying its listeners.
    void setNorm (const juce::String& id, float v) { param (id)->setValueNotifyingHost (v); }

    // Drives the animator by calling its timer directly, so no message loop is needed and every
    // tick is one step.
    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            p.animator->timerCallback();
    }

    // Lanes are matched by parameter pointer, not by ID.
    bool hasLane (const juce::String& id)
    {
        for (auto& lane : p.animator->lanes)
            if (lane.param == param (id))
                return true;
        return false;
    }
};
} // namespace

TEST_F (Animation, LanesCoverTheOptedInFloatKnobsOfPlacedModulesOnly)
{
    // Setting a knob false in optOut removes it from animation.
    p.knobSets.optOut.set ("osc1.fine", false);
    p.setAnimating (true);
    ASSERT_NE (p.animator, nullptr);
    EXPECT_TRUE ((bool) p.parameters.state["animOn"]);
    // The first switch-on gives generation 1.
    EXPECT_EQ (p.animator->generation, 1);

    EXPECT_TRUE (hasLane ("osc1.timbre"));
    EXPECT_TRUE (hasLane ("envA1.attack"));
    EXPECT_FALSE (hasLane ("osc1.fine"));      // opted out
    EXPECT_FALSE (hasLane ("osc10.timbre"));   // not placed, though its key extends "osc1"
    EXPECT_FALSE (hasLane ("osc1.transpose")); // not a float knob
    EXPECT_FALSE (hasLane ("osc2.timbre"));
}

TEST_F (Animation, KnobsSwingAroundTheirAnchorAndFollowTheHand)
{
    setNorm ("osc1.timbre", 0.5f);
    p.setAnimating (true);

    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        ticks (1);
        lo = std::min (lo, norm ("osc1.timbre"));
        hi = std::max (hi, norm ("osc1.timbre"));
    }
    // The two factors give 0.105, so the knob must stay within 0.395..0.605 around its 0.5 anchor,
    // with 1e-3 slack.
    const float depth = 0.35f * 0.3f;
    // Over 400 ticks the spread between lowest and highest must exceed that 0.105.
    EXPECT_GT (hi - lo, depth);           // it really moves
    EXPECT_GE (lo, 0.5f - depth - 1e-3f); // around its anchor
    EXPECT_LE (hi, 0.5f + depth + 1e-3f);

    // A held knob is left alone and becomes the new centre.
    p.knobSets.touched.insert (param ("osc1.timbre"));
    setNorm ("osc1.timbre", 0.9f);
    ticks (20);
    // While touched, 20 ticks leave the hand-set 0.9 exactly as it is.
    EXPECT_FLOAT_EQ (norm ("osc1.timbre"), 0.9f);
    p.knobSets.touched.clear();
    ticks (40);
    // After release the lane swings around 0.9 instead of the old 0.5 anchor.
    EXPECT_NEAR (norm ("osc1.timbre"), 0.9f, depth + 1e-3f);

    // Switching off glides every knob back to its anchor in eight ticks.
    p.setAnimating (false);
    EXPECT_FALSE ((bool) p.parameters.state["animOn"]);
    // Anchors are copied now, because the lanes are emptied once the glide back ends.
    std::map<juce::String, float> anchors;
    for (auto& lane : p.animator->lanes)
        anchors[lane.param->getParameterID()] = lane.anchor;
    ticks (7);
    ticks (1);
    for (auto& [id, anchor] : anchors)
        EXPECT_NEAR (norm (id), anchor, 1e-4f) << id;
    // After the eighth tick the lanes are gone and the timer has stopped.
    EXPECT_TRUE (p.animator->lanes.empty());
    EXPECT_FALSE (p.animator->isTimerRunning());
}

TEST_F (Animation, SameGenerationGivesSameRatesAndStateLoadsStopIt)
{
    p.setAnimating (true);
    std::vector<float> rates;
    for (auto& lane : p.animator->lanes)
        rates.push_back (lane.rate);
    // Off and on again must give lanes in the same order with the same rates.
    p.setAnimating (false);
    p.setAnimating (true);
    ASSERT_EQ (p.animator->lanes.size(), rates.size());
    for (size_t i = 0; i < rates.size(); ++i)
        EXPECT_EQ (p.animator->lanes[i].rate, rates[i]);

    auto xml = p.createPatchXml();
    // A loaded state whose animOn is "0" must remove the animator altogether.
    xml->setAttribute ("animOn", "0");
    p.loadStateFromXml (*xml);
    EXPECT_EQ (p.animator, nullptr);

    // The two expected factors are reciprocals of one another and 32 times apart.
    EXPECT_NEAR (VelunkProcessor::Animator::speedFactor (-3.0f), 0.1767767f, 1e-6f);
    EXPECT_NEAR (VelunkProcessor::Animator::speedFactor (1.0f), 5.656854f, 1e-5f);
}

TEST_F (Animation, ReknobMovesPlacedFloatKnobsOnlyAndRespectsLocks)
{
    const float fineBefore = norm ("osc1.fine");
    const float otherBefore = norm ("osc10.timbre");
    const float transposeBefore = norm ("osc1.transpose");
    p.knobSets.optOut.set ("osc1.fine", false);
    // The opt-outs are written to state as knobHeld and rkUseAnimLocks is set, which is how
    // reknobbing is told to leave them alone.
    p.parameters.state.setProperty ("knobHeld", p.knobSets.optOut.toStorage(), nullptr);
    p.parameters.state.setProperty ("rkUseAnimLocks", true, nullptr);
    p.parameters.state.setProperty ("patchName", "Mine", nullptr);

    int notified = 0;
    p.onPatchChanged = [&] { ++notified; };
    p.reknobPatch (1234);
    const float timbre = norm ("osc1.timbre");

    EXPECT_EQ (norm ("osc1.fine"), fineBefore);
    EXPECT_EQ (norm ("osc10.timbre"), otherBefore);
    EXPECT_EQ (norm ("osc1.transpose"), transposeBefore);
    // Reknobbing keeps envA1.attack at or below 0.35.
    EXPECT_LE (norm ("envA1.attack"), 0.35f + 1e-6f);
    // The patch idea becomes "reknobbed" while the user's patch name stays.
    EXPECT_EQ (p.parameters.state["patchIdea"].toString(), "reknobbed");
    EXPECT_EQ (p.parameters.state["patchName"].toString(), "Mine");
    // onPatchChanged fires exactly once per reknob.
    EXPECT_EQ (notified, 1);

    // The same seed from the same knobs gives the same values.
    VelunkProcessor q;
    q.writePlacements ({ { "osc1", 0 }, { "envA", 1 } });
    // q gets its held knob as text directly, with no optOut set, so an equal timbre shows that the
    // state alone steers the seeded reknob.
    q.parameters.state.setProperty ("knobHeld", "osc1.fine", nullptr);
    q.parameters.state.setProperty ("rkUseAnimLocks", true, nullptr);
    q.reknobPatch (1234);
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (q.parameters.getParameter ("osc1.timbre"))->getValue(),
               timbre);
}

// Two instances in one host: what the user opts out or holds in one never
// reaches the other's animator or random patch.
TEST_F (Animation, TwoInstancesFollowOnlyTheirOwnOptOutsAndHeldKnobs)
{
    VelunkProcessor q;
    q.writePlacements ({ { "osc1", 0 }, { "envA", 1 } });
    const auto valueIn = [] (VelunkProcessor& owner, const juce::String& id)
    { return static_cast<juce::AudioProcessorParameter*> (owner.parameters.getParameter (id))->getValue(); };
    const auto laneIn = [] (VelunkProcessor& owner, const juce::String& id)
    {
        for (auto& lane : owner.animator->lanes)
            if (lane.param == owner.parameters.getParameter (id))
                return true;
        return false;
    };

    // Only p opts out osc1.timbre and holds envA1.attack; q starts with both sets empty.
    p.knobSets.optOut.set ("osc1.timbre", false);
    p.knobSets.touched.insert (param ("envA1.attack"));
    p.setAnimating (true);
    q.setAnimating (true);
    EXPECT_FALSE (hasLane ("osc1.timbre"));
    EXPECT_TRUE (laneIn (q, "osc1.timbre"));

    const float heldBefore = norm ("envA1.attack");
    const float otherBefore = valueIn (q, "envA1.attack");
    // Ticks are interleaved, as two instances in one host would run.
    for (int i = 0; i < 40; ++i)
    {
        p.animator->timerCallback();
        q.animator->timerCallback();
    }
    // The held knob in p never moves, while the same knob in q does.
    EXPECT_EQ (norm ("envA1.attack"), heldBefore);
    EXPECT_NE (valueIn (q, "envA1.attack"), otherBefore);
    // Nothing p did has reached q's own sets.
    EXPECT_TRUE (q.knobSets.optOut.excluded.empty());
    EXPECT_TRUE (q.knobSets.touched.empty());
}

TEST (TwoInstances, OneInstancesOptOutsNeverReachTheOthersRandomPatch)
{
    // optedOut excludes every float knob; other and alone stay untouched and serve as each other's
    // control.
    VelunkProcessor optedOut, other, alone;
    for (auto* parameter : optedOut.getParameters())
        if (auto* knob = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            optedOut.knobSets.optOut.excluded.insert (knob->paramID);

    const auto roll = [] (VelunkProcessor& owner)
    {
        owner.randomizePatch (4321, false);
        std::vector<float> values;
        for (auto* parameter : owner.getParameters())
            values.push_back (parameter->getValue());
        return values;
    };
    const auto withOptOuts = roll (optedOut);
    const auto otherValues = roll (other);
    // With the same seed 4321, other must roll exactly as alone did, so optedOut's exclusions
    // leaked nowhere.
    EXPECT_EQ (otherValues, roll (alone));
    // The exclusions must change optedOut's own result.
    EXPECT_NE (withOptOuts, otherValues);
    // The random cables must match as well, not just the knob values.
    EXPECT_EQ (other.parameters.state.getChildWithName ("CABLES").toXmlString(),
               alone.parameters.state.getChildWithName ("CABLES").toXmlString());
}
