// The patch morpher: program-slot references, the random pick for an empty
// slot, the load that keeps every Flight Computer's settings, the smoothstep
// glide and how recorded changes and history steps stop it. The timer is
// stopped and its callback driven by hand, so no test waits on real time.

#include <processor/Morpher.h>
#include <presets/PatchLibrary.h>
#include <presets/Presets.h>
#include <presets/UserFolderFixture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
class PatchMorpher : public velunk::test::UserFolderFixture
{
protected:
    void SetUp() override
    {
        UserFolderFixture::SetUp();
        processor = std::make_unique<VelunkProcessor>();
        processor->morpher->stopTimer();
        setPlain ("prgA.morph", 0.0f);
    }

    void TearDown() override
    {
        processor.reset();
        UserFolderFixture::TearDown();
    }

    VelunkProcessor& p() { return *processor; }
    VelunkProcessor::Morpher& morpher() { return *processor->morpher; }
    velunk::FlightComputer& computer() { return *processor->prgModules[0]; }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* prm = p().parameters.getParameter (id);
        EXPECT_NE (prm, nullptr) << id;
        return *prm;
    }

    void setPlain (const juce::String& id, float value)
    {
        auto& prm = param (id);
        prm.setValueNotifyingHost (prm.convertTo0to1 (value));
    }

    void setNormalised (const juce::String& id, float value) { param (id).setValueNotifyingHost (value); }
    float normalised (const juce::String& id) { return param (id).getValue(); }

    // What the audio thread does on a step or a program change.
    void selectSlot (int slot)
    {
        computer().slot.store (slot);
        computer().changeCount.fetch_add (1);
    }

    void tick() { morpher().timerCallback(); }

    // Normalised values by ID: the Flight Computers' parameters or the rest,
    // optionally only the float knobs (the ones that glide).
    std::map<juce::String, float> valuesWhere (bool flightComputers, bool floatsOnly = false)
    {
        std::map<juce::String, float> values;
        for (auto* prm : p().getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (prm))
                if (withId->getParameterID().startsWith ("prg") == flightComputers
                    && (! floatsOnly || dynamic_cast<juce::AudioParameterFloat*> (prm) != nullptr))
                    values[withId->getParameterID()] = prm->getValue();
        return values;
    }

    juce::File libraryRoot() const { return qorv::PatchLibrary::root(); }

    // A patch file made by a second processor, so its knobs differ from the
    // patch under test wherever the caller set them.
    juce::File writePatch (const juce::File& file, const std::function<void (VelunkProcessor&)>& edit)
    {
        VelunkProcessor other;
        other.morpher->stopTimer();
        edit (other);
        auto xml = other.createPatchXml();
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (xml->writeTo (file));
        return file;
    }

    // A float knob that factory patch k names, and the normalised value it
    // gets there (a later entry for the same ID wins).
    std::pair<juce::String, float> namedKnob (int k)
    {
        const auto& params = presets::factory()[(size_t) k].params;
        for (const auto& [id, value] : params)
        {
            auto* knob = dynamic_cast<juce::AudioParameterFloat*> (p().parameters.getParameter (id));
            if (knob == nullptr || id.startsWith ("prg"))
                continue;
            auto last = value;
            for (const auto& [other, v] : params)
                if (other == id)
                    last = v;
            return { id, knob->convertTo0to1 (last) };
        }
        ADD_FAILURE() << "factory patch " << k << " names no float knob";
        return {};
    }

    std::unique_ptr<VelunkProcessor> processor;
};
} // namespace

