/*
 * Saves the current HOME, creates a unique temporary folder and points HOME at it, clearing the
 * XDG variables so that lookups of the documents and config folders fall back to HOME. The
 * destructor restores the old HOME, or unsets it if there was none, and deletes the folder. The
 * path accessors only build paths inside it and create nothing.
 */
#include "TempHome.h"

#include <cstdlib>

TempHome::TempHome()
{
    if (const char* current = std::getenv ("HOME"))
    {
        previousHome = current;
        hadHome = true;
    }

    // mkdtemp picks and creates the folder in one step: test processes run in parallel,
    // and two of them must never share (and delete) one HOME.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("hollowtide-home-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) != nullptr)
        home = juce::File (pattern);
    else
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hollowtide-home-", "", false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // With these unset, the XDG defaults are derived from HOME, so they also land inside the
    // temporary folder.
    unsetenv ("XDG_DOCUMENTS_DIR");
    unsetenv ("XDG_CONFIG_HOME");
}

TempHome::~TempHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    // Runs after HOME is restored, so nothing in the process still points HOME at the folder being
    // removed.
    home.deleteRecursively();
}

juce::File TempHome::makerFolder() const     { return home.getChildFile ("Documents/Orvalis"); }
juce::File TempHome::settingsFolder() const  { return makerFolder().getChildFile ("Settings"); }
juce::File TempHome::presetsFolder() const   { return makerFolder().getChildFile ("Presets/Hollowtide"); }
juce::File TempHome::settingsFile() const    { return settingsFolder().getChildFile ("Hollowtide.ovs"); }
