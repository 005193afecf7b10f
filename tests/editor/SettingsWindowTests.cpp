// The settings window: folder rows, switches, Save and Cancel, on a real settings file.
#include "ScopedTmpfs.h"
#include "TempHome.h"

#include "settings/KP_PluginSettings.h"
#include "settings/gui/KP_SettingsWindow.h"

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Every test gets a fresh TempHome, settings loaded from it, a 700 x 600 panel and a window built
// over both. Because home is declared first, it exists before settings is built and outlives the
// window, the panel and the settings.
class SettingsWindowTest : public ::testing::Test
{
protected:
    TempHome home;
    KP_PluginSettings settings { "Hollowtide.ovs" };
    juce::Component panel;
    std::unique_ptr<KP_SettingsWindow> window;
    // Counts calls to the restart hook installed in SetUp, so tests see the restart message
    // without a dialog.
    int restartMessages = 0;

    void SetUp() override
    {
        // Settings are loaded before the window is built, because the window shows the values it
        // finds at construction. The damaged-file test rebuilds the window after reloading for the
        // same reason.
        settings.loadSettings();
        panel.setBounds (100, 100, 700, 600);
        window = std::make_unique<KP_SettingsWindow> (settings, panel);
        // The hook is replaced after construction, so it only catches messages raised by the tests
        // themselves.
        window->content.showRestartMessage = [this] { ++restartMessages; };
    }

    juce::String savedAttribute (const char* name)
    {
        // Reads the file back from disk rather than the in-memory settings, so an expectation
        // proves that Save wrote it. A missing or unparsable file gives an empty string.
        const auto root = juce::parseXML (juce::File (settings.settingsPath + "Hollowtide.ovs"));
        return root != nullptr ? root->getStringAttribute (name) : juce::String();
    }
};
} // namespace

TEST_F (SettingsWindowTest, LayoutAndInitialValues)
{
    auto& gui = window->content;
    // The content is 400 x 300 whatever the panel's own 700 x 600 size is.
    EXPECT_EQ (gui.getWidth(), 400);
    EXPECT_EQ (gui.getHeight(), 300);
    EXPECT_EQ (gui.presetsRow.getPath(), settings.presetsPath);
    EXPECT_EQ (gui.presetsRow.pathBox.getText(), settings.presetsPath);
    EXPECT_EQ (gui.saveButton.getBounds(), juce::Rectangle<int> (110, 260, 80, 24));
    EXPECT_EQ (gui.cancelButton.getBounds(), juce::Rectangle<int> (200, 260, 80, 24));
    EXPECT_EQ (gui.noteLabel.getText(), "(Please restart the plugin after saving)");

    window->showWindow();
    EXPECT_TRUE (window->window.isVisible());
    EXPECT_TRUE (window->window.isAlwaysOnTop());
    EXPECT_EQ (window->window.getName(), "Settings");
    // Closing only hides the window, and later tests reopen the same window with showWindow.
    window->window.closeButtonPressed();
    EXPECT_FALSE (window->window.isVisible());
}

