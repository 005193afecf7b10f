#pragma once

#include "editor/KP_AboutGUI.h"

namespace orvalis
{

/** The dimming overlay over the whole panel that holds the about box in its centre.
    While shown it takes every mouse event over the panel. */
class KP_NewAboutComponent final : public juce::Component
{
public:
    KP_NewAboutComponent();

    void paint (juce::Graphics&) override;
    void resized() override;

    KP_AboutGUI aboutGUI;
    int panelWidth = 570, panelHeight = 680;
};

} // namespace orvalis
