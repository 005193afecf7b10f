/*
 * Tests how the plug-in settings file is created, upgraded, read, moved, recovered and shared.
 * Each test loads a new settings object through the fixture, as a new plug-in start would, after
 * writeSettingsFile has put the default file in place with CRLF line breaks. The cases cover
 * defaults written on first start with their exact layout, upgrades of older versions, files left
 * untouched, how names and booleans are read, a settings folder chosen by the user and followed
 * through the default file, backups of damaged files, and saves from several instances merged
 * under a lock file. The last test checks saves to folders that cannot be used.
 */
#include "ScopedTmpfs.h"
#include "TempHome.h"

#include "settings/KP_PluginSettings.h"
#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <thread>

using orvalis::KP_PluginSettings;

namespace
{
class SettingsTest : public ::testing::Test
{
protected:
    TempHome home;

    // Each call builds a new object and loads it, which stands for one plug-in start; tests call
    // it again to see what a later start would read.
    KP_PluginSettings load()
    {
        KP_PluginSettings settings ("Hollowtide.ovs");
        settings.loadSettings();
        return settings;
    }

    void writeSettingsFile (const juce::String& text)
    {
        home.settingsFolder().createDirectory();
        // The two false arguments leave out Unicode encoding and header bytes, and "\r\n" makes
        // every line break CRLF, which matches the writer's own layout.
        ASSERT_TRUE (home.settingsFile().replaceWithText (text, false, false, "\r\n"));
    }

    // The returned path has no trailing separator, which is why the paths below add "/..."
    // themselves.
    juce::String maker() const { return home.makerFolder().getFullPathName(); }

    /** The default file as JUCE's writer lays it out: header, CRLF line breaks and
        attributes wrapped at 60 columns, built here from literal names and values. */
    juce::String expectedDefaultFile() const
    {
        juce::XmlElement root ("ORVPLG_1416705143_Plugin_Settings");
        // The comparison is exact string equality and setAttribute appends new attributes in call
        // order, so this order must match the order in which loading writes them.
        const std::pair<const char*, juce::String> attributes[] = {
            { "pluginName", "Hollowtide" },
            { "settingsVersion", "3" },
            { "presetsPath", maker() + "/Presets/Hollowtide/" },
            { "samplesPath", maker() + "/Samples/Hollowtide/" },
            { "settingsPath", maker() + "/Settings/" },
            { "irFilesPath", maker() + "/IRs/Hollowtide/" },
            { "midiMapsPath", maker() + "/MIDI/Hollowtide/" },
            { "newsfeedDisabled", "0" },
            { "usingLegacyParameters", "0" },
            { "guiSizeSaved", "0" },
            { "savedWidth", "960" },
            { "savedHeight", "540" },
        };
        for (const auto& [name, value] : attributes)
            root.setAttribute (name, value);
        return root.toString();
    }
};
} // namespace

TEST_F (SettingsTest, FirstStartCreatesTheTreeAndWritesDefaults)
{
    // The maker folder must be absent so that this load takes the first-start path.
    ASSERT_FALSE (home.makerFolder().exists());
    const auto settings = load();

    EXPECT_TRUE (home.settingsFolder().isDirectory());
    // Loading creates only the settings and MIDI folders; the presets, samples and IR folders
    // named in the defaults stay absent until something else creates them.
    EXPECT_TRUE (home.makerFolder().getChildFile ("MIDI/Hollowtide").isDirectory());
    EXPECT_FALSE (home.presetsFolder().exists());
    EXPECT_FALSE (home.makerFolder().getChildFile ("Samples").exists());
    EXPECT_FALSE (home.makerFolder().getChildFile ("IRs").exists());

    const auto text = home.settingsFile().loadFileAsString();
    EXPECT_EQ (text, expectedDefaultFile());
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Once every CRLF is removed, any '\n' that remains would be a bare LF, so -1 means there is
    // none.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line break is CRLF";
    // Twelve attributes wrapped at 60 columns cannot fit on the header line and root line alone,
    // so more than four lines shows that wrapping took place.
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 4) << "attributes are wrapped";

    EXPECT_EQ (settings.presetsPath, maker() + "/Presets/Hollowtide/");
    EXPECT_EQ (settings.settingsPath, maker() + "/Settings/");
    EXPECT_EQ (settings.settingsVersion, 3);
    EXPECT_EQ (settings.savedWidth, 960);
    EXPECT_EQ (settings.savedHeight, 540);
    EXPECT_FALSE (settings.newsfeedDisabled || settings.guiSizeSaved || settings.usingLegacyParameters);
}

