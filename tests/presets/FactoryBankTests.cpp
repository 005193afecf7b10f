// The factory bank compiled into the plug-in and its first-use installation into the
// user's library: all of it on a fresh machine, and never a file the user deleted or owns.
#include "presets/FactoryBank.h"

#include "TempHome.h"

#include <gtest/gtest.h>

namespace
{
using orvalis::FactoryBank;

juce::Array<juce::File> shippedFactoryFiles()
{
    auto files = juce::File (HOLLOWTIDE_FACTORY_PRESETS).findChildFiles (juce::File::findFiles, false, "*.ovp");
    files.sort();
    return files;
}

struct Library
{
    TempHome home;
    juce::File factory = home.folder().getChildFile ("Presets/Factory");
    juce::File record = home.folder().getChildFile ("Settings").getChildFile (FactoryBank::recordFileName);
};

TEST (FactoryBank, AFreshLibraryGetsTheWholeBankByteForByte)
{
    Library library;
    const auto shipped = shippedFactoryFiles();
    ASSERT_EQ (FactoryBank::size(), shipped.size());

    const auto result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, shipped.size());
    EXPECT_TRUE (result.failed.isEmpty()) << result.failed.joinIntoString (", ");

    for (const auto& file : shipped)
    {
        juce::MemoryBlock expected, installed;
        file.loadFileAsData (expected);
        library.factory.getChildFile (file.getFileName()).loadFileAsData (installed);
        EXPECT_EQ (installed, expected) << file.getFileName();
    }
    EXPECT_EQ (library.factory.findChildFiles (juce::File::findFiles, false, "*").size(), shipped.size())
        << "nothing but the presets lands in the folder";
}

TEST (FactoryBank, TheUsersFilesAndDeletionsAreRespected)
{
    Library library;
    const auto shipped = shippedFactoryFiles();
    const auto canyon = library.factory.getChildFile ("07 Canyon.ovp");
    const auto chorus = library.factory.getChildFile ("14 Lush Chorus.ovp");
    const auto vibrato = library.factory.getChildFile ("17 Vibrato.ovp");

    // The user already has an edited Canyon (copied by an older install, then changed).
    ASSERT_TRUE (library.factory.createDirectory());
    ASSERT_TRUE (canyon.replaceWithText ("<Hollowtide_Preset presetName=\"mine\"/>"));

    auto result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, shipped.size() - 1);
    EXPECT_EQ (result.kept, 1);
    EXPECT_EQ (canyon.loadFileAsString(), "<Hollowtide_Preset presetName=\"mine\"/>");

    // The user deletes two presets; later runs never bring them back.
    ASSERT_TRUE (chorus.deleteFile());
    ASSERT_TRUE (vibrato.deleteFile());
    result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, 0);
    EXPECT_FALSE (chorus.exists());
    EXPECT_FALSE (vibrato.exists());

    // A newer version that adds a preset installs just that one: here, a name the record
    // lost stands for it.
    auto names = juce::StringArray::fromLines (library.record.loadFileAsString());
    names.removeString ("17 Vibrato.ovp");
    ASSERT_TRUE (library.record.replaceWithText (names.joinIntoString ("\n")));
    result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, 1);
    EXPECT_TRUE (vibrato.existsAsFile());
    EXPECT_FALSE (chorus.exists());
    EXPECT_EQ (canyon.loadFileAsString(), "<Hollowtide_Preset presetName=\"mine\"/>");
}

TEST (FactoryBank, AFolderThatCannotBeMadeIsReportedNotFatal)
{
    Library library;
    // A file stands where the Factory folder should go.
    ASSERT_TRUE (library.factory.getParentDirectory().createDirectory());
    ASSERT_TRUE (library.factory.replaceWithText ("not a folder"));

    const auto result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, 0);
    EXPECT_FALSE (result.failed.isEmpty());
    EXPECT_EQ (library.factory.loadFileAsString(), "not a folder");
    EXPECT_FALSE (library.record.exists());
}
} // namespace
