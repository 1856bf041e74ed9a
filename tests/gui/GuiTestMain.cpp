#include "gui/GuiRig.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The GUI test binary is its own message thread, like the app: components,
// timers and asynchronous callbacks run here as they would there.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    velunk::rig::installTolerantXErrorHandler();
    velunk::rig::provideWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
