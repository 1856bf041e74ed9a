// Every way the plug-in changes its own knobs tells the host: each parameter
// whose value an operation changes must reach the processor's listeners (the
// plug-in wrappers), last with the value it now holds. A wrapper learns of a
// change in no other way.

#include <processor/Animator.h>
#include <processor/Morpher.h>
#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{
// Keeps only the last value heard per parameter index, so many notifications for one knob reduce
// to the final one.
struct Heard : juce::AudioProcessorListener
{
    std::map<int, float> last;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        last[index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Values in parameter order, which is the index listeners are called with.
std::vector<float> valuesOf (VelunkProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

struct Operation
{
    const char* name;
    std::function<void (VelunkProcessor&)> run;
};

// Lets test output show an operation by its name.
void PrintTo (const Operation& o, std::ostream* os)
{
    *os << o.name;
}

// Each entry changes the knobs by a different route, and each route must notify the host on its
// own.
const Operation operations[] = {
    { "Random", [] (VelunkProcessor& p) { p.randomizePatch (1234, false); } },
    { "Repatch",
      [] (VelunkProcessor& p)
      {
          p.randomizePatch (1234, false);
          p.randomizePatch (99, true);
      } },
    { "Reknob", [] (VelunkProcessor& p) { p.reknobPatch (77); } },
    { "Program", [] (VelunkProcessor& p) { p.setCurrentProgram (4); } },
    { "StateRestore",
      [] (VelunkProcessor& p)
      {
          // The state comes from another processor on program 7 and reaches p only as bytes.
          VelunkProcessor other;
          other.setCurrentProgram (7);
          juce::MemoryBlock state;
          other.getStateInformation (state);
          p.setStateInformation (state.getData(), (int) state.getSize());
      } },
    { "Animator",
      [] (VelunkProcessor& p)
      {
          p.setAnimating (true);
          for (int i = 0; i < 60; ++i)
              p.animator->timerCallback();
      } },
    { "MidiProgramChangeMorph",
      [] (VelunkProcessor& p)
      {
          // Slot 3 is pointed at "f:4" and requested through the first program module, as a MIDI
          // program change would do.
          p.setSlotRef (3, "f:4");
          p.prgModules[0]->requestSlot (3);
          // i == 0 forces one tick before running is checked, and 2000 caps a morph that never
          // ends.
          for (int i = 0; i < 2000 && (i == 0 || p.morpher->running); ++i)
              p.morpher->timerCallback();
      } },
};

class HostNotification : public ::testing::TestWithParam<Operation>
{
};

TEST_P (HostNotification, EveryChangedParameterReachesTheListeners)
{
    VelunkProcessor p;
    Heard heard;
    // The listener is added only after construction and before the snapshot, so only what the
    // operation does is heard.
    p.addListener (&heard);
    const auto before = valuesOf (p);

    GetParam().run (p);

    const auto after = valuesOf (p);
    p.removeListener (&heard);

    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
    {
        // Exact comparison: a parameter counts as changed only if its value differs at all, and
        // notifications for unchanged ones are ignored.
        if (after[i] == before[i])
            continue;
        ++changed;
        const auto it = heard.last.find ((int) i);
        ASSERT_NE (it, heard.last.end()) << p.getParameters()[(int) i]->getName (64) << " changed unheard";
        EXPECT_NEAR (it->second, after[i], 1.0e-6f)
            << p.getParameters()[(int) i]->getName (64) << ": last heard is not its value";
    }
    // Stops an operation that changes nothing from passing without checking anything.
    EXPECT_GT (changed, 0) << "the operation changed nothing to tell";
}

// Each instance is named after its operation.
INSTANTIATE_TEST_SUITE_P (Operations, HostNotification, ::testing::ValuesIn (operations),
                          [] (const ::testing::TestParamInfo<Operation>& o) { return std::string (o.param.name); });
} // namespace
