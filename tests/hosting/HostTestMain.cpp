// Entry point of the host tests: a plain JUCE application context, and a temporary HOME
// so the loaded plug-in writes its settings there and JUCE's LV2 host finds the bundle
// we install into $HOME/.lv2.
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
