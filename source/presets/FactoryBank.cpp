/*
 * Installs, inspects and restores the presets compiled into the plug-in, reading each one by index
 * from the generated resource tables. install and restore follow one pattern: read the folder's
 * record of names, make the folder, decide for each preset whether to write it, then save the
 * record with every name written or found. inspect sorts the factory files into missing, damaged
 * and differing, and restore picks its writes from that. installOnFirstUse runs install once per
 * process and library path, under a lock.
 */
#include "presets/FactoryBank.h"

#include "HollowtideFactoryPresets.h"
#include "shell/documents/DocumentBounds.h"
#include "shell/documents/XmlFileWriting.h"

#include <mutex>
#include <set>

namespace orvalis
{

namespace
{
    // Points at the compiled bytes without owning them; data is null for a preset whose resource
    // is absent from the build.
    struct Preset
    {
        juce::String fileName;
        const char* data = nullptr;
        size_t size = 0;

        bool matches (const juce::File& file) const
        {
            juce::MemoryBlock content;
            // Sizes are compared first, so a file of another length is never read.
            return file.getSize() == (juce::int64) size && file.loadFileAsData (content)
                && content.matches (data, size);
        }
    };

    // i must lie in [0, size()); a negative resource size is treated as 0.
    Preset preset (int i)
    {
        int size = 0;
        const auto* data = HollowtideFactoryPresets::getNamedResource (HollowtideFactoryPresets::namedResourceList[i], size);
        return { HollowtideFactoryPresets::originalFilenames[i], data, (size_t) juce::jmax (0, size) };
    }

    juce::StringArray readRecord (const juce::File& record)
    {
        juce::StringArray names;
        // One name per line, trimmed, with blank lines dropped; a missing record reads as empty
        // text and so as no names.
        names.addLines (record.loadFileAsString());
        names.trim();
        names.removeEmptyStrings();
        return names;
    }

    /** Writes one preset through a temporary file; a failure is added to result. */
    bool write (const Preset& p, const juce::File& target, FactoryBank::Result& result)
    {
        if (p.data == nullptr)
        {
            result.failed.add (p.fileName + ": missing from this build");
            return false;
        }

        if (const auto written = writeDataFile (p.data, p.size, target); written.failed())
        {
            result.failed.add (target.getFullPathName() + ": " + written.getErrorMessage());
            return false;
        }
        return true;
    }

    bool makeFolder (const juce::File& folder, FactoryBank::Result& result)
    {
        if (folder.isDirectory())
            return true;

        // The extra isDirectory test catches a call that reports no failure yet leaves no folder;
        // that case is reported as a file in the way.
        if (const auto made = folder.createDirectory(); made.failed() || ! folder.isDirectory())
        {
            result.failed.add (folder.getFullPathName() + ": "
                               + (made.failed() ? made.getErrorMessage() : juce::String ("a file of that name is in the way")));
            return false;
        }
        return true;
    }

