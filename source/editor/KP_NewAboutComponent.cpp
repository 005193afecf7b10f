#include "editor/KP_NewAboutComponent.h"

namespace orvalis
{

KP_NewAboutComponent::KP_NewAboutComponent()
{
    setName ("aboutOverlay");
    addAndMakeVisible (aboutGUI);
    setWantsKeyboardFocus (false);
}

void KP_NewAboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x33000000));
}

void KP_NewAboutComponent::resized()
{
    aboutGUI.centreWithSize (panelWidth, panelHeight);
}

} // namespace orvalis
