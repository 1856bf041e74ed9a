// The option pop-ups of RANDOM, REPATCH, REKNOB and ANIMATE: what they show,
// what they write, what RESET TO DEFAULTS removes, and their call-out boxes
// on the editor.

#include "gui/EditorFixture.h"

#include <editor/AnimateOptions.h>
#include <editor/OptionPopups.h>
#include <editor/PluginEditor.h>
#include <frame/KnobSets.h>
#include <look/Palette.h>
#include <look/PopupLook.h>
#include <processor/Animator.h>
#include <processor/PluginProcessor.h>

#include <cmath>
#include <limits>
#include <set>

namespace rig = velunk::rig;

namespace
{

using Factory = std::function<std::unique_ptr<juce::Component> (VelunkProcessor&)>;

// One option of a pop-up: its key, the default the pop-up must show on a
// state without the key, and a value of its own to store (flags as 0 and 1).
struct Row
{
    // The state property the pop-up reads and writes, and also the component ID that sliderOf and
    // toggleOf look up.
    const char* key;
    // Flags are read back from a toggle as 1 or 0, and storedValue writes them as a bool or as
    // "1"/"0".
    bool isFlag;
    // What the pop-up must show when the key is missing from the state, and again after RESET TO
    // DEFAULTS.
    double byDefault;
    // Always different from byDefault in the table, so a pop-up showing it proves it read the key
    // rather than falling back to the default.
    double stored;
};

Row number (const char* key, double byDefault, double stored)
{
    return { key, false, byDefault, stored };
}
Row flag (const char* key, bool byDefault)
{
    // A flag stores the opposite of its default: flag ("randTheme", false) gives byDefault 0.0 and
    // stored 1.0.
    return { key, true, byDefault ? 1.0 : 0.0, byDefault ? 0.0 : 1.0 };
}

// One pop-up under test: a name for SCOPED_TRACE, a factory that builds it over a processor, and
// rows covering its keys.
struct PopupCase
{
    const char* name;
    Factory make;
    std::vector<Row> rows;
};

const std::vector<PopupCase>& popupCases()
{
    // A function-local static, built once on first use and shared by every test.
    static const std::vector<PopupCase> cases {
        { "RANDOM",
          [] (auto& p) { return velunk::createRandomOptions (p.parameters); },
          { number ("randPatchMin", 0.12, 0.3), number ("randPatchMax", 1.0, 0.8), number ("randCaseMin", 0.55, 0.4),
            number ("randCaseMax", 1.0, 0.9), number ("randKnobVar", 0.3, 0.7), number ("randStack", 0.2, 0.5),
            flag ("randCaseSize", false), flag ("randCaseVary", false), flag ("randTheme", false),
            flag ("randCableWay", false), flag ("randomMidi", true), flag ("randReverb", true),
            flag ("randDelay", true) } },
        { "REPATCH",
          [] (auto& p) { return std::make_unique<velunk::RepatchOptions> (p.parameters); },
          { number ("rpDensity", 0.6, 0.2), number ("rpMelodic", 0.7, 0.1), number ("rpKnobVar", 0.25, 0.9),
            number ("rpStack", 0.45, 0.0), flag ("rpAllModules", false), flag ("rpAllOsc", false),
            flag ("rpReverb", true), flag ("rpDelay", true), flag ("rpMidi", true), flag ("rpReorder", false),
            flag ("rpFlowOrder", false), flag ("rpDensityRandom", false), flag ("rpMelodicRandom", false),
            flag ("rpUseAnimLocks", false) } },
        { "REKNOB",
          [] (auto& p) { return std::make_unique<velunk::ReknobOptions> (p.parameters); },
          { number ("rkAmount", 0.45, 0.8), flag ("rkMelodic", true), flag ("rkUseAnimLocks", false) } },
        { "ANIMATE",
          [] (auto& p)
          { return std::make_unique<AnimateOptions> (p.parameters, p.knobSets, nullptr, nullptr, nullptr); },
          { number ("animSpeed", 0.5, 0.9), number ("animAmount", 0.35, 0.6), flag ("animAmountRandom", false),
            number ("animVariance", 0.5, 0.2), flag ("animVarianceRandom", false), flag ("animMelodic", true) } },
    };
    return cases;
}

// A two-thumb slider carries a Min key and a Max key. The click test skips it, and valueShown
// reads its min or max.
bool isRange (const juce::Slider& s)
{
    return s.isTwoValue();
}

juce::Slider* sliderOf (juce::Component& popup, const juce::String& key)
{
    // The cast yields null both when no child has the ID and when it has another type, so
    // valueShown can try toggleOf and then sliderOf.
    return dynamic_cast<juce::Slider*> (popup.findChildWithID (key));
}

juce::ToggleButton* toggleOf (juce::Component& popup, const juce::String& key)
{
    return dynamic_cast<juce::ToggleButton*> (popup.findChildWithID (key));
}

juce::Button& resetButtonOf (juce::Component& popup)
{
    // Only direct children are searched, by button text.
    for (auto* child : popup.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child);
            b != nullptr && b->getButtonText() == "RESET TO DEFAULTS")
            return *b;
    // Throws rather than returning, since there is no reference to hand back. The exception fails
    // the test that asked.
    throw std::runtime_error ("no RESET TO DEFAULTS button");
}

