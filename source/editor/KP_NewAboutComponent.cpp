/*
 * Fills the whole panel with a dimming shade and keeps the about box centred at a fixed 570 x 680
 * size, whatever the overlay's size.
 */
#include "editor/KP_NewAboutComponent.h"

#include "editor/lookandfeel/PanelColours.h"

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
    g.fillAll (panelColours::aboutShade);
}

void KP_NewAboutComponent::resized()
{
    aboutGUI.centreWithSize (panelWidth, panelHeight);
}

} // namespace orvalis
