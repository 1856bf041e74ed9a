// The host program interface over the factory patch table, and what applying
// a program replaces: parameters, cables, case contents and the patch name.

#include <frame/Ports.h>
#include <processor/PluginProcessor.h>
#include <presets/Presets.h>

#include <gtest/gtest.h>

namespace
{

// One cable named by module keys instead of graph indices, so that cables read from the live
// graph, from the saved state and from the preset layout table can be compared with == across the
// three sources.
struct CableKeys
{
    juce::String sourceKey;
    int sourcePort;
    juce::String destinationKey;
    int destinationPort;
    bool operator== (const CableKeys& o) const
    {
        return sourceKey == o.sourceKey && sourcePort == o.sourcePort && destinationKey == o.destinationKey
            && destinationPort == o.destinationPort;
    }
};

// gtest prints mismatched vectors through this, showing each cable as
// sourceKey.sourcePort->destinationKey.destinationPort.
std::ostream& operator<< (std::ostream& os, const CableKeys& c)
{
    return os << c.sourceKey << "." << c.sourcePort << "->" << c.destinationKey << "." << c.destinationPort;
}

// Each test gets a new processor, so no program, cable or callback carries over from another test.
class Programs : public ::testing::Test
{
protected:
    std::unique_ptr<VelunkProcessor> processor = std::make_unique<VelunkProcessor>();

    // Reads the plain value in the parameter's own range, not the normalised one, so it compares
    // directly with the numbers in the preset table.
    float value (const juce::String& id) { return processor->parameters.getRawParameterValue (id)->load(); }

    // The stored default is normalised; converting it back puts it in the same units that value()
    // returns.
    float defaultOf (const juce::String& id)
    {
        auto* p = processor->parameters.getParameter (id);
        return p->convertFrom0to1 (p->getDefaultValue());
    }

    // Goes through the normalised value as a host would, so the range's conversion decides what
    // the parameter finally holds.
    void set (const juce::String& id, float v)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // Graph indices are turned into keys with keyForIndex; the vector keeps copyCables' order, so
    // comparing vectors also checks that order.
    std::vector<CableKeys> graphCables()
    {
        std::vector<CableKeys> result;
        for (const auto& c : processor->graph.copyCables())
            result.push_back (
                { processor->keyForIndex (c.srcModule), c.srcPort, processor->keyForIndex (c.dstModule), c.dstPort });
        return result;
    }

    // The CABLES children store each cable as the properties sk, sp, dk and dp.
    std::vector<CableKeys> stateCables()
    {
        std::vector<CableKeys> result;
        for (const auto& c : processor->parameters.state.getChildWithName ("CABLES"))
            result.push_back ({ c["sk"].toString(), (int) c["sp"], c["dk"].toString(), (int) c["dp"] });
        return result;
    }

    // Static because it reads only the preset table and never the processor.
    static std::vector<CableKeys> layoutCables (int layout)
    {
        std::vector<CableKeys> result;
        for (const auto& c : presets::layoutCables (layout))
            result.push_back ({ c.sourceKey, c.sourcePort, c.destinationKey, c.destinationPort });
        return result;
    }

