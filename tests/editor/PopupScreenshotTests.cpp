// Pictures of what opens from the panel: the preset menu, a control's menu, the settings
// window, the about box and the news menu, each compared with its reference picture.
#include "EditorTestSupport.h"
#include "ReferenceImages.h"
#include "NewsServer.h"

#include "presets/gui/KP_PresetMenu.h"

using namespace editortest;

namespace
{
class PopupScreenshotTest : public ::testing::Test
{
protected:
    TempHome home;
    std::unique_ptr<HollowtideAudioProcessor> processor;
    std::unique_ptr<HollowtideAudioProcessorEditor> editor;

    void SetUp() override
    {
        // Four presets go in Factory and one in User, so the preset menu has two folders to draw.
        // Each file holds only its presetName attribute.
        for (const auto* name : { "Factory/00 - INIT", "Factory/01 Slapback Room", "Factory/02 Warm Echo",
                                  "Factory/03 Lush Chorus", "User/My Sound" })
        {
            auto file = home.presetsFolder().getChildFile (juce::String (name) + ".ovp");
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("<Hollowtide_Preset presetName=\"" + file.getFileNameWithoutExtension() + "\"/>");
        }
    }

    // This is kept out of SetUp so that a test can prepare things the processor reads when it is
    // created. The news test starts its server and writes the service file before calling this.
    void open()
    {
        processor = std::make_unique<HollowtideAudioProcessor>();
        // The cast reaches the plug-in's own editor type, whose getWindow() the tests use.
        editor.reset (dynamic_cast<HollowtideAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        // Putting the editor on the desktop gives it a peer. The focus grab below needs that peer,
        // and so do the popups opened from the panel.
        editor->addToDesktop (0);
        editor->setTopLeftPosition (40, 40);
        editor->setVisible (true);

        // In a DAW the host's window is the active one; here nothing is, and JUCE closes
        // menus at once in an application that is not active.
        if (auto* peer = editor->getPeer())
            peer->grabFocus();
        runMessageLoop (150);
    }

    void TearDown() override
    {
        // Menus are closed while the editor still exists, and the loop runs so they finish closing
        // before the editor leaves the desktop.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (50);
        if (editor != nullptr)
            editor->removeFromDesktop();
        // The editor is dropped before the processor because a JUCE editor refers to its
        // processor.
        editor = nullptr;
        processor = nullptr;
    }
};
} // namespace

TEST_F (PopupScreenshotTest, PresetMenuOpen)
{
    open();
    // The menu opens through the message loop, so the test waits before it looks for it.
    editor->getWindow().getPresetBar().getPresetMenu().showPopup();
    runMessageLoop (200);

    auto* popup = findOpenMenu (*editor);
    ASSERT_NE (popup, nullptr);
    // The height shows that the menu holds the library's rows, not an empty list.
    EXPECT_GT (popup->getHeight(), 60);
    ReferenceImages::check (editor->createComponentSnapshot (editor->getLocalBounds()), "preset-menu");
}

TEST_F (PopupScreenshotTest, ALargeKnobsMenuOpen)
{
    open();
    auto& knob = *find<orvalis::FilmStripKnob> (editor->getWindow(), "feedbackSlider");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    // Calling mouseDown directly with the right-button modifier opens the knob's menu without a
    // real click.
    knob.mouseDown (mouseEventAt (knob, centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), centre));
    runMessageLoop (200);

    ASSERT_NE (findOpenMenu (*editor), nullptr);
    ReferenceImages::check (editor->createComponentSnapshot (editor->getLocalBounds()), "context-menu");
}

TEST_F (PopupScreenshotTest, SettingsWindow)
{
    open();
    editor->getWindow().getLogoMenu().handleMenuItem (5); // "Settings"
    runMessageLoop (100);
    auto& settingsWindow = editor->getWindow().getSettingsWindow();
    // The settings window is its own window, so its snapshot is taken from it rather than from the
    // editor.
    auto& window = settingsWindow.window;
    ASSERT_TRUE (window.isVisible());

    // The folders as on a user's machine, not the test's temporary home.
    auto& gui = settingsWindow.content;
    gui.settingsRow.setPath ("/home/user/Documents/Orvalis/Settings/");
    gui.presetsRow.setPath ("/home/user/Documents/Orvalis/Presets/Hollowtide/");
    gui.samplesRow.setPath ("/home/user/Documents/Orvalis/Samples/Hollowtide/");
    gui.irRow.setPath ("/home/user/Documents/Orvalis/IRs/Hollowtide/");
    runMessageLoop (30);
    ReferenceImages::check (window.createComponentSnapshot (window.getLocalBounds()), "settings-window");
}

TEST_F (PopupScreenshotTest, AboutBox)
{
    open();
    editor->getWindow().getLogoMenu().handleMenuItem (4); // "About"
    runMessageLoop (60);

    // The build id and the year change with every commit and every new year; the picture
    // shows fixed ones.
    auto& about = editor->getWindow().getAboutOverlay().aboutGUI;
    const auto version = about.versionLabel.getText();
    // The build id is taken from the first "(" to the first ")", both brackets included. For
    // "1.2.0 (b1234.abc)" that gives "(b1234.abc)", which is then replaced by a fixed id.
    const auto buildId = version.fromFirstOccurrenceOf ("(", true, false).upToFirstOccurrenceOf (")", true, false);
    about.versionLabel.setText (version.replace (buildId, "(b0000.0000000)"), juce::dontSendNotification);
    // The year is taken as the word between the first and second spaces of the footer.
    const auto year = about.footer.getText().fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    about.footer.setText (about.footer.getText().replace (year, "2026"), juce::dontSendNotification);
    runMessageLoop (30);
    ReferenceImages::check (editor->createComponentSnapshot (editor->getLocalBounds()), "about-box");
}

TEST_F (PopupScreenshotTest, NewsMenuWithABadge)
{
    // There are three items, all expected to count as unread, so the bell's badge should read 3.
    const char* items = R"([
      { "id": 3, "title": "Hollowtide 1.2: tap tempo", "url": "https://orvalis.example/3", "tags": "hollowtide" },
      { "id": 2, "title": "Winter sale: 30 % off", "url": "https://orvalis.example/2", "tags": "news" },
      { "id": 1, "title": "Ten tricks with a BBD delay", "url": "https://orvalis.example/1", "tags": "news" }
    ])";
    NewsServer server (home.folder(), 200, items);
    // The service file is written before open(), because open() is where the processor is created.
    writeNewsServiceFile (home.settingsFolder(), server.address());
    open();

    // Let the download finish and the panel's timer feed the bell.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    // The wait is bounded at ten seconds. If the data never arrives, the badge check fails instead
    // of the test hanging.
    while (! processor->getNewsfeed().newDataReady && juce::Time::getMillisecondCounter() < end)
        runMessageLoop (50);
    runMessageLoop (150);

    auto* bell = editor->getWindow().getNewsBell();
    ASSERT_NE (bell, nullptr);
    EXPECT_EQ (bell->badge.count, 3);

    // Link opening is replaced so that no browser starts. Returning true reports the link as
    // opened.
    bell->openLink = [] (const juce::String&) { return true; };
    bell->showNewsMenu();
    runMessageLoop (200);
    ASSERT_NE (findOpenMenu (*editor), nullptr);
    ReferenceImages::check (editor->createComponentSnapshot (editor->getLocalBounds()), "news-menu");
}
