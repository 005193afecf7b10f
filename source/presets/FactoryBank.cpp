#include "presets/FactoryBank.h"

#include "HollowtideFactoryPresets.h"

#include <mutex>

namespace orvalis
{

int FactoryBank::size()
{
    return HollowtideFactoryPresets::namedResourceListSize;
}

FactoryBank::Result FactoryBank::install (const juce::File& factoryFolder, const juce::File& record)
{
    Result result;

    juce::StringArray installed;
    installed.addLines (record.loadFileAsString());
    installed.trim();
    installed.removeEmptyStrings();

    if (! factoryFolder.isDirectory() && ! factoryFolder.createDirectory())
    {
        result.failed.add (factoryFolder.getFullPathName());
        return result;
    }

    for (int i = 0; i < HollowtideFactoryPresets::namedResourceListSize; ++i)
    {
        const juce::String name (HollowtideFactoryPresets::originalFilenames[i]);

        if (installed.contains (name))
            continue;

        const auto target = factoryFolder.getChildFile (name);

        if (target.exists())
        {
            ++result.kept;
            installed.add (name);
            continue;
        }

        int size = 0;
        const auto* data = HollowtideFactoryPresets::getNamedResource (HollowtideFactoryPresets::namedResourceList[i], size);

        // Written beside the target and renamed, so no half-written preset is ever listed.
        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        if (data != nullptr && temporary.getFile().replaceWithData (data, (size_t) size)
            && ! target.exists() && temporary.getFile().moveFileTo (target))
        {
            ++result.added;
            installed.add (name);
        }
        else
        {
            result.failed.add (name);
        }
    }

    if (result.added + result.kept > 0)
        if (! record.getParentDirectory().createDirectory() || ! record.replaceWithText (installed.joinIntoString ("\n") + "\n"))
            result.failed.add (record.getFullPathName());

    return result;
}

void FactoryBank::installOnFirstUse (const juce::String& presetsPath, const juce::String& settingsPath)
{
    static std::mutex lock;
    static bool done = false;

    const std::lock_guard<std::mutex> guard (lock);
    if (done || ! juce::File::isAbsolutePath (presetsPath) || ! juce::File::isAbsolutePath (settingsPath))
        return;

    done = true;
    install (juce::File (presetsPath).getChildFile (folderName), juce::File (settingsPath).getChildFile (recordFileName));
}

} // namespace orvalis