//==============================================================================
TEST_F (PatchMorpher, FactoryReferencesLoadTheClampedIndex)
{
    const auto last = (int) presets::factory().size() - 1;
    ASSERT_GT (last, 10);

    const struct
    {
        const char* ref;
        int program;
    } cases[] = {
        { "f:5", 5 }, { "f:500", last }, { "f:-3", 0 }, { "f:x", 0 }, { "f: 7", 7 }, { "zz9", 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ref);
        p().applyPreset (c.program == 60 ? 61 : 60);
        setPlain ("prgA.morph", 0.0f);
        p().setSlotRef (2, c.ref);

        selectSlot (2);
        tick();

        EXPECT_EQ (computer().currentSlot.load(), 2);
        EXPECT_EQ (p().getCurrentProgram(), c.program);
        const auto [id, target] = namedKnob (c.program);
        EXPECT_NEAR (normalised (id), target, 1.0e-6f) << id;
        EXPECT_EQ (p().slotRef (2), c.ref) << "a present reference is kept as written";
    }
}

TEST_F (PatchMorpher, SlotReferencesLiveInTheState)
{
    p().setSlotRef (7, "f:12");
    EXPECT_EQ (p().parameters.state.getProperty ("prgSlot7").toString(), "f:12");
    EXPECT_EQ (p().slotRef (7), "f:12");
    EXPECT_EQ (p().slotRef (6), "");

    auto xml = p().createPatchXml();
    VelunkProcessor other;
    other.morpher->stopTimer();
    other.loadStateFromXml (*xml);
    EXPECT_EQ (other.slotRef (7), "f:12");
}

TEST_F (PatchMorpher, AnEmptySlotPicksOnceAndKeepsItsPick)
{
    const auto file = writePatch (libraryRoot().getChildFile ("FX").getChildFile ("Drift.qzp"),
                                  [] (VelunkProcessor&) {});
    const auto numFactory = (int) presets::factory().size();

    // Every slot empty: each first visit picks, repeatably for a new morpher.
    std::vector<juce::String> picks;
    for (int slot = 0; slot < 8; ++slot)
    {
        selectSlot (slot);
        tick();
        const auto ref = p().slotRef (slot);
        ASSERT_TRUE (ref.startsWith ("f:") || ref == "l:" + file.getFullPathName()) << ref;
        if (ref.startsWith ("f:"))
        {
            const auto k = ref.substring (2).getIntValue();
            EXPECT_TRUE (k >= 0 && k < numFactory) << ref;
            EXPECT_EQ (ref, "f:" + juce::String (k));
            EXPECT_EQ (p().getCurrentProgram(), k);
        }
        picks.push_back (ref);
    }
    EXPECT_EQ (morpher().pickCounter, 8);

    // Later visits follow the stored reference and pick nothing new.
    for (int slot : { 3, 0, 3 })
    {
        selectSlot (slot);
        tick();
        EXPECT_EQ (p().slotRef (slot), picks[(size_t) slot]);
    }
    EXPECT_EQ (morpher().pickCounter, 8);

    VelunkProcessor again;
    again.morpher->stopTimer();
    for (int slot = 0; slot < 8; ++slot)
    {
        again.prgModules[0]->slot.store (slot);
        again.prgModules[0]->changeCount.fetch_add (1);
        again.morpher->timerCallback();
        EXPECT_EQ (again.slotRef (slot), picks[(size_t) slot]) << "slot " << slot;
    }
}

TEST_F (PatchMorpher, APickCanNameALibraryPatchAndLoadsIt)
{
    const auto file = writePatch (libraryRoot().getChildFile ("Spectral").getChildFile ("Nebula.qzp"),
                                  [] (VelunkProcessor& other) { other.applyPreset (30); });
    const auto numFactory = (int) presets::factory().size();

    // Each pick draws from a generator seeded by the slot and the pick count;
    // find the count whose draw for slot 4 lands past the factory table.
    int count = 0;
    while (juce::Random ((juce::int64) (977 * 4 + 40503 * (count + 1))).nextInt (numFactory + 1) != numFactory)
        ++count;
    ASSERT_LT (count, 10000);

    morpher().pickCounter = count;
    selectSlot (4);
    tick();
    EXPECT_EQ (morpher().pickCounter, count + 1);
    EXPECT_EQ (p().slotRef (4), "l:" + file.getFullPathName());
    EXPECT_EQ (p().getCurrentProgram(), 30) << "the file's patch has loaded";
    const auto [id, target] = namedKnob (30);
    EXPECT_NEAR (normalised (id), target, 1.0e-6f);
}