// What the pop-up's control of a key shows; a range slider carries its high
// key ("...Max") beside its low key ("...Min").
double valueShown (juce::Component& popup, const juce::String& key)
{
    if (auto* t = toggleOf (popup, key))
        return t->getToggleState() ? 1.0 : 0.0;
    // A range slider found by its own key (the Min key) shows its low thumb.
    if (auto* s = sliderOf (popup, key))
        return isRange (*s) ? s->getMinValue() : s->getValue();
    // Maps a Max key to its Min slider's high thumb: "randPatchMax" reads the max value of the
    // "randPatchMin" slider.
    if (key.endsWith ("Max"))
        if (auto* s = sliderOf (popup, key.dropLastCharacters (3) + "Min"))
            return s->getMaxValue();
    ADD_FAILURE() << "no control shows " << key;
    // NaN is never within any tolerance, so the caller's EXPECT_NEAR fails as well.
    return std::numeric_limits<double>::quiet_NaN();
}

// A row's own value as the pop-ups write it (a double, a bool) or as a
// loaded patch file brings it (a text).
juce::var storedValue (const Row& row, bool asText)
{
    // The text form mimics a loaded patch: flags as "1"/"0", numbers through juce::String, so 0.3
    // becomes "0.3".
    if (asText)
        return row.isFlag ? juce::var (row.stored != 0.0 ? "1" : "0") : juce::var (juce::String (row.stored));
    // A bool var versus a double var is what lets the click test check isBool() and isDouble().
    return row.isFlag ? juce::var (row.stored != 0.0) : juce::var (row.stored);
}

struct PopupFixture : rig::EditorTest
{
    juce::ValueTree& state() { return processor.parameters.state; }

    void removeKeysOf (const PopupCase& c)
    {
        // With its keys gone, a pop-up has to fall back to its defaults.
        for (const auto& row : c.rows)
            state().removeProperty (row.key, nullptr);
    }
};

//==============================================================================
TEST_F (PopupFixture, EachPopupShowsTheDefaultsWithoutKeysAndTheStoredValuesWithThem)
{
    for (const auto& c : popupCases())
    {
        SCOPED_TRACE (c.name);
        removeKeysOf (c);
        {
            // The inner scope deletes this pop-up before any key is written. Each phase builds a
            // fresh pop-up over the state as it stands.
            auto popup = c.make (processor);
            for (const auto& row : c.rows)
                EXPECT_NEAR (valueShown (*popup, row.key), row.byDefault, 1e-9) << row.key;
        }

        // Runs the stored values both as typed values and as text, and each pass must show the
        // same numbers.
        for (bool asText : { false, true })
        {
            SCOPED_TRACE (asText ? "stored as text" : "stored as values");
            for (const auto& row : c.rows)
                state().setProperty (row.key, storedValue (row, asText), nullptr);

            auto popup = c.make (processor);
            for (const auto& row : c.rows)
                EXPECT_NEAR (valueShown (*popup, row.key), row.stored, 1e-9) << row.key;
        }

        // A number that is not finite reads as missing.
        for (const auto& row : c.rows)
            if (! row.isFlag)
                state().setProperty (row.key, "nan", nullptr);
        // Only number rows were set to "nan". Flags keep the text values of the last pass and are
        // not checked here.
        auto popup = c.make (processor);
        for (const auto& row : c.rows)
        {
            if (! row.isFlag)
            {
                EXPECT_NEAR (valueShown (*popup, row.key), row.byDefault, 1e-9) << row.key;
            }
        }
    }
}