    void saveRecord (const juce::File& record, const juce::StringArray& names, FactoryBank::Result& result)
    {
        // The record is the names joined by newlines plus a final one, such as "A.ovp\nB.ovp\n"; a
        // file that already holds exactly that is not rewritten.
        const auto text = names.joinIntoString ("\n") + "\n";
        if (record.loadFileAsString() == text)
            return;

        if (! makeFolder (record.getParentDirectory(), result))
            return;

        const auto utf8 = text.toStdString();
        if (const auto written = writeDataFile (utf8.data(), utf8.size(), record); written.failed())
            result.failed.add (record.getFullPathName() + ": " + written.getErrorMessage());
    }
} // namespace

int FactoryBank::size()
{
    return HollowtideFactoryPresets::namedResourceListSize;
}

bool FactoryBank::holdsPreset (const juce::File& file)
{
    const auto text = DocumentBounds::readTextFile (file);
    // A document that does not end in '>' once trailing whitespace is trimmed is treated as cut
    // short, without parsing it.
    if (! text.has_value() || ! text->trimEnd().endsWithChar ('>'))
        return false;

    const auto element = DocumentBounds::parseXml (*text);
    return element != nullptr && element->hasTagName ("Hollowtide_Preset");
}

FactoryBank::Result FactoryBank::install (const juce::File& factoryFolder, const juce::File& record)
{
    Result result;
    auto installed = readRecord (record);

    // Without the folder nothing is written and the record is left as it was.
    if (! makeFolder (factoryFolder, result))
        return result;

    for (int i = 0; i < size(); ++i)
    {
        const auto p = preset (i);
        const auto target = factoryFolder.getChildFile (p.fileName);

        // A folder under a preset's name counts as kept; it is never written over and is not
        // recorded.
        if (target.isDirectory())
        {
            ++result.kept;
            continue;
        }

        // An existing file is kept when it holds a preset and rewritten otherwise; a rewrite that
        // fails is not recorded and adds a line to failed.
        if (target.existsAsFile())
        {
            // What a full disk or a crash left behind is not the user's; a preset is.
            if (holdsPreset (target))
            {
                ++result.kept;
                // An existing preset is recorded too, so if the user deletes it later it does not
                // come back.
                installed.addIfNotAlreadyThere (p.fileName);
            }
            else if (write (p, target, result))
            {
                ++result.repaired;
                installed.addIfNotAlreadyThere (p.fileName);
            }
            continue;
        }

        // Missing: deleted on purpose when recorded, new otherwise.
        if (installed.contains (p.fileName))
            continue;

        // A new preset is written and recorded; one whose write failed stays unrecorded and is
        // tried again at the next start.
        if (write (p, target, result))
        {
            ++result.added;
            installed.add (p.fileName);
        }
    }

    // The record is saved even after failures, with every name that was written or found.
    saveRecord (record, installed, result);
    return result;
}

FactoryBank::Inspection FactoryBank::inspect (const juce::File& factoryFolder)
{
    // A file counts as differing only when it holds a preset whose bytes differ from the compiled
    // ones.
    Inspection inspection;

    for (int i = 0; i < size(); ++i)
    {
        const auto p = preset (i);
        const auto target = factoryFolder.getChildFile (p.fileName);

        // With no factory folder every preset is reported missing; a folder under a preset's name
        // appears in no list.
        if (! target.exists())
            inspection.missing.add (p.fileName);
        else if (target.isDirectory())
            continue;
        else if (! holdsPreset (target))
            inspection.damaged.add (p.fileName);
        else if (! p.matches (target))
            inspection.differing.add (p.fileName);
    }

    return inspection;
}

FactoryBank::Result FactoryBank::restore (const juce::File& factoryFolder, const juce::File& record,
                                          bool replaceDiffering)
{
    Result result;
    auto installed = readRecord (record);

    if (! makeFolder (factoryFolder, result))
        return result;

    // The category of each preset is fixed before any write changes the folder; the record is not
    // consulted, so deleted presets come back.
    const auto inspection = inspect (factoryFolder);

    for (int i = 0; i < size(); ++i)
    {
        const auto p = preset (i);
        const auto target = factoryFolder.getChildFile (p.fileName);

        // counter names the tally a successful write adds to: added for missing, repaired for
        // damaged, and replaced for differing when replaceDiffering is set.
        int* counter = nullptr;
        if (inspection.missing.contains (p.fileName))
            counter = &result.added;
        else if (inspection.damaged.contains (p.fileName))
            counter = &result.repaired;
        else if (inspection.differing.contains (p.fileName) && replaceDiffering)
            counter = &result.replaced;

        if (counter == nullptr)
        {
            // Matching presets, folders under a preset's name and differing presets that are not
            // to be replaced are all counted as kept.
            ++result.kept;
            continue;
        }

        if (write (p, target, result))
        {
            ++*counter;
            installed.addIfNotAlreadyThere (p.fileName);
        }
    }

    saveRecord (record, installed, result);
    return result;
}

juce::File FactoryBank::recordFor (const juce::String& presetsPath, const juce::String& defaultPresetsPath,
                                   const juce::String& settingsPath)
{
    const juce::File settingsFolder (settingsPath);
    const juce::File folder (presetsPath);

    // A relative default path, or a library that is the default folder, uses the one shared record
    // name.
    if (! juce::File::isAbsolutePath (defaultPresetsPath) || folder == juce::File (defaultPresetsPath))
        return settingsFolder.getChildFile (recordFileName);

    // Another library has a bank of its own: its record is named after its path.
    const auto key = juce::String::toHexString (folder.getFullPathName().hashCode64());
    // Any other library gets the record name's stem, a space, the hex of the 64-bit hash of its
    // full path, and ".txt", so each library keeps its own record.
    return settingsFolder.getChildFile (juce::File::createLegalFileName (
        juce::File (recordFileName).getFileNameWithoutExtension() + " " + key + ".txt"));
}

void FactoryBank::installOnFirstUse (const juce::String& presetsPath, const juce::String& defaultPresetsPath,
                                     const juce::String& settingsPath)
{
    static std::mutex lock;
    static std::set<juce::String> done;

    if (! juce::File::isAbsolutePath (presetsPath) || ! juce::File::isAbsolutePath (settingsPath))
        return;

    const juce::File library (presetsPath);
    const std::lock_guard<std::mutex> guard (lock);
    // The path is marked done before installing, so a later call for it returns even if this
    // install failed; the lock is held through the install, so a second instance waits.
    if (! done.insert (library.getFullPathName()).second)
        return;

    // The save dialog starts in "User": it is there from the first start on.
    library.getChildFile (userFolderName).createDirectory();
    install (library.getChildFile (folderName), recordFor (presetsPath, defaultPresetsPath, settingsPath));
}

} // namespace orvalis