TEST_F (PatchMorpher, FlightComputersKeepTheirSettingsWhateverTheTargetHolds)
{
    // The library patch brings Flight Computer settings and slot references of
    // its own; the factory patch returns every parameter to its default.
    const auto file = writePatch (libraryRoot().getChildFile ("Melodic").getChildFile ("Orbiter.qzp"),
                                  [] (VelunkProcessor& other)
                                  {
                                      for (auto* prm : other.getParameters())
                                          if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (prm))
                                              if (withId->getParameterID().startsWith ("prg"))
                                                  prm->setValueNotifyingHost (0.9f);
                                      other.setSlotRef (5, "f:9");
                                      other.setSlotRef (1, "f:3");
                                  });

    for (auto* prm : p().getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (prm))
            if (withId->getParameterID().startsWith ("prg"))
                prm->setValueNotifyingHost (0.3f);
    setPlain ("prgA.morph", 0.0f);
    const auto kept = valuesWhere (true);
    ASSERT_GT (kept.size(), 100u);

    const auto libraryRef = "l:" + file.getFullPathName();
    p().setSlotRef (1, libraryRef);

    selectSlot (1);
    tick();
    EXPECT_EQ (valuesWhere (true), kept);
    EXPECT_EQ (p().slotRef (5), "f:9") << "the file's own references come with it";
    EXPECT_EQ (p().slotRef (1), libraryRef) << "the slot just followed keeps its reference";

    p().setSlotRef (2, "f:4");
    selectSlot (2);
    tick();
    EXPECT_EQ (p().getCurrentProgram(), 4);
    EXPECT_EQ (valuesWhere (true), kept);
}

TEST_F (PatchMorpher, KnobsGlideBySmoothstepAndArriveWhenTheTimeIsUp)
{
    const int k = 5;
    const auto [id, target] = namedKnob (k);
    const auto start = target < 0.5f ? 1.0f : 0.0f;
    setNormalised (id, start);
    setPlain ("prgA.morph", 4.0f);
    p().setSlotRef (0, "f:" + juce::String (k));

    const auto knobs = valuesWhere (false, true);
    selectSlot (0);
    tick();
    EXPECT_TRUE (morpher().running);
    EXPECT_EQ (p().getCurrentProgram(), k) << "the rest of the patch has loaded";
    const auto now = valuesWhere (false, true);
    for (const auto& [knobId, value] : knobs)
        EXPECT_NEAR (now.at (knobId), value, 1.0e-6f) << knobId << " starts where it was";

    // 4 s at 30 ticks a second: the target arrives at the 120th tick, along a
    // smoothstep (a quarter of the way in time covers 15.6 % of the distance).
    const auto expectAt = [&] (double t)
    {
        const auto s = t * t * (3.0 - 2.0 * t);
        return (float) (start + (target - start) * s);
    };
    for (int i = 1; i < 120; ++i)
    {
        tick();
        if (i % 30 == 0)
        {
            EXPECT_NEAR (normalised (id), expectAt (i / 120.0), 0.0006) << "tick " << i;
        }
        EXPECT_TRUE (morpher().running) << "tick " << i;
    }
    EXPECT_NE (normalised (id), target);

    tick();
    EXPECT_FALSE (morpher().running);
    EXPECT_NEAR (normalised (id), target, 1.0e-6f);
}

