#pragma once

#include <juce_core/juce_core.h>

namespace orvalis
{

/** The factory presets, compiled into the plug-in, and their installation into the user's
    preset library, so that a packaged install needs no script.

    Each presets folder has its own record file, beside the settings, that lists every
    factory preset name ever installed into that folder. A recorded name whose file is gone
    is never written again at start: the user deleted it on purpose ("Restore factory
    presets" brings it back when asked). A file the user already has under a factory name
    is kept as it is, unless it holds no preset at all (empty, cut short, not a preset
    document): such a file is what a full disk or a crash left, and is repaired.

    Every file is written through a temporary file and renamed into place, so the folder
    never holds half a preset, and only files written completely are recorded. */
struct FactoryBank
{
    struct Result
    {
        /** Written where no file was. */
        int added = 0;
        /** Written over a file that held no preset. */
        int repaired = 0;
        /** Written over a preset that differed from the factory's (restore, when asked). */
        int replaced = 0;
        /** Existing presets left as they were. */
        int kept = 0;
        /** One line per failure: the file and the reason. */
        juce::StringArray failed;

        int written() const noexcept { return added + repaired + replaced; }
    };

    /** How the factory files in a folder stand, by file name. */
    struct Inspection
    {
        juce::StringArray missing, damaged, differing;
    };

    /** The number of presets compiled in. */
    static int size();

    /** What start-up does: writes each factory preset that is missing and not recorded,
        repairs each one that holds no preset, then records every name it saw. */
    static Result install (const juce::File& factoryFolder, const juce::File& record);

    /** Which factory files are missing, damaged (no preset inside) or hold a preset that
        differs from the factory's. */
    static Inspection inspect (const juce::File& factoryFolder);

    /** "Restore factory presets": writes every missing or damaged factory preset, whatever
        the record says; a preset that differs from the factory's is replaced only when
        replaceDiffering is set. */
    static Result restore (const juce::File& factoryFolder, const juce::File& record, bool replaceDiffering);

    /** The record of a presets folder: the settings folder's "Hollowtide Factory
        Presets.txt" for the default presets folder, a file named after the folder's path
        for any other. */
    static juce::File recordFor (const juce::String& presetsPath, const juce::String& defaultPresetsPath,
                                 const juce::String& settingsPath);

    /** What a new plug-in instance does, once per process and presets folder: creates the
        library's "User" folder when it is missing and installs the bank into its "Factory"
        folder. Paths that are not absolute are left alone. */
    static void installOnFirstUse (const juce::String& presetsPath, const juce::String& defaultPresetsPath,
                                   const juce::String& settingsPath);

    /** True when file holds a whole preset document. */
    static bool holdsPreset (const juce::File& file);

    static constexpr const char* folderName = "Factory";
    static constexpr const char* userFolderName = "User";
    static constexpr const char* recordFileName = "Hollowtide Factory Presets.txt";
};

} // namespace orvalis