TEST_F (PopupFixture, EveryEnabledControlWritesItsKeyAtOnce)
{
    for (const auto& c : popupCases())
    {
        SCOPED_TRACE (c.name);
        // Keys are removed first, so hasProperty after a click proves the click wrote the key.
        removeKeysOf (c);

        auto popup = c.make (processor);
        showOnDesktop (*popup);
        auto mouse = mouseOn (*popup);

        for (const auto& row : c.rows)
        {
            SCOPED_TRACE (row.key);
            if (auto* t = toggleOf (*popup, row.key))
            {
                // Disabled toggles are skipped, as clicking them would change nothing.
                if (! t->isEnabled())
                    continue;
                // Bounds are in the pop-up's coordinates, which is what mouseOn (*popup) expects.
                mouse.click (t->getBounds().getCentre().toFloat());
                ASSERT_TRUE (state().hasProperty (row.key));
                EXPECT_TRUE (state()[row.key].isBool());
                // One click from the default state flips the value: a default of 0.0 must now be
                // stored and shown as true.
                EXPECT_EQ ((bool) state()[row.key], row.byDefault == 0.0);
                EXPECT_EQ (t->getToggleState(), row.byDefault == 0.0);
            }
            else if (auto* s = sliderOf (*popup, row.key); s != nullptr && ! isRange (*s) && s->isEnabled())
            {
                // A click at 80% of the way takes the value there.
                const auto b = s->getBounds();
                // Range sliders and disabled sliders, such as randCaseMin while randCaseVary is
                // off, never reach this branch.
                mouse.click ({ (float) b.getX() + 0.8f * (float) b.getWidth(), (float) b.getCentreY() });
                ASSERT_TRUE (state().hasProperty (row.key));
                EXPECT_TRUE (state()[row.key].isDouble());
                // Exact equality: the state must hold the very double the slider shows, written as
                // soon as the click ends.
                EXPECT_EQ ((double) state()[row.key], s->getValue());
                EXPECT_GT (s->getValue(), row.byDefault);
            }
        }
    }
}

TEST_F (PopupFixture, ResetRemovesExactlyThePopupsKeysAndShowsTheDefaults)
{
    // Every option of every pop-up, the last re-patch figures and the knob
    // choice, all away from their defaults.
    const juce::StringArray others { "rpLastDensity", "rpLastCableCount", "animKnobMode",
                                     "knobHeld",      "patchName",        "animOn" };
    // Fills every pop-up's keys, not just the one being reset, plus six other keys. A reset that
    // strays beyond its own rows then shows up in the set comparison.
    auto fill = [&]
    {
        for (const auto& c : popupCases())
            for (const auto& row : c.rows)
                state().setProperty (row.key, storedValue (row, false), nullptr);
        state().setProperty ("rpLastDensity", 0.6, nullptr);
        state().setProperty ("rpLastCableCount", 14, nullptr);
        state().setProperty ("animKnobMode", "none", nullptr);
        state().setProperty ("knobHeld", "osc1.coarse", nullptr);
        state().setProperty ("patchName", "Kept", nullptr);
        state().setProperty ("animOn", false, nullptr);
    };

    for (const auto& c : popupCases())
    {
        SCOPED_TRACE (c.name);
        fill();
        std::set<juce::String> before;
        // Snapshot of property names before the reset, for comparison with those after.
        for (int i = 0; i < state().getNumProperties(); ++i)
            before.insert (state().getPropertyName (i).toString());

        auto popup = c.make (processor);
        showOnDesktop (*popup);
        auto& reset = resetButtonOf (*popup);
        mouseOn (*popup).click (reset.getBounds().getCentre().toFloat());

        // Expected names are the earlier ones minus this pop-up's rows: nothing added, and nothing
        // else removed.
        std::set<juce::String> expected = before;
        for (const auto& row : c.rows)
            expected.erase (row.key);
        std::set<juce::String> after;
        for (int i = 0; i < state().getNumProperties(); ++i)
            after.insert (state().getPropertyName (i).toString());
        EXPECT_EQ (after, expected);
        // These keys are not a row of any pop-up. ANIMATE's reset, for instance, must keep
        // animKnobMode and knobHeld.
        for (const auto& key : others)
            EXPECT_TRUE (state().hasProperty (key)) << key;

        // The same pop-up, not rebuilt, must show the defaults once the reset has run.
        for (const auto& row : c.rows)
            EXPECT_NEAR (valueShown (*popup, row.key), row.byDefault, 1e-9) << row.key;
    }
}