TEST_F (PatchMorpher, EveryKnobThatMovesEndsExactlyOnItsTargetAndListenersHearIt)
{
    // What a plug-in wrapper hears of each parameter, last.
    struct LastHeard : juce::AudioProcessorListener
    {
        std::map<int, float> values;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            values[index] = value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } heard;

    p().applyPreset (12);
    setPlain ("prgA.morph", 1.0f);
    p().setSlotRef (0, "f:40");
    selectSlot (0);
    tick();
    ASSERT_TRUE (morpher().running);
    const auto from = morpher().from;
    const auto to = morpher().to;
    ASSERT_EQ (from.size(), to.size());

    p().addListener (&heard);
    int ticks = 0;
    while (morpher().running && ticks < 1000)
    {
        tick();
        ++ticks;
    }
    p().removeListener (&heard);
    ASSERT_FALSE (morpher().running);
    EXPECT_EQ (ticks, 30);

    size_t moved = 0;
    for (size_t i = 0; i < to.size(); ++i)
    {
        if (from[i].second == to[i].second)
            continue;
        ++moved;
        auto* knob = to[i].first;
        const auto target = to[i].second;
        // On the target, short of the float rounding of setting a value
        // back (a value read and set again may come back an ulp apart).
        EXPECT_NEAR (knob->getValue(), target, 1.0e-6f) << knob->getParameterID();
        const auto it = heard.values.find (knob->getParameterIndex());
        ASSERT_NE (it, heard.values.end()) << knob->getParameterID() << " moved unheard";
        EXPECT_EQ (it->second, knob->getValue())
            << knob->getParameterID() << ": the last value heard is not the one it holds";
    }
    EXPECT_GT (moved, 20u) << "the two patches differ too little to tell";

    // A second later every knob that moved is told again as it stands, for a
    // host that dropped messages while the glide flooded it; once.
    heard.values.clear();
    p().addListener (&heard);
    for (int i = 1; i < VelunkProcessor::Morpher::retellTicks; ++i)
        tick();
    EXPECT_TRUE (heard.values.empty()) << "told again too early";
    tick();
    EXPECT_EQ (heard.values.size(), moved);
    for (size_t i = 0; i < to.size(); ++i)
    {
        if (from[i].second != to[i].second)
        {
            EXPECT_EQ (heard.values[to[i].first->getParameterIndex()], to[i].first->getValue())
                << to[i].first->getParameterID();
        }
    }
    heard.values.clear();
    for (int i = 0; i < 2 * VelunkProcessor::Morpher::retellTicks; ++i)
        tick();
    EXPECT_TRUE (heard.values.empty()) << "told more than once";
    p().removeListener (&heard);
}

TEST_F (PatchMorpher, ShortMorphTimesSwitchAtOnce)
{
    for (const auto seconds : { 0.0f, 0.015f })
    {
        SCOPED_TRACE (seconds);
        const auto [id, target] = namedKnob (7);
        setNormalised (id, target < 0.5f ? 1.0f : 0.0f);
        setPlain ("prgA.morph", seconds);
        p().setSlotRef (3, "f:7");

        selectSlot (3);
        tick();
        EXPECT_FALSE (morpher().running);
        EXPECT_NEAR (normalised (id), target, 1.0e-6f);
    }
}

TEST_F (PatchMorpher, RecordedChangesAndHistoryStepsStopAMorphWhereItIs)
{
    const auto [id, target] = namedKnob (9);
    setNormalised (id, target < 0.5f ? 1.0f : 0.0f);
    setPlain ("prgA.morph", 2.0f);
    p().setSlotRef (0, "f:9");
    p().setSlotRef (4, "f:11");

    const auto startMorph = [&]
    {
        selectSlot (0);
        tick();
        for (int i = 0; i < 30; ++i)
            tick();
        ASSERT_TRUE (morpher().running);
    };

    // A recorded edit; a slot change made meanwhile is not acted on.
    startMorph();
    const auto halfway = normalised (id);
    p().performPatchChange ([&] { selectSlot (4); });
    EXPECT_FALSE (morpher().running);
    EXPECT_TRUE (morpher().from.empty() && morpher().to.empty());
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ (normalised (id), halfway);
    EXPECT_EQ (computer().currentSlot.load(), 0);
    EXPECT_EQ (p().getCurrentProgram(), 9);

    // A history step, with a slot change just before it.
    startMorph();
    selectSlot (4);
    ASSERT_TRUE (p().stepPatchHistory (-1));
    EXPECT_FALSE (morpher().running);
    const auto loaded = normalised (id);
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ (normalised (id), loaded);
    EXPECT_EQ (computer().currentSlot.load(), 0);
}