TEST_F (SettingsTest, TheProcessorLoadsTheSettingsFile)
{
    // Constructing the processor is enough to load the settings, so the default file already
    // exists with its full default content.
    HollowtideAudioProcessor processor;
    EXPECT_EQ (processor.getSettings().settingsFileName, "Hollowtide.ovs");
    EXPECT_EQ (home.settingsFile().loadFileAsString(), expectedDefaultFile());
}

TEST_F (SettingsTest, OlderVersionIsReadAndRewritten)
{
    // Version 2 with only two stored values: these are kept, missing ones such as savedHeight take
    // defaults, and the file is rewritten as version 3.
    writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"2\" presetsPath=\"/x/\" savedWidth=\"1000\"/>");
    const auto settings = load();

    EXPECT_EQ (settings.presetsPath, "/x/");
    EXPECT_EQ (settings.savedWidth, 1000);
    EXPECT_EQ (settings.savedHeight, 540);
    // In memory the version stays as read (2), while the rewritten file says 3.
    EXPECT_EQ (settings.settingsVersion, 2);

    const auto rewritten = juce::parseXML (home.settingsFile());
    ASSERT_NE (rewritten, nullptr);
    EXPECT_EQ (rewritten->getStringAttribute ("settingsVersion"), "3");
    EXPECT_EQ (rewritten->getStringAttribute ("presetsPath"), "/x/");
    EXPECT_EQ (rewritten->getStringAttribute ("savedHeight"), "540");
}

TEST_F (SettingsTest, MissingVersionCausesARewrite)
{
    // No settingsVersion counts as an older file, so it is rewritten; the path without a trailing
    // separator is kept as written.
    writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" samplesPath=\"/s\"/>");
    const auto settings = load();
    EXPECT_EQ (settings.samplesPath, "/s") << "paths are used as written";
    EXPECT_EQ (juce::parseXML (home.settingsFile())->getStringAttribute ("settingsVersion"), "3");
}

TEST_F (SettingsTest, FilesThatAreLeftAlone)
{
    struct Case { const char* description; const char* text; };
    // A foreign pluginName (which is compared case-sensitively), a foreign root tag and a
    // current-version file all leave the file byte for byte as it was.
    const Case cases[] = {
        { "another product", "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Other\" settingsVersion=\"1\" presetsPath=\"/x/\"/>" },
        { "pluginName in other case", "<ORVPLG_1416705143_Plugin_Settings pluginName=\"hollowtide\" settingsVersion=\"1\"/>" },
        { "another root tag", "<SomethingElse pluginName=\"Hollowtide\" settingsVersion=\"1\" presetsPath=\"/x/\"/>" },
        { "current version", "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\" presetsPath=\"/p/\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        writeSettingsFile (c.text);
        const auto before = home.settingsFile().loadFileAsString();
        const auto settings = load();
        EXPECT_EQ (home.settingsFile().loadFileAsString(), before);
        EXPECT_EQ (settings.settingsVersion, 3);
    }

    // Only the last case is still on disk, and a current-version file is read as usual even though
    // it is not rewritten.
    EXPECT_EQ (load().presetsPath, "/p/");
}

TEST_F (SettingsTest, LegacyRootTagIsReplacedByDefaults)
{
    // A root tag without the expected prefix is not read; the file is replaced by the defaults, as
    // the two checks below show.
    writeSettingsFile ("<1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\" presetsPath=\"/old/\"/>");
    const auto settings = load();
    EXPECT_EQ (settings.presetsPath, maker() + "/Presets/Hollowtide/");
    EXPECT_EQ (home.settingsFile().loadFileAsString(), expectedDefaultFile());
}

TEST_F (SettingsTest, NamesAndBooleansAsStored)
{
    // The root tag matches in any case, since the booleans here are read, but attribute names do
    // not: "PresetsPath" is ignored and the default presets path stays.
    writeSettingsFile ("<orvplg_1416705143_plugin_settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                       " PresetsPath=\"/wrong-case/\" newsfeedDisabled=\"yes\" guiSizeSaved=\" true\""
                       " usingLegacyParameters=\"no\" savedWidth=\"abc\"/>");
    const auto settings = load();
    EXPECT_EQ (settings.presetsPath, maker() + "/Presets/Hollowtide/");
    EXPECT_TRUE (settings.newsfeedDisabled);
    EXPECT_TRUE (settings.guiSizeSaved);
    EXPECT_FALSE (settings.usingLegacyParameters);
    // A width that does not parse reads as 0, not as the default 960.
    EXPECT_EQ (settings.savedWidth, 0);

    struct Case { const char* text; bool on; };
    // These cases and the ones above show that a boolean is true when its first non-space
    // character is 1, t or y in either case, and false otherwise, including for an empty value.
    for (const auto& c : { Case { "1", true }, Case { "t", true }, Case { "Y", true }, Case { "0", false },
                           Case { "", false }, Case { "off", false } })
    {
        writeSettingsFile (juce::String ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"2\" newsfeedDisabled=\"")
                           + c.text + "\"/>");
        EXPECT_EQ (load().newsfeedDisabled, c.on) << c.text;
        EXPECT_EQ (juce::parseXML (home.settingsFile())->getStringAttribute ("newsfeedDisabled"), c.on ? "1" : "0");
    }
}

