#pragma once

#include <juce_core/juce_core.h>

namespace orvalis
{

/** The factory presets, compiled into the plug-in, and their installation into the user's
    preset library on first use, so that a packaged install needs no script.

    A record file lists every factory preset name ever installed on this machine. A name
    in the record is never written again: the user may have deleted or replaced that file
    on purpose. A file the user already has under a factory name is kept as it is. */
struct FactoryBank
{
    struct Result
    {
        int added = 0;
        int kept = 0;
        juce::StringArray failed;
    };

    /** The number of presets compiled in. */
    static int size();

    /** Writes each factory preset that the record does not name and that is not in
        `factoryFolder` yet, then records every name it saw. */
    static Result install (const juce::File& factoryFolder, const juce::File& record);

    /** The install for a plug-in instance a host creates: once per process, into the
        "Factory" folder of the preset library, with the record beside the settings. */
    static void installOnFirstUse (const juce::String& presetsPath, const juce::String& settingsPath);

    static constexpr const char* folderName = "Factory";
    static constexpr const char* recordFileName = "Hollowtide Factory Presets.txt";
};

} // namespace orvalis