TEST_F (SettingsWindowTest, RowsKeepTheirOrderAndTextsAndNothingOverlaps)
{
    auto& gui = window->content;

    struct Item { juce::String text; juce::Component* component; };
    // The list is rebuilt on each pass, because whether the problem label is included depends on
    // its visibility.
    auto items = [&]
    {
        std::vector<Item> list { { gui.pathsLabel.getText(), &gui.pathsLabel }, { gui.noteLabel.getText(), &gui.noteLabel } };
        for (auto* row : { &gui.settingsRow, &gui.presetsRow, &gui.samplesRow, &gui.irRow })
        {
            list.push_back ({ row->label.getText(), &row->label });
            // The suffixes keep failure messages apart for the three parts of one row.
            list.push_back ({ row->label.getText() + " box", &row->pathBox });
            list.push_back ({ row->label.getText() + " button", &row->browseButton });
        }
        if (gui.problemLabel.isVisible())
            list.push_back ({ "problem", &gui.problemLabel });
        for (auto* b : std::initializer_list<juce::Button*> { &gui.legacyToggle, &gui.newsfeedToggle, &gui.guiSizeToggle,
                                                              &gui.saveButton, &gui.cancelButton })
            list.push_back ({ b->getButtonText(), b });
        return list;
    };

    for (const bool withProblem : { false, true })
    {
        SCOPED_TRACE (withProblem ? "with a read problem shown" : "without a read problem");
        // Sets readProblem directly, then reloads and lays out the content, so both layouts are
        // checked without writing a bad file.
        settings.readProblem = withProblem ? "The settings file was damaged and kept as Hollowtide.ovs.bad" : "";
        gui.loadFromSettings();
        gui.resized();

        const auto all = items();
        for (size_t i = 0; i < all.size(); ++i)
        {
            // Converts each component's bounds from its parent's space into the content's, so
            // children of rows and direct children compare in one space.
            const auto a = gui.getLocalArea (all[i].component->getParentComponent(), all[i].component->getBounds());
            EXPECT_TRUE (gui.getLocalBounds().contains (a)) << all[i].text << " lies inside the window";
            // A component reaching outside its own parent would be clipped even if it stayed
            // inside the window.
            EXPECT_TRUE (all[i].component->getParentComponent()->getLocalBounds().contains (all[i].component->getBounds()))
                << all[i].text << " is not cut by its row";
            // Starting j at i + 1 checks each pair once: 19 items give 171 pairs, and 20 items
            // with the problem label give 190.
            for (size_t j = i + 1; j < all.size(); ++j)
            {
                const auto b = gui.getLocalArea (all[j].component->getParentComponent(), all[j].component->getBounds());
                EXPECT_FALSE (a.intersects (b)) << all[i].text << " overlaps " << all[j].text;
            }
        }
    }

    // The four folders in their order, evenly spaced: no empty row between any two.
    const juce::Component* rows[] = { &gui.settingsRow, &gui.presetsRow, &gui.samplesRow, &gui.irRow };
    const char* captions[] = { "Settings:", "Presets:", "Samples:", "IR:" };
    for (int i = 0; i < 4; ++i)
    {
        // The rows are held as Component pointers, so each is cast back to pathSetting to read its
        // caption.
        EXPECT_EQ (static_cast<const pathSetting*> (rows[i])->label.getText(), captions[i]);
        if (i > 0)
            EXPECT_EQ (rows[i]->getY(), rows[i - 1]->getBottom()) << captions[i];
    }
    EXPECT_LT (gui.irRow.getBottom(), gui.legacyToggle.getY());
    EXPECT_LT (gui.legacyToggle.getBottom(), gui.newsfeedToggle.getY());
    EXPECT_EQ (gui.newsfeedToggle.getY(), gui.guiSizeToggle.getY());
    EXPECT_LT (gui.newsfeedToggle.getBottom(), gui.saveButton.getY());
    EXPECT_EQ (gui.legacyToggle.getButtonText(), "Use Legacy Parameters");
    EXPECT_EQ (gui.newsfeedToggle.getButtonText(), "Disable Newsfeed");
    EXPECT_EQ (gui.guiSizeToggle.getButtonText(), "Save GUI Size");
}

TEST_F (SettingsWindowTest, ChosenFolderIsSavedAndTheRestartMessageShown)
{
    const auto chosen = home.folder().getChildFile ("My Presets");
    chosen.createDirectory();
    auto& gui = window->content;
    // The folder chooser is replaced so no native dialog opens, and the browse button receives the
    // prepared folder.
    gui.presetsRow.chooseFolder = [chosen] { return chosen; };
    gui.guiSizeToggle.setToggleState (true, juce::dontSendNotification);

    window->showWindow();
    gui.presetsRow.buttonClicked (&gui.presetsRow.browseButton);
    // The row shows the chosen folder's full path with a trailing slash.
    EXPECT_EQ (gui.presetsRow.pathBox.getText(), chosen.getFullPathName() + "/");

    // Typing into the box does not change what is saved.
    gui.samplesRow.pathBox.setText ("/typed/by/hand/", false);

    // Save writes the file, hides the window and raises the restart message once.
    gui.buttonClicked (&gui.saveButton);
    EXPECT_EQ (savedAttribute ("presetsPath"), chosen.getFullPathName() + "/");
    EXPECT_EQ (savedAttribute ("samplesPath"), settings.defaultSamplesPath);
    // The switch is stored as "1".
    EXPECT_EQ (savedAttribute ("guiSizeSaved"), "1");
    EXPECT_FALSE (window->window.isVisible());
    EXPECT_EQ (restartMessages, 1);
}