TEST_F (PopupFixture, EachPopupPaintsItsTitleInTheAccentOnItsDarkGround)
{
    for (const auto& c : popupCases())
    {
        SCOPED_TRACE (c.name);
        auto popup = c.make (processor);
        const auto image = rig::paintToImage (*popup);
        // Writes the image out to look at, under the pop-up's name.
        rig::saveForInspection (image, juce::String ("options-") + c.name);

        // The ground is sampled at the top-left and at the middle of the right edge.
        EXPECT_TRUE (rig::pixelNear (image, { 4, 4 }, juce::Colour (0xFF1A1A1F)));
        EXPECT_TRUE (
            rig::pixelNear (image, { popup->getWidth() - 4, popup->getHeight() / 2 }, juce::Colour (0xFF1A1A1F)));
        // The finish's accent, as light as the dark ground needs.
        const auto accent = velunk::popupLook::accentText();
        // Pixels within 8 of the accent colour in the top 36 rows count as the title. Their bounds
        // must fall inside 16,10,200,18.
        const auto title = rig::boundsWhere (image,
                                             [accent] (juce::Colour p) { return rig::coloursNear (p, accent, 8); },
                                             { 0, 0, popup->getWidth(), 36 });
        ASSERT_FALSE (title.isEmpty());
        EXPECT_TRUE (juce::Rectangle<int> (16, 10, 200, 18).contains (title)) << title.toString();

        // Every control inside the pop-up and none over another.
        for (auto* child : popup->getChildren())
        {
            EXPECT_TRUE (popup->getLocalBounds().contains (child->getBounds())) << child->getComponentID();
            // Every ordered pair is tested, so each overlap is reported twice, once from each
            // side.
            for (auto* other : popup->getChildren())
            {
                if (other != child)
                {
                    EXPECT_FALSE (other->getBounds().intersects (child->getBounds()))
                        << child->getComponentID() << " " << other->getComponentID();
                }
            }
        }
    }
}

//==============================================================================
TEST_F (PopupFixture, RandomCaseFullnessFollowsItsToggleAndDensityStopsAtItsLowEnd)
{
    auto popup = velunk::createRandomOptions (processor.parameters);
    showOnDesktop (*popup);
    auto mouse = mouseOn (*popup);
    auto& vary = *toggleOf (*popup, "randCaseVary");
    auto& caseSlider = *sliderOf (*popup, "randCaseMin");
    auto& density = *sliderOf (*popup, "randPatchMin");

    // The caption "How full the case gets" is dimmed while the case is always full.
    const juce::Rectangle<int> caption { 16, 142, 220, 16 };
    // randCaseVary defaults to off, so the case slider starts disabled and the caption has dim ink
    // and no light ink.
    const juce::Colour light { 0xFFD8D6D0 }, dim { 0xFF6A6870 };
    auto captionInk = [&] (juce::Colour c)
    {
        return rig::countPixels (
            rig::paintToImage (*popup), [c] (juce::Colour p) { return rig::coloursNear (p, c, 6); }, caption);
    };
    EXPECT_FALSE (caseSlider.isEnabled());
    EXPECT_GT (captionInk (dim), 0);
    EXPECT_EQ (captionInk (light), 0);

    // Ticking randCaseVary enables the slider and lights the caption; a second click undoes both.
    mouse.click (vary.getBounds().getCentre().toFloat());
    EXPECT_TRUE (caseSlider.isEnabled());
    EXPECT_GT (captionInk (light), 0);

    mouse.click (vary.getBounds().getCentre().toFloat());
    EXPECT_FALSE (caseSlider.isEnabled());

    // The low density thumb dragged past the left end stops at 5%.
    const auto b = density.getBounds();
    // getPositionOfValue is relative to the slider, so adding b.getX() gives the low thumb in the
    // pop-up's coordinates.
    const juce::Point<float> thumb { (float) b.getX() + density.getPositionOfValue (density.getMinValue()),
                                     (float) b.getCentreY() };
    // Dragged 40 px left of the slider's left edge, the low thumb clamps at 0.05, and the Max key
    // keeps its default of 1.0.
    mouse.dragFromTo (thumb, { (float) b.getX() - 40.0f, thumb.y });
    EXPECT_EQ ((double) state()["randPatchMin"], 0.05);
    EXPECT_DOUBLE_EQ ((double) state()["randPatchMax"], 1.0);
    EXPECT_NEAR (density.getMinValue(), 0.05, 1e-12);

    // The knob-variation and stacking sliders have places of their own
    // (every pop-up's controls stay apart, see above).
    for (const char* key : { "randKnobVar", "randStack" })
        EXPECT_TRUE (sliderOf (*popup, key)->isShowing()) << key;
}

