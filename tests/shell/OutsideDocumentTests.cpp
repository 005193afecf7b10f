// Documents from outside, at every place where one enters: a preset chosen in the menu or
// given to the renderer, the settings file read at construction, and the news service's
// answer on the "Newsfeed Thread". A deeply nested, oversized or truncated document
// changes nothing (and above all does not crash the process); a valid one applies.
// The host's state block is covered through the shipped bundles in tests/hosting.
#include "NewsServer.h"
#include "OutsideDocuments.h"
#include "TempHome.h"

#include "presets/KP_PresetLibrary.h"
#include "shell/HollowtideAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using OutsideDocuments::Kind;

namespace
{
enum class EntryPoint { presetMenu, renderPreset, settingsFile, newsResponse };

const char* nameOf (EntryPoint entry)
{
    switch (entry)
    {
        case EntryPoint::presetMenu:   return "PresetMenu";
        case EntryPoint::renderPreset: return "RendererPreset";
        case EntryPoint::settingsFile: return "SettingsFile";
        case EntryPoint::newsResponse: return "NewsResponse";
    }
    return "";
}

const juce::String presetAttributes = "presetName=\"Outside\" Power=\"1\" Feedback=\"0.625\" Delay=\"0.25\" Mix=\"0.75\"";
const juce::String settingsTag = "ORVPLG_1416705143_Plugin_Settings";
const juce::String settingsAttributes = "pluginName=\"Hollowtide\" settingsVersion=\"3\" presetsPath=\"/outside/presets/\"";
const juce::String newsItem = R"({ "id": 7, "title": "Outside", "url": "https://orvalis.example/news/7", "tags": "news" })";

class OutsideDocumentTest : public ::testing::TestWithParam<std::tuple<EntryPoint, Kind>>
{
protected:
    TempHome home;

    EntryPoint entry() const { return std::get<0> (GetParam()); }
    Kind kind() const { return std::get<1> (GetParam()); }

    juce::File writePreset (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (OutsideDocuments::xml (kind(), "Hollowtide_Preset", presetAttributes)));
        return file;
    }

    /** Applies the document at the entry point; true when its content arrived. */
    bool applyDocument()
    {
        switch (entry())
        {
            case EntryPoint::presetMenu:
            {
                // The shared file next to one of the user's own, as the menu lists them.
                writePreset (home.presetsFolder().getChildFile ("Shared/Outside.ovp"));
                home.presetsFolder().getChildFile ("Shared/0 Mine.ovp").replaceWithText ("<Hollowtide_Preset presetName=\"Mine\"/>");
                HollowtideAudioProcessor processor;
                orvalis::KP_PresetList list;
                orvalis::KP_PresetLibrary library (processor, list);
                library.refreshList();
                const auto position = list.findName ("Outside");
                EXPECT_GT (position, 0);
                list.select (position);
                EXPECT_TRUE (library.loadSelectedPreset());
                const bool applied = std::abs (processor.getParameterByID ("EFBK")->getValue() - 0.625f) < 1.0e-6f;
                if (! applied)
                {
                    EXPECT_EQ (processor.getParameterByID ("EFBK")->getValue(), 0.0f) << "Feedback keeps its value";
                }
                return applied;
            }

            case EntryPoint::renderPreset:
            {
                const auto preset = writePreset (home.folder().getChildFile ("Outside.ovp"));
                juce::ChildProcess process;
                const juce::StringArray args { HOLLOWTIDE_RENDER_EXE, "--preset", preset.getFullPathName(), "--tail", "0.2",
                                               "-o", home.folder().getChildFile ("out.wav").getFullPathName() };
                EXPECT_TRUE (process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
                const auto output = process.readAllProcessOutput();
                EXPECT_TRUE (process.waitForProcessToFinish (120000));
                const auto exitCode = process.getExitCode();

                // A process killed by a signal reports 0 here: a finished run names its output.
                EXPECT_TRUE (output.contains ("  output:") || output.startsWith ("hollowtide_render: error: "))
                    << "the renderer ended without a result or an error message (a crash): " << output;

                if (exitCode == 0 && output.contains ("  output:"))
                {
                    EXPECT_TRUE (output.contains ("EFBK=62.5 %")) << output;
                    return true;
                }

                // Refused the way any unreadable preset is: one line on stderr, exit code 1
                // (a crash would show as a signal instead).
                EXPECT_EQ (exitCode, 1u) << output;
                EXPECT_TRUE (output.startsWith ("hollowtide_render: error: ")) << output;
                EXPECT_EQ (output.trim().indexOfChar ('\n'), -1) << output;
                return false;
            }

            case EntryPoint::settingsFile:
            {
                home.settingsFolder().createDirectory();
                home.settingsFile().replaceWithText (OutsideDocuments::xml (kind(), settingsTag, settingsAttributes));
                HollowtideAudioProcessor processor;
                const bool applied = processor.getSettings().presetsPath == "/outside/presets/";
                if (! applied)
                {
                    EXPECT_EQ (processor.getSettings().presetsPath, processor.getSettings().defaultPresetsPath);
                }
                return applied;
            }

            case EntryPoint::newsResponse:
            {
                NewsServer server (home.folder(), 200, OutsideDocuments::json (kind(), newsItem));
                EXPECT_GT (server.port, 0);
                writeNewsServiceFile (home.settingsFolder(), server.address());

                HollowtideAudioProcessor processor;
                auto& store = processor.getNewsfeed();
                const auto end = juce::Time::getMillisecondCounter() + 20000;
                while (! store.newDataReady && juce::Time::getMillisecondCounter() < end)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

                EXPECT_TRUE (store.newDataReady) << "the download finished (with or without items)";
                EXPECT_EQ (server.requests().size(), 1u);
                return store.newsItems.size() == 1 && store.newsItems[0].id == 7;
            }
        }
        return false;
    }
};
} // namespace

TEST_P (OutsideDocumentTest, OnlyAWholeReasonableDocumentApplies)
{
    EXPECT_EQ (applyDocument(), kind() == Kind::valid);
}

INSTANTIATE_TEST_SUITE_P (Table, OutsideDocumentTest,
                          ::testing::Combine (::testing::Values (EntryPoint::presetMenu, EntryPoint::renderPreset,
                                                                 EntryPoint::settingsFile, EntryPoint::newsResponse),
                                              ::testing::ValuesIn (OutsideDocuments::allKinds)),
                          [] (const auto& testInfo)
                          {
                              return std::string (nameOf (std::get<0> (testInfo.param))) + "_"
                                   + OutsideDocuments::nameOf (std::get<1> (testInfo.param));
                          });