TEST_F (SettingsWindowTest, CancelKeepsTheChoicesButWritesNothing)
{
    // Snapshot of the file's text, compared after Cancel to prove nothing was written.
    const auto before = juce::File (settings.settingsPath + "Hollowtide.ovs").loadFileAsString();
    auto& gui = window->content;
    // An empty File leaves the row's path as it was.
    gui.presetsRow.chooseFolder = [] { return juce::File(); }; // cancelled dialog
    gui.presetsRow.buttonClicked (&gui.presetsRow.browseButton);
    EXPECT_EQ (gui.presetsRow.getPath(), settings.presetsPath);

    window->showWindow();
    gui.newsfeedToggle.setToggleState (true, juce::dontSendNotification);
    // Cancel only hides the window; the changed toggle state stays in the component.
    gui.buttonClicked (&gui.cancelButton);
    EXPECT_FALSE (window->window.isVisible());

    window->showWindow();
    // Reopening does not reload from the settings, so the unsaved choice is still shown.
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
        // Keys are sent straight to the box; a read-only box must ignore both typing and
        // backspace.
        row->pathBox.keyPressed (juce::KeyPress ('x', juce::ModifierKeys(), 'x'));
        row->pathBox.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
        EXPECT_EQ (row->pathBox.getText(), shown);
    }
}

TEST_F (SettingsWindowTest, ADamagedSettingsFileIsToldInTheWindow)
{
    EXPECT_FALSE (window->content.problemLabel.isVisible()) << "nothing to tell";

    // The bare ampersand in the attribute value is not well-formed XML, so loading treats the file
    // as damaged.
    home.settingsFile().replaceWithText ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\""
                                         " presetsPath=\"/Tom & Jerry/\"/>");
    // Reloads and rebuilds the window, because the notice is taken from the settings when the
    // window is built.
    settings.loadSettings();
    window = std::make_unique<KP_SettingsWindow> (settings, panel);
    window->showWindow();

    auto& label = window->content.problemLabel;
    EXPECT_TRUE (label.isVisible());
    EXPECT_TRUE (label.getText().contains ("Hollowtide.ovs.damaged-")) << label.getText();
    EXPECT_TRUE (label.getText().endsWith ("the news feed stays off until you turn it on again.")) << label.getText();
    // The toggle reads "Disable Newsfeed", so a ticked state means the feed stays off.
    EXPECT_TRUE (window->content.newsfeedToggle.getToggleState()) << "the news stays off";

    // The whole notice shows: wrapped at the label's width, at its full size, its lines
    // fit the label, and the label lies between the folder rows and the switches.
    auto& gui = window->content;
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    juce::GlyphArrangement lines;
    // Wraps the whole text at the label's inner width and full font size, starting at the ascent,
    // so the bounding box bottom is the height the notice needs.
    lines.addJustifiedText (label.getFont(), label.getText(), 0.0f, label.getFont().getAscent(), (float) area.getWidth(),
                            juce::Justification::left);
    EXPECT_LE (lines.getBoundingBox (0, -1, true).getBottom(), (float) area.getHeight()) << "every line fits";
    EXPECT_GE (label.getY(), gui.irRow.getBottom());
    EXPECT_LE (label.getBottom(), gui.legacyToggle.getY());
    EXPECT_LE (gui.saveButton.getBottom(), gui.getHeight()) << "the window grew to hold it";
    EXPECT_EQ (window->window.getContentComponent()->getHeight(), gui.getHeight());
    EXPECT_GE (gui.saveButton.getY(), gui.guiSizeToggle.getBottom());
}

TEST_F (SettingsWindowTest, AFailedSaveIsToldAndTheWindowStaysOpen)
{
    const auto locked = home.folder().getChildFile ("locked");
    // Mounts a file system on the folder; where that cannot be done, such as without permission,
    // the test is skipped with the reason.
    ScopedTmpfs readOnly (locked);
    if (! readOnly.isMounted())
        GTEST_SKIP() << readOnly.whyNot();
    // Once the mount is read-only, writing the settings file fails with the system's "Read-only
    // file system" error text checked below.
    ASSERT_TRUE (readOnly.makeReadOnly());

    juce::String told;
    auto& gui = window->content;
    // Captures the failure message instead of showing a dialog.
    gui.showSaveProblem = [&told] (const juce::String& message) { told = message; };
    gui.settingsRow.chooseFolder = [locked] { return locked; };

    window->showWindow();
    gui.settingsRow.buttonClicked (&gui.settingsRow.browseButton);
    // The save fails, so the window stays open and no restart is asked for.
    gui.buttonClicked (&gui.saveButton);

    EXPECT_TRUE (told.contains ("Read-only file system")) << told;
    EXPECT_TRUE (window->window.isVisible());
    EXPECT_EQ (restartMessages, 0) << "no restart is asked for settings that were not saved";
}