TEST_F (PopupFixture, RepatchRollTogglesDisableTheirSlidersAndFlowOrderWaitsForReorder)
{
    velunk::RepatchOptions popup (processor.parameters);
    showOnDesktop (popup);
    auto mouse = mouseOn (popup);
    auto click = [&] (juce::Component& c) { mouse.click (c.getBounds().getCentre().toFloat()); };

    EXPECT_TRUE (popup.density.isEnabled());
    EXPECT_TRUE (popup.melodic.isEnabled());
    // Flow order starts disabled because rpReorder defaults to off.
    EXPECT_FALSE (popup.flowOrder.isEnabled());
    EXPECT_EQ (popup.density.getName(), "Cable density");

    click (popup.rollDensity);
    EXPECT_FALSE (popup.density.isEnabled());
    click (popup.rollMelodic);
    EXPECT_FALSE (popup.melodic.isEnabled());

    click (popup.reorder);
    ASSERT_TRUE (popup.flowOrder.isEnabled());
    click (popup.flowOrder);
    EXPECT_TRUE ((bool) state()["rpFlowOrder"]);

    // Unticking reorder disables flow order, which keeps its own state.
    click (popup.reorder);
    // Disabling flow order leaves both its toggle and its key set.
    EXPECT_FALSE (popup.flowOrder.isEnabled());
    EXPECT_TRUE (popup.flowOrder.getToggleState());
    EXPECT_TRUE ((bool) state()["rpFlowOrder"]);

    // After the reset, the roll flags and reorder are off again, so density and melodic are
    // re-enabled and flow order is disabled and unticked.
    mouse.click (popup.resetButton.getBounds().getCentre().toFloat());
    EXPECT_TRUE (popup.density.isEnabled());
    EXPECT_TRUE (popup.melodic.isEnabled());
    EXPECT_FALSE (popup.flowOrder.isEnabled());
    EXPECT_FALSE (popup.flowOrder.getToggleState());
}

TEST_F (PopupFixture, RepatchShowsTheLastRepatchOnlyAfterOne)
{
    velunk::RepatchOptions popup (processor.parameters);
    // The strip where the last-repatch line is drawn. Any pixel beyond 24 of the dark ground
    // counts as ink.
    const juce::Rectangle<int> line { 16, 526, 360, 16 };
    auto ink = [&] { return rig::boundsOfInk (rig::paintToImage (popup), juce::Colour (0xFF1A1A1F), 24, line); };

    EXPECT_TRUE (ink().isEmpty());
    // The same pop-up, not rebuilt, shows the line once randomizePatch has written rpLastDensity.
    processor.randomizePatch (7, true);
    ASSERT_TRUE (state().hasProperty ("rpLastDensity"));
    EXPECT_FALSE (ink().isEmpty());
}

TEST_F (PopupFixture, ReknobAmountStopsAtFivePercent)
{
    velunk::ReknobOptions popup (processor.parameters);
    showOnDesktop (popup);
    EXPECT_NEAR (popup.amount.getValue(), 0.45, 1e-12);
    EXPECT_TRUE (popup.melodic.getToggleState());
    EXPECT_FALSE (popup.animatorSelection.getToggleState());

    const auto b = popup.amount.getBounds();
    // From the slider's centre to 60 px past its left end. The amount stores exactly 0.05.
    mouseOn (popup).dragFromTo (b.getCentre().toFloat(), { (float) b.getX() - 60.0f, (float) b.getCentreY() });
    EXPECT_EQ ((double) state()["rkAmount"], 0.05);
}