TEST_F (SettingsTest, CustomSettingsRoundTrip)
{
    // Only the first child whose tag matches custom_settings in any case is read; "other" and the
    // second CUSTOM_SETTINGS (with c) are dropped, and the rewrite keeps a single uppercase child.
    writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"1\">"
                       "<other z=\"9\"/><custom_settings a=\"1.5\" b=\"x\"/><CUSTOM_SETTINGS c=\"2\"/>"
                       "</ORVPLG_1416705143_Plugin_Settings>");
    const auto settings = load();

    ASSERT_EQ (settings.customSettings.size(), 2u);
    EXPECT_EQ (settings.customSettings[0].name, "a");
    EXPECT_EQ (settings.customSettings[0].value, 1.5);
    EXPECT_EQ (settings.customSettings[1].name, "b");
    // "x" does not parse as a number and reads as 0.0; position is the attribute's index within
    // the element.
    EXPECT_EQ (settings.customSettings[1].value, 0.0);
    EXPECT_EQ (settings.customSettings[1].position, 1);

    const auto written = juce::parseXML (home.settingsFile());
    ASSERT_NE (written, nullptr);
    ASSERT_EQ (written->getNumChildElements(), 1);
    const auto* custom = written->getChildElement (0);
    EXPECT_EQ (custom->getTagName(), "CUSTOM_SETTINGS");
    ASSERT_EQ (custom->getNumAttributes(), 2);
    EXPECT_EQ (custom->getAttributeName (0), "a");
    EXPECT_EQ (custom->getAttributeValue (0), "1.5");
    EXPECT_EQ (custom->getAttributeName (1), "b");
    EXPECT_EQ (custom->getAttributeValue (1), "0") << "written as juce::String (double) writes it";
}

