// A host reopening a session: it sets its program from a thread of its own,
// then restores the saved state. The plug-in wrappers hold the values a host
// thread's program set, to report them with a later block; the next block
// must report the restored values where they differ, or the host sets the
// program's values back over the state. The listener here stands for the
// wrapper: it keeps each parameter's last reported value.

#include "MessageWait.h"
#include <processor/PluginProcessor.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace
{
struct ReportedValues : juce::AudioProcessorListener
{
    std::mutex mutex;
    std::map<int, float> values;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        values[index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, float> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (values, {});
    }
};

using velunk::rig::callOnHostThread;

void runBlock (VelunkProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (HostRestore, TheBlockAfterAStateRestoredOverAHostThreadsProgramReportsTheState)
{
    const auto fineId = juce::String ("osc1.fine");
    constexpr int program = 4;

    // The saved session: the program, then a knob turned.
    juce::MemoryBlock saved;
    float savedFine = 0.0f;
    {
        VelunkProcessor before;
        before.applyPreset (program);
        auto* fine = before.parameters.getParameter (fineId);
        fine->setValueNotifyingHost (fine->convertTo0to1 (0.5f));
        savedFine = fine->getValue();
        before.getStateInformation (saved);
    }

    VelunkProcessor p;
    p.prepareToPlay (48000.0, 512);
    ReportedValues reported;
    p.addListener (&reported);

    callOnHostThread ([&] { p.setCurrentProgram (program); });
    auto* fine = p.parameters.getParameter (fineId);
    const int fineIndex = fine->getParameterIndex();
    ASSERT_NE (fine->getValue(), savedFine);
    // What the wrapper holds: each parameter's last reported value.
    auto held = reported.take();
    ASSERT_EQ (held.count (fineIndex), 1u) << "the program's values are reported";

    // The wrappers take no report while the state is restored.
    callOnHostThread ([&] { p.setStateInformation (saved.getData(), (int) saved.getSize()); });
    reported.take();
    EXPECT_EQ (fine->getValue(), savedFine);
    EXPECT_EQ (p.getCurrentProgram(), program);

    runBlock (p);
    const auto values = reported.take();
    ASSERT_EQ (values.count (fineIndex), 1u) << "the block after the restore reports nothing of it";
    EXPECT_EQ (values.at (fineIndex), savedFine);
    // The block reports what differs from what the wrapper holds (the audio
    // thread does no more than that), and the wrapper then holds every
    // parameter's value as it stands.
    EXPECT_LT (values.size(), held.size() / 10) << "the block reported values the wrapper held already";
    for (const auto& [index, value] : values)
        held[index] = value;
    size_t wrong = 0;
    for (auto* prm : p.getParameters())
        wrong += held.count (prm->getParameterIndex()) == 1 && held.at (prm->getParameterIndex()) == prm->getValue()
                   ? 0u
                   : 1u;
    EXPECT_EQ (wrong, 0u) << "parameters the wrapper holds with another value than they hold, or not at all";

    // Once: later blocks report nothing more; a re-sent current program is no change.
    runBlock (p);
    EXPECT_TRUE (reported.take().empty());
    callOnHostThread ([&] { p.setCurrentProgram (program); });
    runBlock (p);
    EXPECT_TRUE (reported.take().empty());
    EXPECT_EQ (fine->getValue(), savedFine);

    // A restore with no program from a host thread before it reports nothing either.
    callOnHostThread ([&] { p.setStateInformation (saved.getData(), (int) saved.getSize()); });
    reported.take();
    runBlock (p);
    EXPECT_TRUE (reported.take().empty());

    p.removeListener (&reported);
}