//==============================================================================
// The generator reads what the pop-up writes exactly as it reads keys
// written directly: the same seed gives the same patch.
TEST_F (PopupFixture, OptionsSetThroughTheRandomPopupChangeTheNextSeededRollLikeKeysWrittenDirectly)
{
    auto popup = velunk::createRandomOptions (processor.parameters);
    showOnDesktop (*popup);
    auto mouse = mouseOn (*popup);
    // Each click flips its default: randDelay and randomMidi go to false, randCaseVary to true,
    // matching the keys set on the direct processor.
    for (const char* key : { "randDelay", "randomMidi", "randCaseVary" })
        mouse.click (toggleOf (*popup, key)->getBounds().getCentre().toFloat());
    sliderOf (*popup, "randKnobVar")->setValue (0.8, juce::sendNotificationSync);
    sliderOf (*popup, "randStack")->setValue (0.9, juce::sendNotificationSync);
    // Sync notification makes each write happen before setValue returns. The range's two thumbs go
    // to its Min and Max keys.
    sliderOf (*popup, "randPatchMin")->setMinAndMaxValues (0.6, 0.7, juce::sendNotificationSync);
    sliderOf (*popup, "randCaseMin")->setMinAndMaxValues (0.3, 0.5, juce::sendNotificationSync);
    // The unique_ptr deletes the pop-up before any roll, so only what it wrote to the state can
    // matter.
    popup.reset(); // the roll comes after the pop-up has gone
    dispatch();

    // direct gets the same options written straight to its state; untouched keeps every default.
    VelunkProcessor direct, untouched;
    auto& s = direct.parameters.state;
    s.setProperty ("randDelay", false, nullptr);
    s.setProperty ("randomMidi", false, nullptr);
    s.setProperty ("randCaseVary", true, nullptr);
    s.setProperty ("randKnobVar", 0.8, nullptr);
    s.setProperty ("randStack", 0.9, nullptr);
    s.setProperty ("randPatchMin", 0.6, nullptr);
    s.setProperty ("randPatchMax", 0.7, nullptr);
    s.setProperty ("randCaseMin", 0.3, nullptr);
    s.setProperty ("randCaseMax", 0.5, nullptr);

    auto patchOf = [] (VelunkProcessor& p)
    {
        // A patch is compared as text: the cable and cabinet trees as XML, the patch name and
        // idea, and each parameter's normalised value.
        juce::String text = p.parameters.state.getChildWithName ("CABLES").toXmlString()
                          + p.parameters.state.getChildWithName ("CABINET").toXmlString()
                          + p.parameters.state["patchName"].toString() + p.parameters.state["patchIdea"].toString();
        for (auto* parameter : p.getParameters())
            text << juce::String (parameter->getValue()) << ";";
        return text;
    };

    // For each seed, including a negative one, the result must match direct and differ from
    // untouched, which shows the options were actually used.
    for (int seed : { 11, 2024, -5 })
    {
        SCOPED_TRACE (seed);
        processor.randomizePatch (seed, false);
        direct.randomizePatch (seed, false);
        untouched.randomizePatch (seed, false);
        EXPECT_EQ (patchOf (processor), patchOf (direct));
        EXPECT_NE (patchOf (processor), patchOf (untouched));
    }
}

//==============================================================================
TEST_F (PopupFixture, AnimateKnobChoiceRewritesTheOptOutSetAndKnobHeld)
{
    int selections = 0;
    // Only the last callback is given; it counts how often the knob choice changes.
    AnimateOptions popup (processor.parameters, processor.knobSets, nullptr, nullptr, [&] { ++selections; });
    showOnDesktop (popup);
    auto& choice = popup.selection;
    EXPECT_TRUE (choice.customKnobs.getToggleState());
    EXPECT_FALSE (choice.allKnobs.getToggleState());
    EXPECT_FALSE (choice.noKnobs.getToggleState());

    auto mouse = mouseOn (choice);
    auto click = [&] (juce::Component& c) { mouse.click (c.getBounds().getCentre().toFloat()); };

    // Counts float parameters, since "none" must exclude every one of them.
    int floatKnobs = 0;
    for (auto* parameter : processor.getParameters())
        floatKnobs += dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr ? 1 : 0;

    auto& optOut = processor.knobSets.optOut;
    click (choice.noKnobs);
    EXPECT_EQ (state()["animKnobMode"].toString(), "none");
    EXPECT_EQ ((int) optOut.excluded.size(), floatKnobs);
    // knobHeld mirrors the opt-out set's storage form.
    EXPECT_EQ (state()["knobHeld"].toString(), optOut.toStorage());
    EXPECT_FALSE (optOut.isOn ("osc1.coarse"));
    EXPECT_EQ (selections, 1);

    click (choice.allKnobs);
    EXPECT_EQ (state()["animKnobMode"].toString(), "all");
    EXPECT_TRUE (optOut.excluded.empty());
    ASSERT_TRUE (state().hasProperty ("knobHeld"));
    // "all" leaves knobHeld present but empty, as the set is empty.
    EXPECT_EQ (state()["knobHeld"].toString(), "");
    EXPECT_EQ (selections, 2);

    // The set is edited directly. Custom keeps it as it is, yet knobHeld is expected to stay
    // empty.
    optOut.excluded.insert ("osc2.timbre");
    click (choice.customKnobs);
    EXPECT_EQ (state()["animKnobMode"].toString(), "custom");
    EXPECT_EQ (optOut.toStorage(), "osc2.timbre");
    EXPECT_EQ (state()["knobHeld"].toString(), "");
    EXPECT_EQ (selections, 3);

    // Reopened, the choice shows what was stored; an unknown mode is custom.
    for (const auto& [stored, expectAll, expectNone] :
         { std::tuple { "all", true, false }, std::tuple { "none", false, true },
           std::tuple { "sideways", false, false } })
    {
        state().setProperty ("animKnobMode", stored, nullptr);
        // Built on its own, the selection reads animKnobMode when it is made. "sideways" falls
        // through to custom.
        velunk::AnimationKnobSelection reopened (processor.parameters, processor.knobSets, nullptr);
        EXPECT_EQ (reopened.allKnobs.getToggleState(), expectAll) << stored;
        EXPECT_EQ (reopened.noKnobs.getToggleState(), expectNone) << stored;
        EXPECT_EQ (reopened.customKnobs.getToggleState(), ! expectAll && ! expectNone) << stored;
    }
}