TEST_F (SettingsTest, ChosenSettingsFolderIsFollowedAtTheNextStart)
{
    auto settings = load();
    const auto moved = home.folder().getChildFile ("y");
    moved.createDirectory();
    const auto movedPath = moved.getFullPathName() + "/";
    settings.settingsPath = movedPath;
    settings.savedWidth = 1234;
    // The save writes the full file into the chosen folder and records that folder's path in the
    // default file.
    settings.saveSettings();

    const auto movedFile = moved.getChildFile ("Hollowtide.ovs");
    ASSERT_TRUE (movedFile.existsAsFile());
    EXPECT_EQ (juce::parseXML (movedFile)->getStringAttribute ("settingsPath"), movedPath);
    EXPECT_EQ (juce::parseXML (movedFile)->getStringAttribute ("savedWidth"), "1234");

    // The default file records where the settings now live.
    EXPECT_EQ (juce::parseXML (home.settingsFile())->getStringAttribute ("settingsPath"), movedPath);

    // The next start follows it, and later saves go there.
    auto next = load();
    EXPECT_EQ (next.settingsPath, movedPath);
    EXPECT_EQ (next.savedWidth, 1234);
    next.savedHeight = 700;
    next.saveSettings();
    EXPECT_EQ (juce::parseXML (movedFile)->getStringAttribute ("savedHeight"), "700");
    EXPECT_EQ (load().savedHeight, 700);

    // Back to the default folder: the default file holds everything again.
    next.settingsPath = next.defaultSettingsPath;
    next.saveSettings();
    const auto back = load();
    EXPECT_EQ (back.settingsPath, maker() + "/Settings/");
    EXPECT_EQ (back.savedWidth, 1234);
    EXPECT_EQ (back.savedHeight, 700);
}

