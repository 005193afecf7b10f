#pragma once

#include <juce_core/juce_core.h>

/** Points HOME at a fresh, empty temporary folder for its lifetime, so that the
    settings and preset folders the plug-in creates land there, and removes the folder
    afterwards. The previous HOME comes back on destruction. */
class TempHome
{
public:
    TempHome();
    ~TempHome();

    const juce::File& folder() const noexcept { return home; }
    /** The maker's folder tree inside this HOME. */
    juce::File makerFolder() const;
    juce::File settingsFolder() const;
    juce::File presetsFolder() const;
    juce::File settingsFile() const;

private:
    juce::File home;
    juce::String previousHome;
    bool hadHome = false;
};
