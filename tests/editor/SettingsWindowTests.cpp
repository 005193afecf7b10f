// The settings window: folder rows, switches, Save and Cancel, on a real settings file.
#include "ScopedTmpfs.h"
#include "TempHome.h"

#include "settings/KP_PluginSettings.h"
#include "settings/KP_SettingsWindow.h"

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
class SettingsWindowTest : public ::testing::Test
{
protected:
    TempHome home;
    KP_PluginSettings settings { "Hollowtide.ovs" };
    juce::Component panel;
    std::unique_ptr<KP_SettingsWindow> window;
    int restartMessages = 0;

    void SetUp() override
    {
        settings.loadSettings();
        panel.setBounds (100, 100, 700, 600);
        window = std::make_unique<KP_SettingsWindow> (settings, panel);
        window->content.showRestartMessage = [this] { ++restartMessages; };
    }

    juce::String savedAttribute (const char* name)
    {
        const auto root = juce::parseXML (juce::File (settings.settingsPath + "Hollowtide.ovs"));
        return root != nullptr ? root->getStringAttribute (name) : juce::String();
    }
};
} // namespace

TEST_F (SettingsWindowTest, LayoutAndInitialValues)
{
    auto& gui = window->content;
    EXPECT_EQ (gui.getWidth(), 400);
    EXPECT_EQ (gui.getHeight(), 300);
    EXPECT_EQ (gui.presetsRow.getPath(), settings.presetsPath);
    EXPECT_EQ (gui.presetsRow.pathBox.getText(), settings.presetsPath);
    EXPECT_EQ (gui.saveButton.getBounds(), juce::Rectangle<int> (110, 260, 80, 24));
    EXPECT_EQ (gui.cancelButton.getBounds(), juce::Rectangle<int> (200, 260, 80, 24));
    EXPECT_EQ (gui.irRow.getPosition(), juce::Point<int> (0, 170));
    EXPECT_EQ (gui.presetsRow.browseButton.getBounds(), juce::Rectangle<int> (336, 8, 31, 24));
    EXPECT_EQ (gui.noteLabel.getText(), "(Please restart the plugin after saving)");

    window->showWindow();
    EXPECT_TRUE (window->window.isVisible());
    EXPECT_TRUE (window->window.isAlwaysOnTop());
    EXPECT_EQ (window->window.getName(), "Settings");
    window->window.closeButtonPressed();
    EXPECT_FALSE (window->window.isVisible());
}

TEST_F (SettingsWindowTest, ChosenFolderIsSavedAndTheRestartMessageShown)
{
    const auto chosen = home.folder().getChildFile ("My Presets");
    chosen.createDirectory();
    auto& gui = window->content;
    gui.presetsRow.chooseFolder = [chosen] { return chosen; };
    gui.guiSizeToggle.setToggleState (true, juce::dontSendNotification);

    window->showWindow();
    gui.presetsRow.buttonClicked (&gui.presetsRow.browseButton);
    EXPECT_EQ (gui.presetsRow.pathBox.getText(), chosen.getFullPathName() + "/");

    // Typing into the box does not change what is saved.
    gui.samplesRow.pathBox.setText ("/typed/by/hand/", false);

    gui.buttonClicked (&gui.saveButton);
    EXPECT_EQ (savedAttribute ("presetsPath"), chosen.getFullPathName() + "/");
    EXPECT_EQ (savedAttribute ("samplesPath"), settings.defaultSamplesPath);
    EXPECT_EQ (savedAttribute ("guiSizeSaved"), "1");
    EXPECT_FALSE (window->window.isVisible());
    EXPECT_EQ (restartMessages, 1);
}

TEST_F (SettingsWindowTest, CancelKeepsTheChoicesButWritesNothing)
{
    const auto before = juce::File (settings.settingsPath + "Hollowtide.ovs").loadFileAsString();
    auto& gui = window->content;
    gui.presetsRow.chooseFolder = [] { return juce::File(); }; // cancelled dialog
    gui.presetsRow.buttonClicked (&gui.presetsRow.browseButton);
    EXPECT_EQ (gui.presetsRow.getPath(), settings.presetsPath);

    window->showWindow();
    gui.newsfeedToggle.setToggleState (true, juce::dontSendNotification);
    gui.buttonClicked (&gui.cancelButton);
    EXPECT_FALSE (window->window.isVisible());

    window->showWindow();
    EXPECT_TRUE (gui.newsfeedToggle.getToggleState()) << "the toggle still shows the change";
    EXPECT_EQ (juce::File (settings.settingsPath + "Hollowtide.ovs").loadFileAsString(), before);
    EXPECT_EQ (restartMessages, 0);
}

TEST_F (SettingsWindowTest, PathBoxesOnlyShowTheFolder)
{
    auto& gui = window->content;
    window->showWindow();

    for (auto* row : { &gui.settingsRow, &gui.presetsRow, &gui.samplesRow, &gui.irRow })
    {
        SCOPED_TRACE (row->label.getText());
        const auto shown = row->pathBox.getText();
        EXPECT_TRUE (row->pathBox.isReadOnly());
        row->pathBox.keyPressed (juce::KeyPress ('x', juce::ModifierKeys(), 'x'));
        row->pathBox.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
        EXPECT_EQ (row->pathBox.getText(), shown);
    }
}

TEST_F (SettingsWindowTest, ADamagedSettingsFileIsToldInTheWindow)
{
    EXPECT_FALSE (window->content.problemLabel.isVisible()) << "nothing to tell";

    home.settingsFile().replaceWithText ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\""
                                         " presetsPath=\"/Tom & Jerry/\"/>");
    settings.loadSettings();
    window = std::make_unique<KP_SettingsWindow> (settings, panel);
    window->showWindow();

    auto& label = window->content.problemLabel;
    EXPECT_TRUE (label.isVisible());
    EXPECT_TRUE (label.getText().contains ("Hollowtide.ovs.damaged-")) << label.getText();
    EXPECT_TRUE (window->content.newsfeedToggle.getToggleState()) << "the news stays off";
}

TEST_F (SettingsWindowTest, AFailedSaveIsToldAndTheWindowStaysOpen)
{
    const auto locked = home.folder().getChildFile ("locked");
    ScopedTmpfs readOnly (locked);
    if (! readOnly.isMounted())
        GTEST_SKIP() << readOnly.whyNot();
    ASSERT_TRUE (readOnly.makeReadOnly());

    juce::String told;
    auto& gui = window->content;
    gui.showSaveProblem = [&told] (const juce::String& message) { told = message; };
    gui.settingsRow.chooseFolder = [locked] { return locked; };

    window->showWindow();
    gui.settingsRow.buttonClicked (&gui.settingsRow.browseButton);
    gui.buttonClicked (&gui.saveButton);

    EXPECT_TRUE (told.contains ("Read-only file system")) << told;
    EXPECT_TRUE (window->window.isVisible());
    EXPECT_EQ (restartMessages, 0) << "no restart is asked for settings that were not saved";
}