TEST_F (SettingsTest, ChosenSettingsFolderThatCannotBeReached)
{
    const auto moved = home.folder().getChildFile ("usb-drive/settings");
    const auto movedPath = moved.getFullPathName() + "/";

    struct Case { const char* what; std::function<void()> arrange; };
    // In both cases the chosen folder is unusable: in one the folder is missing, in the other its
    // file names another product.
    const Case cases[] = {
        { "the folder is gone", [&] { moved.deleteRecursively(); } },
        { "its file belongs to another product", [&] {
              moved.createDirectory();
              moved.getChildFile ("Hollowtide.ovs").replaceWithText (
                  "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Other\" settingsVersion=\"3\"/>"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                           " settingsPath=\"" + movedPath + "\" newsfeedDisabled=\"1\" guiSizeSaved=\"1\"/>");
        // The case is arranged after the default file is seeded, so the pointer always names the
        // broken folder.
        c.arrange();

        auto settings = load();
        // Loading falls back to the default folder but keeps the default file's own values, flags
        // the choice as unreadable and names the path in readProblem.
        EXPECT_EQ (settings.settingsPath, maker() + "/Settings/") << "the default folder is used";
        EXPECT_TRUE (settings.newsfeedDisabled) << "the default file's values hold";
        EXPECT_TRUE (settings.choicesUnreadable);
        EXPECT_TRUE (settings.readProblem.contains (movedPath)) << settings.readProblem;

        // A save of this session (the editor closing) does not forget the choice.
        settings.savedWidth = 1111;
        EXPECT_TRUE (settings.saveSettings().wasOk());
        const auto saved = juce::parseXML (home.settingsFile());
        // The save goes to the default file yet keeps the recorded folder, so a later start can
        // try it again.
        EXPECT_EQ (saved->getStringAttribute ("settingsPath"), movedPath);
        EXPECT_EQ (saved->getStringAttribute ("savedWidth"), "1111");
    }

    // The drive is back: the next start follows the choice again.
    moved.getChildFile ("Hollowtide.ovs").deleteFile();
    const auto again = load();
    EXPECT_EQ (again.settingsPath, movedPath);
    EXPECT_TRUE (again.readProblem.isEmpty());
    EXPECT_FALSE (again.choicesUnreadable);
}

TEST_F (SettingsTest, DamagedFileIsKeptAndTheDefaultsUsed)
{
    const juce::String original = "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                                  " presetsPath=\"/music/Tom & Jerry/\" newsfeedDisabled=\"1\" savedWidth=\"1200\"/>";
    const auto today = juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
    // The backup sits beside the damaged file and is named after it plus ".damaged-" and the
    // current day.
    const auto backup = home.settingsFolder().getChildFile ("Hollowtide.ovs.damaged-" + today);

    struct Case { const char* what; juce::String text; };
    // Unescaped "&" makes the first text invalid XML, and the other two cases are a truncated file
    // and bytes that are not text.
    const Case cases[] = {
        { "a raw & typed by hand", original },
        { "cut short", "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hol" },
        { "not text", "\x01\x02\xff binary" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The folder is cleared for each case so that each backup is the day's first and keeps the
        // plain name; a second one would get "-2".
        home.settingsFolder().deleteRecursively();
        writeSettingsFile (c.text);
        const auto bytes = home.settingsFile().loadFileAsString();

        const auto settings = load();

        ASSERT_TRUE (backup.existsAsFile());
        EXPECT_EQ (backup.loadFileAsString(), bytes) << "kept as it was";
        EXPECT_EQ (settings.presetsPath, maker() + "/Presets/Hollowtide/");
        EXPECT_EQ (settings.savedWidth, 960);
        EXPECT_TRUE (settings.newsfeedDisabled) << "the news stays off: the user's choice could not be read";
        EXPECT_TRUE (settings.choicesUnreadable);
        EXPECT_TRUE (settings.readProblem.contains (backup.getFileName())) << settings.readProblem;

        const auto fresh = juce::parseXML (home.settingsFile());
        ASSERT_NE (fresh, nullptr);
        EXPECT_EQ (fresh->getStringAttribute ("newsfeedDisabled"), "1");
        EXPECT_EQ (fresh->getStringAttribute ("presetsPath"), maker() + "/Presets/Hollowtide/");
    }

    // Damaged again the same day: an earlier backup is never replaced.
    writeSettingsFile (original);
    load();
    EXPECT_EQ (backup.getSiblingFile (backup.getFileName() + "-2").loadFileAsString(), original);
    // The first backup still holds the last loop case's bytes; the new copy of the original goes
    // to the "-2" name.
    EXPECT_NE (backup.loadFileAsString(), original);

    // The next start reads the fresh file as usual.
    const auto next = load();
    EXPECT_TRUE (next.readProblem.isEmpty());
    EXPECT_FALSE (next.choicesUnreadable);
    EXPECT_TRUE (next.newsfeedDisabled);
}

TEST_F (SettingsTest, DamagedFileInAChosenFolder)
{
    const auto moved = home.folder().getChildFile ("elsewhere");
    moved.createDirectory();
    const auto movedPath = moved.getFullPathName() + "/";
    writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                       " settingsPath=\"" + movedPath + "\"/>");
    // This file is damaged by the raw "&", so the backup and the fresh file are made in the chosen
    // folder while the pointer stays as it was.
    moved.getChildFile ("Hollowtide.ovs").replaceWithText ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\""
                                                           " presetsPath=\"/Tom & Jerry/\"/>");

    const auto settings = load();

    EXPECT_EQ (settings.settingsPath, movedPath) << "the chosen folder stays in use";
    EXPECT_TRUE (settings.choicesUnreadable);
    EXPECT_EQ (moved.findChildFiles (juce::File::findFiles, false, "Hollowtide.ovs.damaged-*").size(), 1);
    EXPECT_EQ (juce::parseXML (moved.getChildFile ("Hollowtide.ovs"))->getStringAttribute ("newsfeedDisabled"), "1");
    EXPECT_EQ (juce::parseXML (home.settingsFile())->getStringAttribute ("settingsPath"), movedPath);
}

TEST_F (SettingsTest, TwoInstancesKeepEachOthersChoices)
{
    writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                       " guiSizeSaved=\"1\" savedWidth=\"960\" savedHeight=\"540\"/>");

    // Two plug-ins in one host, both created before either saves.
    HollowtideAudioProcessor a, b;

    // B ticks "Disable Newsfeed" and saves; A's editor closes and stores its size.
    b.getSettings().newsfeedDisabled = true;
    b.getSettings().presetsPath = "/b/";
    b.getSettings().saveSettings();

    a.getSettings().savedWidth = 1100;
    a.getSettings().savedHeight = 900;
    a.getSettings().saveSettings();

    auto file = juce::parseXML (home.settingsFile());
    ASSERT_NE (file, nullptr);
    // A keeps B's change only if each save rereads the file and writes just the values its own
    // instance changed since it last loaded or saved.
    EXPECT_EQ (file->getStringAttribute ("newsfeedDisabled"), "1") << "B's choice survives A's save";
    EXPECT_EQ (file->getStringAttribute ("presetsPath"), "/b/");
    EXPECT_EQ (file->getStringAttribute ("savedWidth"), "1100");
    EXPECT_EQ (file->getStringAttribute ("savedHeight"), "900");
    EXPECT_EQ (file->getStringAttribute ("guiSizeSaved"), "1");

    // A value both changed: the later save wins for it, and only for it.
    a.getSettings().presetsPath = "/a/";
    a.getSettings().saveSettings();
    b.getSettings().savedWidth = 1300;
    b.getSettings().saveSettings();
    file = juce::parseXML (home.settingsFile());
    // B still holds "/b/" in memory but did not change it again after its last save, so A's later
    // value stays.
    EXPECT_EQ (file->getStringAttribute ("presetsPath"), "/a/");
    EXPECT_EQ (file->getStringAttribute ("savedWidth"), "1300");
    EXPECT_EQ (file->getStringAttribute ("savedHeight"), "900");
    EXPECT_EQ (file->getStringAttribute ("newsfeedDisabled"), "1");

    // A third instance reads the result of both.
    HollowtideAudioProcessor c;
    EXPECT_TRUE (c.getSettings().newsfeedDisabled);
    EXPECT_EQ (c.getSettings().presetsPath, "/a/");
    EXPECT_EQ (c.getSettings().savedWidth, 1300);
}