    juce::ValueTree cabinet() { return processor->parameters.state.getChildWithName ("CABINET"); }
    // The "modules" property is one comma-separated string of module keys.
    juce::String caseList() { return cabinet()["modules"].toString(); }
};

TEST_F (Programs, CountAndNames)
{
    auto& p = *processor;
    // 112 programs make the valid indices 0 to 111, so 112 and -1 below fall outside the table and
    // get an empty name.
    EXPECT_EQ (p.getNumPrograms(), 112);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Melodic / Prime Emitter");
    EXPECT_EQ (p.getProgramName (16), "Sequences / Star Chart");
    EXPECT_EQ (p.getProgramName (81), "FX / Klaxon");
    EXPECT_EQ (p.getProgramName (111), "Spectral / Star Spectrum");
    EXPECT_EQ (p.getProgramName (112), "");
    EXPECT_EQ (p.getProgramName (-1), "");

    // Renaming is ignored: the name still comes from the factory table.
    p.changeProgramName (3, "Renamed");
    EXPECT_EQ (p.getProgramName (3), "Melodic / Quartz Chime");
}

TEST_F (Programs, ApplyPresetReplacesKnobsCablesCaseAndName)
{
    auto& p = *processor;
    auto& state = p.parameters.state;

    // Leftovers of an earlier patch: a knob the program does not name, a
    // stray cable, a different case list and size, a generated name.
    set ("osc5.timbre", 9.0f);
    set ("envA1.decay", 4.0f);
    p.graph.addCable (
        { p.indexForKey ("osc7"), velunk::ports::osc::out::final, p.indexForKey ("out"), velunk::ports::out::in::in2 });
    cabinet().setProperty ("modules", "osc7,out", nullptr);
    cabinet().setProperty ("size", 12, nullptr);
    state.setProperty ("patchName", "Old Name", nullptr);
    state.setProperty ("patchIdea", "old idea", nullptr);

    // What each notification sees tells the order of the steps.
    int patchCalls = 0, caseCalls = 0;
    p.onPatchChanged = [&]
    {
        ++patchCalls;
        EXPECT_EQ (caseCalls, 0);
        EXPECT_FLOAT_EQ (value ("envA1.decay"), 0.55f); // the list is applied before the cables
        EXPECT_EQ (caseList(), "osc7,out");             // the case follows the cables
        EXPECT_TRUE (state.hasProperty ("patchName"));
    };
    p.onCabinetChanged = [&]
    {
        ++caseCalls;
        EXPECT_EQ (patchCalls, 1);
        EXPECT_EQ (graphCables(), layoutCables (0));
        EXPECT_TRUE (state.hasProperty ("patchName")); // the name goes last
        EXPECT_EQ (p.getCurrentProgram(), 0);
    };

    p.applyPreset (1); // "Ion Injector"
    EXPECT_EQ (patchCalls, 1);
    EXPECT_EQ (caseCalls, 1);

    // A knob the program does not list goes back to its default rather than keeping the leftover
    // 9.0.
    EXPECT_FLOAT_EQ (value ("osc5.timbre"), defaultOf ("osc5.timbre"));
    EXPECT_FLOAT_EQ (value ("envA1.decay"), 0.55f); // the later of two entries wins
    EXPECT_FLOAT_EQ (value ("osc1.modindex"), 8.5f);
    EXPECT_FLOAT_EQ (value ("revA.damp"), 1000.0f); // 1.5 is clamped into the range
    EXPECT_FLOAT_EQ (value ("osc1.order"), 1.0f);

    EXPECT_EQ (graphCables(), layoutCables (0));
    EXPECT_EQ (stateCables(), layoutCables (0));
    EXPECT_EQ (caseList(), "midi,kbd,osc1,envA,lpgA,revA,out");
    // Only the module list is replaced; the case size set above survives the program.
    EXPECT_EQ ((int) cabinet()["size"], 12);
    EXPECT_FALSE (state.hasProperty ("patchName"));
    EXPECT_FALSE (state.hasProperty ("patchIdea"));
    EXPECT_EQ (p.getCurrentProgram(), 1);

    // Out of the table: nothing changes, nobody is told.
    set ("osc5.timbre", 9.0f);
    p.applyPreset (112);
    p.applyPreset (-1);
    EXPECT_EQ (patchCalls, 1);
    EXPECT_FLOAT_EQ (value ("osc5.timbre"), 9.0f);
    EXPECT_EQ (p.getCurrentProgram(), 1);

    // The lambdas hold references to this test's locals, so they are cleared before those locals
    // go out of scope.
    p.onPatchChanged = nullptr;
    p.onCabinetChanged = nullptr;
}

TEST_F (Programs, SetCurrentProgramIgnoresTheCurrentIndex)
{
    auto& p = *processor;
    p.setCurrentProgram (5);
    EXPECT_EQ (p.getCurrentProgram(), 5);

    set ("osc1.timbre", 9.5f);
    // Calling with the current index is a no-op, so a host repeating the call does not wipe the
    // user's edits.
    p.setCurrentProgram (5); // the same index keeps the edit
    EXPECT_FLOAT_EQ (value ("osc1.timbre"), 9.5f);

    p.setCurrentProgram (6);
    EXPECT_EQ (p.getCurrentProgram(), 6);
    EXPECT_NE (value ("osc1.timbre"), 9.5f);

    // An index outside the table is ignored and the current program stays at 6.
    p.setCurrentProgram (500);
    EXPECT_EQ (p.getCurrentProgram(), 6);
}

TEST_F (Programs, LayoutOperationsOutsideTheTable)
{
    auto& p = *processor;
    for (int layout : { 0, 7, -1 })
    {
        // Layout 2 goes in first, so that a fallback to layout 0 shows up as a real change; here 7
        // and -1 end up with layout 0's cables, just as 0 does.
        p.installPresetCables (2);
        p.installPresetCables (layout);
        EXPECT_EQ (graphCables(), layoutCables (0)) << layout;
    }

    p.setCabinetForLayout (2);
    EXPECT_EQ (caseList(), "osc1,osc2,envA,lpgA,fltA,souA,revA,out");
    p.setCabinetForLayout (7);
    // Unlike the cables, an out-of-range layout leaves the case list as it was.
    p.setCabinetForLayout (-1);
    EXPECT_EQ (caseList(), "osc1,osc2,envA,lpgA,fltA,souA,revA,out");

    // The Translator is not placed in the Drone case but still runs.
    const juce::SpinLock::ScopedLockType live (p.graph.liveLock);
    EXPECT_TRUE (p.graph.active[(size_t) p.midiIndex]);
    EXPECT_TRUE (p.graph.active[(size_t) p.indexForKey ("souA")]);
}

// Every factory patch applies whole: every listed cable is accepted, the case
// holds the layout's modules, and each parameter ends at its last entry's
// value as the parameter's range takes it.
TEST_F (Programs, EveryFactoryPatchAppliesCleanly)
{
    auto& p = *processor;
    const auto& table = presets::factory();

    for (int i = 0; i < (int) table.size(); ++i)
    {
        const auto& def = table[(size_t) i];
        p.applyPreset (i);
        const auto layout = (int) def.layout;
        ASSERT_EQ (graphCables(), layoutCables (layout)) << def.name;
        EXPECT_EQ (caseList(), presets::layoutCaseList (layout)) << def.name;

        // The map keeps the later of two entries for the same id, which is how envA1.decay ends at
        // 0.55 in the test above.
        std::map<juce::String, float> last;
        for (const auto& [id, v] : def.params)
            last[id] = v;
        for (const auto& [id, v] : last)
        {
            auto* param = p.parameters.getParameter (id);
            ASSERT_NE (param, nullptr) << id;
            const auto& range = param->getNormalisableRange();
            // Normalising and converting back gives the value the parameter can actually hold
            // after clamping and snapping. The tolerance is 1e-5 of the range's span; a range of 0
            // to 10, for example, allows 1e-4.
            EXPECT_NEAR (value (id), param->convertFrom0to1 (param->convertTo0to1 (v)),
                         (range.end - range.start) * 1.0e-5f)
                << def.name << " " << id;
        }

        // Everything placed runs.
        const juce::SpinLock::ScopedLockType live (p.graph.liveLock);
        // Each key of the layout's case list is split out at the commas and checked for an active
        // module.
        for (const auto& key : juce::StringArray::fromTokens (presets::layoutCaseList (layout), ",", ""))
            EXPECT_TRUE (p.graph.active[(size_t) p.indexForKey (key)]) << def.name << " " << key;
    }
}

} // namespace
