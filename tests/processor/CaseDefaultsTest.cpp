// The case defaults, the resolution of the stored case list into placements
// and the placed hints that make placed modules run.

#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

namespace
{
using Placements = std::vector<std::pair<juce::String, int>>;

// One processor serves the whole suite, so each test must leave the case as it found it.
class CaseDefaults : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { processor = new VelunkProcessor(); }
    static void TearDownTestSuite()
    {
        delete processor;
        processor = nullptr;
    }

    void TearDown() override
    {
        // Back to the defaults for the next test.
        processor->parameters.state.removeChild (processor->parameters.state.getChildWithName ("CABINET"), nullptr);
        // After the CABINET child is removed, the defaults rebuild it and the hints are refreshed,
        // so the graph's placed and active flags match the default case again.
        processor->ensureCabinetDefaults();
        processor->refreshPlacedHints();
    }

    // Writes size and module list straight into the CABINET child, which getPlacements resolves on
    // each call.
    static void setCase (int size, const juce::String& list)
    {
        auto cabinet = processor->parameters.state.getChildWithName ("CABINET");
        cabinet.setProperty ("size", size, nullptr);
        cabinet.setProperty ("modules", list, nullptr);
    }

    static VelunkProcessor* processor;
};

VelunkProcessor* CaseDefaults::processor = nullptr;
} // namespace

TEST_F (CaseDefaults, TheDefaultCaseResolvesThroughTheProcessor)
{
    // The default case places 17 modules; slots 10, 16, 17 and 19 stay empty.
    const Placements expected = {
        { "midi", 0 },  { "osc1", 1 }, { "osc2", 2 }, { "osc3", 3 }, { "envA", 4 },  { "envB", 5 },
        { "lpgA", 6 },  { "lpgB", 7 }, { "fltA", 8 }, { "spcA", 9 }, { "dlyA", 11 }, { "revA", 12 },
        { "souA", 13 }, { "out", 14 }, { "seq", 15 }, { "kbd", 18 }, { "rotA", 20 },
    };
    EXPECT_EQ (processor->getPlacements(), expected);
    EXPECT_EQ (processor->getPlacedModules().joinIntoString (","),
               "midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA");

    setCase (12, "seq@5,osc1@0,osc2@0");
    // The requested slots are not taken as given: in a 12-slot case seq@5, osc1@0 and osc2@0 end
    // up at 0, 2 and 3, in list order.
    EXPECT_EQ (processor->getPlacements(), (Placements { { "seq", 0 }, { "osc1", 2 }, { "osc2", 3 } }));
    EXPECT_EQ (VelunkProcessor::moduleWidth ("loopC"), 2);
    // Width is looked up by key: loopC takes 2 slots, osc12 takes 1.
    EXPECT_EQ (VelunkProcessor::moduleWidth ("osc12"), 1);
}

TEST_F (CaseDefaults, MissingPartsOfTheCaseGetTheirDefaultsOnly)
{
    auto& state = processor->parameters.state;

    state.removeChild (state.getChildWithName ("CABINET"), nullptr);
    // Asking for the size with no CABINET child rebuilds it with size 24 and the default list.
    EXPECT_EQ (processor->getCaseSize(), 24);
    EXPECT_EQ (state.getChildWithName ("CABINET")["modules"].toString(),
               "midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA");

    auto cabinet = state.getChildWithName ("CABINET");
    cabinet.setProperty ("size", 12, nullptr);
    cabinet.removeProperty ("modules", nullptr);
    // Only what is missing is filled: the list comes back and the size 12 stays.
    processor->ensureCabinetDefaults();
    EXPECT_EQ ((int) cabinet["size"], 12);
    EXPECT_TRUE (cabinet.hasProperty ("modules"));

    cabinet.setProperty ("modules", "", nullptr);
    cabinet.removeProperty ("size", nullptr);
    // An empty list counts as present and is kept, while a missing size returns to 24.
    processor->ensureCabinetDefaults();
    EXPECT_EQ ((int) cabinet["size"], 24);
    EXPECT_EQ (cabinet["modules"].toString(), "");
}

TEST_F (CaseDefaults, PlacedModulesRunEvenOutsideTheCase)
{
    auto& p = *processor;
    const auto isPlaced = [&p] (const char* key)
    {
        // The placed and active arrays are read under the graph's live lock, indexed by module
        // key.
        const juce::SpinLock::ScopedLockType live (p.graph.liveLock);
        return p.graph.placed[(size_t) p.indexForKey (key)] != 0;
    };
    const auto isActive = [&p] (const char* key)
    {
        const juce::SpinLock::ScopedLockType live (p.graph.liveLock);
        return p.graph.active[(size_t) p.indexForKey (key)] != 0;
    };

    // A 6-slot case with an unknown key and loopC asked for slot 40: the known modules are still
    // placed and run.
    setCase (6, "mixB,loopC@40,nosuch,spcL");
    p.refreshPlacedHints();

    for (const char* key : { "mixB", "loopC", "spcL" })
    {
        EXPECT_TRUE (isPlaced (key)) << key;
        EXPECT_TRUE (isActive (key)) << key;
    }
    // Default modules left out of the list are neither placed nor active.
    for (const char* key : { "osc2", "seq", "rotA" })
    {
        EXPECT_FALSE (isPlaced (key)) << key;
        EXPECT_FALSE (isActive (key)) << key;
    }
    // Still active through the default cables and the always-on marks.
    for (const char* key : { "osc1", "revA", "midi", "out", "prgQ" })
        EXPECT_TRUE (isActive (key)) << key;
}