TEST_F (SettingsTest, ASaveWaitsWhileAnotherInstanceHoldsTheLock)
{
    auto settings = load();
    const auto lockFile = home.settingsFolder().getChildFile ("Hollowtide.ovs.lock");
    // The lock file's name is the settings file name plus ".lock", in the same folder.
    EXPECT_EQ (settings.getLockFile(), lockFile);

    // Another instance holds the lock and is about to write its change.
    const int descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE (descriptor, 0);
    ASSERT_EQ (::flock (descriptor, LOCK_EX), 0);

    // It read the file before this save started and writes what it read with its change.
    const auto othersText = home.settingsFile().loadFileAsString().replace ("newsfeedDisabled=\"0\"",
                                                                           "newsfeedDisabled=\"1\"");
    std::thread other ([this, descriptor, othersText]
    {
        // The delay makes saveSettings start while the lock is still held; the other thread writes
        // and only then releases the lock.
        juce::Thread::sleep (300);
        home.settingsFile().replaceWithText (othersText, false, false, "\r\n");
        ::flock (descriptor, LOCK_UN);
        ::close (descriptor);
    });

    settings.savedWidth = 1500;
    // This returns only after the lock is free, and it must read the file at that point, or the
    // other instance's newsfeedDisabled would be lost.
    settings.saveSettings();
    other.join();

    const auto file = juce::parseXML (home.settingsFile());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getStringAttribute ("savedWidth"), "1500") << "written after the other instance's write";
    EXPECT_EQ (file->getStringAttribute ("newsfeedDisabled"), "1") << "read after the other instance's write";
}

TEST_F (SettingsTest, UnwritableOrRelativeFoldersFail)
{
    auto settings = load();
    // An empty path fails instead of resolving against the working directory, so no file appears
    // there.
    settings.settingsPath = "";
    EXPECT_TRUE (settings.saveSettings().failed());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Hollowtide.ovs").existsAsFile());

    settings.settingsPath = "/proc/hollowtide-not-writable/";
    EXPECT_TRUE (settings.saveSettings().failed());

    const auto locked = home.folder().getChildFile ("locked");
    ScopedTmpfs readOnly (locked);
    // The test is skipped when the tmpfs cannot be mounted, and the reason is reported.
    if (! readOnly.isMounted())
        GTEST_SKIP() << readOnly.whyNot();
    ASSERT_TRUE (readOnly.makeReadOnly());

    const auto before = home.settingsFile().loadFileAsString();
    settings.settingsPath = locked.getFullPathName() + "/";
    settings.savedWidth = 1000;
    const auto result = settings.saveSettings();
    // The error message carries the system's read-only error text.
    EXPECT_TRUE (result.getErrorMessage().contains ("Read-only file system")) << result.getErrorMessage();
    // When the chosen folder cannot be written, the default file is not changed to point at it.
    EXPECT_EQ (home.settingsFile().loadFileAsString(), before) << "the default file still names the folder in use";
}
