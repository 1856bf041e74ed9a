#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE objects (parameter trees, timers, async updaters) expect a message
// manager; the test binary is its message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