TEST_F (PatchMorpher, HostileLibraryReferencesEmptyTheSlotWithoutReading)
{
    const auto root = libraryRoot();
    const auto fx = root.getChildFile ("FX");
    const auto outside = writePatch (home.getChildFile ("elsewhere").getChildFile ("Bait.qzp"),
                                     [] (VelunkProcessor& other) { other.applyPreset (30); });
    const auto notQzp = writePatch (fx.getChildFile ("Bait.xml"),
                                    [] (VelunkProcessor& other) { other.applyPreset (30); });
    const auto inside = writePatch (fx.getChildFile ("Inside.qzp"),
                                    [] (VelunkProcessor& other) { other.applyPreset (30); });
    const auto folder = fx.getChildFile ("Folder.qzp");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    juce::StringArray refs {
        "l:" + outside.getRelativePathFrom (juce::File::getCurrentWorkingDirectory()),
        "l:elsewhere/Bait.qzp",
        "l:~/" + inside.getRelativePathFrom (home),
        "l:" + inside.getRelativePathFrom (juce::File::getCurrentWorkingDirectory()),
        "l:" + outside.getFullPathName(),
        "l:" + fx.getFullPathName() + "/../../../elsewhere/Bait.qzp",
        "l:" + notQzp.getFullPathName(),
        "l:" + folder.getFullPathName(),
        "l:/dev/zero",
        "l:",
        "l:" + fx.getChildFile ("Missing.qzp").getFullPathName(),
    };

#if ! JUCE_WINDOWS
    // Opening a pipe for reading would block until a writer comes.
    const auto pipe = fx.getChildFile ("Pipe.qzp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    refs.add ("l:" + pipe.getFullPathName());

    // Past the size cap (sparse, so it costs no disk).
    const auto huge = fx.getChildFile ("Huge.qzp");
    ASSERT_TRUE (huge.create().wasOk());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), qorv::PatchLibrary::maxPatchFileBytes + 1), 0);
    refs.add ("l:" + huge.getFullPathName());
#endif

    p().applyPreset (2);
    setPlain ("prgA.morph", 1.0f);
    const auto before = valuesWhere (false);

    for (const auto& ref : refs)
    {
        SCOPED_TRACE (ref);
        p().setSlotRef (6, ref);
        selectSlot (6);
        tick();
        EXPECT_EQ (p().slotRef (6), "");
        EXPECT_FALSE (morpher().running);
        EXPECT_EQ (p().getCurrentProgram(), 2);
        EXPECT_EQ (valuesWhere (false), before);
        tick();
        EXPECT_EQ (valuesWhere (false), before);
    }
}

TEST_F (PatchMorpher, MidiProgramChangesGlideToTheSlotsPatch)
{
    p().prepareToPlay (48000.0, 256);
    const auto [id, target] = namedKnob (9);
    setNormalised (id, target < 0.5f ? 1.0f : 0.0f);
    setPlain ("prgA.morph", 1.0f);
    p().setSlotRef (2, "f:9");

    // Two program changes before one tick make one morph, to the later slot:
    // slot 1 is empty, and a visit would have picked a patch for it.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 1), 0);
    p().processBlock (buffer, midi);
    midi.clear();
    midi.addEvent (juce::MidiMessage::programChange (1, 2), 0);
    p().processBlock (buffer, midi);

    tick();
    EXPECT_EQ (computer().currentSlot.load(), 2);
    EXPECT_EQ (p().slotRef (1), "");
    EXPECT_EQ (morpher().pickCounter, 0);
    EXPECT_TRUE (morpher().running);

    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_FALSE (morpher().running);
    EXPECT_NEAR (normalised (id), target, 1.0e-6f);
    EXPECT_EQ (p().getCurrentProgram(), 9);
}