TEST_F (PopupFixture, AnimateRollTogglesDisableTheirSlidersAndResetKeepsTheKnobChoice)
{
    int rebuilds = 0;
    // Only the first callback counts here: three option clicks give 3 rebuilds, and the reset
    // gives a fourth.
    AnimateOptions popup (
        processor.parameters, processor.knobSets, [&] { ++rebuilds; }, nullptr, nullptr);
    showOnDesktop (popup);
    auto mouse = mouseOn (popup);
    auto click = [&] (juce::Component& c) { mouse.click (c.getBounds().getCentre().toFloat()); };

    click (popup.amountRandom);
    EXPECT_FALSE (popup.amount.isEnabled());
    EXPECT_TRUE (popup.variance.isEnabled());
    click (popup.varianceRandom);
    EXPECT_FALSE (popup.variance.isEnabled());
    click (popup.melodic);
    EXPECT_EQ (rebuilds, 3);

    // Knob-choice keys set just before the reset must survive it.
    state().setProperty ("animKnobMode", "none", nullptr);
    state().setProperty ("knobHeld", "osc1.coarse", nullptr);
    click (popup.resetButton);
    EXPECT_TRUE (popup.amount.isEnabled());
    EXPECT_TRUE (popup.variance.isEnabled());
    EXPECT_EQ (rebuilds, 4);
    EXPECT_EQ (state()["animKnobMode"].toString(), "none");
    EXPECT_EQ (state()["knobHeld"].toString(), "osc1.coarse");
}

//==============================================================================
// The pop-ups on the editor: opened by a popup press on their buttons, in a
// call-out box (on the case surface, or on the editor where the case is drawn
// small), and driving a running animation.
struct EditorPopupFixture : PopupFixture
{
    juce::CallOutBox* openCallOut()
    {
        auto* box = editor->callOut.getComponent();
        // Null both when no box exists and when one exists but is hidden.
        return box != nullptr && box->isVisible() ? box : nullptr;
    }

    void rightClick (juce::Component& c)
    {
        // A right-button click is the popup press that opens a pop-up.
        mouseOn (c).click (c.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::rightButtonModifier);
        dispatch();
    }
};

