// Test entry point: JUCE's message manager for the processor and its timers, and a
// temporary HOME for the whole process so no test can reach the user's real folders.
#include "TempHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    TempHome processHome;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