TEST_F (EditorPopupFixture, EachDiceButtonOpensItsPopupInACallOutThatAClickOutsideDeletes)
{
    open (true);
    const struct
    {
        juce::Button* button;
        const char* title;
        std::function<bool (juce::Component*)> isItsPopup;
    } dice[] = {
        { &editor->randomButton, "RANDOM",
          [] (juce::Component* c) { return c->findChildWithID ("randPatchMin") != nullptr; } },
        { &editor->repatchButton, "REPATCH",
          [] (juce::Component* c) { return dynamic_cast<velunk::RepatchOptions*> (c) != nullptr; } },
        { &editor->reknobButton, "REKNOB",
          [] (juce::Component* c) { return dynamic_cast<velunk::ReknobOptions*> (c) != nullptr; } },
        { &editor->animateButton, "ANIMATE",
          [] (juce::Component* c) { return dynamic_cast<AnimateOptions*> (c) != nullptr; } },
    };
    // Opening and dismissing a pop-up must add no history entry.
    const auto historyBefore = processor.history.entries.size();

    for (const auto& d : dice)
    {
        SCOPED_TRACE (d.title);
        rightClick (*d.button);
        auto* box = openCallOut();
        ASSERT_NE (box, nullptr);
        ASSERT_EQ (box->getNumChildComponents(), 1);
        auto* popup = box->getChildComponent (0);
        EXPECT_TRUE (d.isItsPopup (popup));

        // The arrow points at the button: the box hangs right below it.
        const auto buttonArea = box->getParentComponent()->getLocalArea (d.button, d.button->getLocalBounds());
        const auto boxArea = box->getBoundsInParent();
        // The box's top must lie below the button's centre and within 20 px of its bottom, and the
        // box must span the button's centre horizontally.
        EXPECT_GT (boxArea.getY(), buttonArea.getCentreY());
        EXPECT_LT (boxArea.getY(), buttonArea.getBottom() + 20);
        EXPECT_LE (boxArea.getX(), buttonArea.getCentreX());
        EXPECT_GE (boxArea.getRight(), buttonArea.getCentreX());

        // A click outside it, here near the editor's top left corner, closes
        // and deletes it.
        juce::Component::SafePointer<juce::Component> boxAlive (box), popupAlive (popup);
        mouseOn (*editor).click ({ 20.0f, 20.0f });
        EXPECT_TRUE (dispatchUntil ([&] { return boxAlive == nullptr && popupAlive == nullptr; }));
        EXPECT_EQ (openCallOut(), nullptr);
        EXPECT_EQ (processor.history.entries.size(), historyBefore);
    }

    // A click outside lands where it was aimed, as with any of the
    // framework's call-outs: on REKNOB it closes the pop-up and re-knobs.
    rightClick (editor->randomButton);
    ASSERT_NE (openCallOut(), nullptr);
    juce::Component::SafePointer<juce::Component> boxAlive (openCallOut());
    mouseOn (editor->reknobButton).click (editor->reknobButton.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (dispatchUntil ([&] { return boxAlive == nullptr; }));
    EXPECT_EQ (processor.history.entries.size(), historyBefore + 2);
}

TEST_F (EditorPopupFixture, AnimatePopupDrivesTheRunningAnimation)
{
    open (true);
    processor.setAnimating (true);
    ASSERT_NE (processor.animator, nullptr);
    ASSERT_FALSE (processor.animator->lanes.empty());

    rightClick (editor->animateButton);
    auto* box = openCallOut();
    ASSERT_NE (box, nullptr);
    auto& popup = dynamic_cast<AnimateOptions&> (*box->getChildComponent (0));
    auto mouse = mouseOn (popup);
    auto click = [&] (juce::Component& c)
    { mouse.click (popup.getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat()); };

    // An option of the lanes builds them anew.
    const int generation = processor.animator->generation;
    click (popup.melodic);
    EXPECT_FALSE ((bool) state()["animMelodic"]);
    EXPECT_EQ (processor.animator->generation, generation + 1);

    // The speed rescales the lanes' rates.
    popup.speed.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ ((double) state()["animSpeed"], 1.0);
    for (const auto& lane : processor.animator->lanes)
        EXPECT_FLOAT_EQ (lane.rateScaled, lane.rate * VelunkProcessor::Animator::speedFactor (1.0f));

    // No knobs leaves no lane and no badge; all knobs brings them back.
    click (popup.selection.noKnobs);
    EXPECT_TRUE (processor.animator->lanes.empty());
    for (const auto& entry : editor->pool)
    {
        if (entry.panel != nullptr)
        {
            EXPECT_FALSE (entry.panel->animSelected) << entry.key;
        }
    }
    click (popup.selection.allKnobs);
    EXPECT_FALSE (processor.animator->lanes.empty());

    // With the animation off, a change only writes the state.
    processor.setAnimating (false);
    const int stopped = processor.animator->generation;
    click (popup.amountRandom);
    EXPECT_TRUE ((bool) state()["animAmountRandom"]);
    EXPECT_EQ (processor.animator->generation, stopped);
}

// The host may delete the editor while a pop-up is open: the box goes with
// the case surface and nothing calls into the dead editor.
TEST_F (EditorPopupFixture, ClosingTheEditorWithAPopupOpenDeletesThePopup)
{
    open (true);
    // Member pointers run the test for both buttons in turn. The editor is reopened after each
    // close.
    for (auto button : { &VelunkEditor::animateButton, &VelunkEditor::randomButton })
    {
        rightClick ((*editor).*button);
        juce::Component::SafePointer<juce::Component> popup (openCallOut()->getChildComponent (0));
        ASSERT_NE (popup, nullptr);
        close();
        // The pop-up must be deleted along with the editor, possibly after the message loop runs.
        EXPECT_TRUE (dispatchUntil ([&] { return popup == nullptr; }));
        open (true);
    }
}

} // namespace
