// The preset bar working end to end in an open editor, on a real preset library.
#include "EditorTestSupport.h"
#include "ScopedTmpfs.h"

#include "presets/FactoryBank.h"
#include "presets/gui/KP_PresetMenu.h"

using namespace editortest;

namespace
{
// MenuEntry is one popup item flattened out of the menu tree. The depth is 0 for the top level and
// 1 inside a folder.
struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool ticked = false;
    int depth = 0;
    bool isSubMenu = false;
};

// The walk is depth first. A folder's entry comes before its children, and separators are dropped.
// For the fixture's library this gives Factory(0), 00 - INIT(1), 01 Warm(1), User(0), Mine(1),
// then the two actions at depth 0: seven entries.
void collect (const juce::PopupMenu& menu, int depth, std::vector<MenuEntry>& entries)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        // Item ids are kept as they are: negative for actions, counting up from 1 for presets.
        entries.push_back ({ item.text, item.itemID, item.isTicked, depth, item.subMenu != nullptr });
        if (item.subMenu != nullptr)
            collect (*item.subMenu, depth + 1, entries);
    }
}

/** A library of Factory (00 - INIT, 01 Warm) and User (Mine), then the plug-in and its
    editor, opened as a host opens them. */
class PresetBarTest : public ::testing::Test
{
protected:
    TempHome home;
    std::unique_ptr<HollowtideAudioProcessor> processor;
    std::unique_ptr<HollowtideAudioProcessorEditor> editor;

    void SetUp() override
    {
        // The three feedback values are all different, so feedback() shows which preset is loaded:
        // 0.0, 0.3 or 0.6.
        writePreset ("Factory/00 - INIT.ovp", 0.0f);
        writePreset ("Factory/01 Warm.ovp", 0.3f);
        writePreset ("User/Mine.ovp", 0.6f);
        processor = std::make_unique<HollowtideAudioProcessor>();
        // The processor is prepared before the editor is created, as a host would do it.
        processor->prepareToPlay (48000.0, 512);
        open();
    }

    void TearDown() override
    {
        // Any message boxes a test left open are answered one at a time until none is left, before
        // the editor goes.
        while (answerMessageBox ("OK")) {}
        editor = nullptr;
        processor = nullptr;
    }

    // This is separate from SetUp so that a test can close the editor and open a new one on the
    // same processor.
    void open()
    {
        editor.reset (dynamic_cast<HollowtideAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        runMessageLoop (120);
    }

    juce::File writePreset (const juce::String& relativePath, float feedback)
    {
        auto file = home.presetsFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        juce::XmlElement element ("Hollowtide_Preset");
        element.setAttribute ("presetName", file.getFileNameWithoutExtension());
        element.setAttribute ("Feedback", (double) feedback);
        element.writeTo (file, {});
        return file;
    }

    orvalis::KP_Plugin_Window& window() { return editor->getWindow(); }
    orvalis::KP_PresetBar& bar() { return window().getPresetBar(); }
    orvalis::KP_PresetMenu& menu() { return bar().getPresetMenu(); }
    // This is the value the tests compare with the Feedback attribute written into each file.
    float feedback() { return processor->getParameterByID ("EFBK")->getValue(); }

    std::vector<MenuEntry> popupEntries()
    {
        std::vector<MenuEntry> entries;
        // createPopup builds a new menu on each call, so files added on disk show up in the next
        // call.
        collect (menu().createPopup(), 0, entries);
        return entries;
    }

    // The bar's handler is called directly with the button found by name, instead of simulating a
    // mouse click. A failed ASSERT here ends only this helper, not the calling test.
    void click (const juce::String& buttonName)
    {
        auto* button = find<juce::Button> (bar(), buttonName);
        ASSERT_NE (button, nullptr) << buttonName;
        bar().buttonClicked (button);
        runMessageLoop (60);
    }
};
} // namespace

TEST_F (PresetBarTest, PopupShowsTheLibraryAsNestedMenusWithTheCurrentPresetTicked)
{
    EXPECT_EQ (menu().getText(), "00 - INIT") << "right after the plug-in was created";

    const auto entries = popupEntries();
    ASSERT_EQ (entries.size(), 7u);
    EXPECT_EQ (entries[0].text, "Factory");
    EXPECT_TRUE (entries[0].isSubMenu);
    EXPECT_EQ (entries[1].text, "00 - INIT");
    // Preset ids run in menu order across folders: 00 - INIT = 1, 01 Warm = 2, Mine = 3.
    EXPECT_EQ (entries[1].id, 1);
    EXPECT_TRUE (entries[1].ticked);
    EXPECT_EQ (entries[2].text, "01 Warm");
    EXPECT_EQ (entries[2].id, 2);
    EXPECT_FALSE (entries[2].ticked);
    EXPECT_EQ (entries[3].text, "User");
    EXPECT_EQ (entries[4].text, "Mine");
    EXPECT_EQ (entries[4].id, 3);
    EXPECT_EQ (entries[5].text, "Open presets folder");
    EXPECT_EQ (entries[5].id, -1);
    EXPECT_EQ (entries[6].text, "Restore factory presets");
    EXPECT_EQ (entries[6].id, -2);

    // A preset added by hand shows up at the next opening.
    writePreset ("User/Added.ovp", 0.1f);
    const auto again = popupEntries();
    // "Added" sorts before "Mine" in User, so it takes index 4 and the list grows to eight
    // entries.
    ASSERT_EQ (again.size(), 8u);
    EXPECT_EQ (again[4].text, "Added");

    // "Open presets folder" opens the library's folder.
    juce::File opened;
    // The folder opener is replaced so that no file manager starts. The test only records the
    // folder it would open.
    menu().openFolder = [&opened] (const juce::File& f) { opened = f; };
    menu().popupResult (-1);
    EXPECT_EQ (opened, home.presetsFolder());

    // A false return means the key was not used by the menu.
    EXPECT_FALSE (menu().keyPressed (juce::KeyPress (juce::KeyPress::downKey))) << "keys never change the preset";
}

TEST_F (PresetBarTest, ChoosingModifyingAndChoosingAgain)
{
    // popupResult takes a menu id, while the session position counts from zero. Id 2 is position
    // 1.
    menu().popupResult (2);
    runMessageLoop (80);
    EXPECT_EQ (menu().getText(), "01 Warm");
    EXPECT_FLOAT_EQ (feedback(), 0.3f);
    EXPECT_EQ (processor->getPresetSession().getPosition(), 1);
    EXPECT_EQ (processor->getPresetSession().getLoadedName(), "01 Warm");

    // A knob move marks the preset; choosing it again shows the plain name and loads nothing.
    processor->getParameterByID ("EFBK")->setValueNotifyingHost (0.9f);
    // The test marks the preset itself after the parameter change, as the panel would.
    window().markPresetModified();
    runMessageLoop (80);
    EXPECT_EQ (menu().getText(), "01 Warm*");

    // Choosing the loaded position again only takes the "*" off the shown name.
    menu().popupResult (2);
    runMessageLoop (80);
    EXPECT_EQ (menu().getText(), "01 Warm");
    EXPECT_FLOAT_EQ (feedback(), 0.9f) << "the same position is not reloaded";
    EXPECT_TRUE (processor->getSettings().presetModified) << "choosing a preset does not clear the flag";

    // Reset asks (the dialog is the panel's); on OK the file is loaded again and the mark goes.
    bar().reloadPreset();
    runMessageLoop (80);
    EXPECT_FLOAT_EQ (feedback(), 0.3f);
    EXPECT_FALSE (processor->getSettings().presetModified);
    EXPECT_EQ (menu().getText(), "01 Warm");
}

TEST_F (PresetBarTest, PreviousAndNextWrapAround)
{
    // With three presets, going back from position 0 wraps to position 2, which is Mine. Next from
    // there wraps to 0.
    click ("prevButton");
    EXPECT_EQ (menu().getText(), "Mine") << "before the first comes the last";
    EXPECT_FLOAT_EQ (feedback(), 0.6f);

    click ("nextButton");
    EXPECT_EQ (menu().getText(), "00 - INIT");
    EXPECT_FLOAT_EQ (feedback(), 0.0f);

    click ("nextButton");
    EXPECT_EQ (menu().getText(), "01 Warm");
    EXPECT_FLOAT_EQ (feedback(), 0.3f);
}

TEST_F (PresetBarTest, SaveWritesTheFileAndSelectsIt)
{
    // For a factory preset, the save dialog starts in User under the current name.
    EXPECT_EQ (bar().getPresetLibrary().getSaveDialogStartFile(),
               home.presetsFolder().getChildFile ("User/00 - INIT.ovp"));

    processor->getParameterByID ("EFBK")->setValueNotifyingHost (0.45f);
    window().markPresetModified();
    const auto file = home.presetsFolder().getChildFile ("User/My Sound.ovp");
    bar().saveChosenPreset (file);
    runMessageLoop (80);

    ASSERT_TRUE (file.existsAsFile());
    const auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getNumAttributes(), 4 + 15);
    EXPECT_EQ (document->getStringAttribute ("presetName"), "My Sound");
    EXPECT_EQ (menu().getText(), "My Sound");
    EXPECT_FALSE (processor->getSettings().presetModified);
    EXPECT_EQ (processor->getPresetSession().getPosition(), menu().list.findName ("My Sound"));
    EXPECT_FLOAT_EQ (feedback(), 0.45f);
}

TEST_F (PresetBarTest, DeleteSelectsThePresetBeforeAndRefusesTheInitRule)
{
    // Menu id 3 is Mine, which is file index 2 in the list.
    menu().popupResult (3); // Mine
    runMessageLoop (80);
    const auto mine = menu().list.getFile (2);
    bar().deleteConfirmedPreset (mine);
    runMessageLoop (80);
    EXPECT_FALSE (mine.exists());
    // After Mine at index 2 is deleted, the preset at index 1 is selected and loaded. That is why
    // feedback is 0.3.
    EXPECT_EQ (menu().getText(), "01 Warm");
    EXPECT_FLOAT_EQ (feedback(), 0.3f);

    const auto forbidden = writePreset ("Factory/00. INIT.ovp", 0.2f);
    EXPECT_TRUE (orvalis::KP_PresetLibrary::isDeletionForbidden (forbidden));
    // The library refuses this file, so the delete leaves it in place.
    bar().deleteConfirmedPreset (forbidden);
    EXPECT_TRUE (forbidden.existsAsFile());
}

TEST_F (PresetBarTest, AHostRestoreJustAfterCreationIsShownWithinOneTick)
{
    // The old editor goes before the processor it refers to is replaced.
    editor = nullptr;
    processor = std::make_unique<HollowtideAudioProcessor>();
    editor.reset (dynamic_cast<HollowtideAudioProcessorEditor*> (processor->createEditorIfNeeded()));

    // The host restores its project right after creating the plug-in and its editor.
    juce::XmlElement state ("Hollowtide_Preset");
    state.setAttribute ("presetName", "01 Warm");
    state.setAttribute ("Feedback", 0.3);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    processor->setStateInformation (block.getData(), (int) block.getSize());

    editor->refreshFromProcessor();
    runMessageLoop (60);
    EXPECT_EQ (menu().getText(), "01 Warm");
}

TEST_F (PresetBarTest, AFailedSaveIsToldAndTheSoundStays)
{
    const auto locked = home.presetsFolder().getChildFile ("Locked");
    // A read-only tmpfs mounted over Locked makes the save fail. Where the mount is not possible,
    // the test is skipped with the reason.
    ScopedTmpfs readOnly (locked);
    if (! readOnly.isMounted())
        GTEST_SKIP() << readOnly.whyNot();
    ASSERT_TRUE (readOnly.makeReadOnly());

    menu().popupResult (3); // Mine
    runMessageLoop (80);
    processor->getParameterByID ("EFBK")->setValueNotifyingHost (0.9f);
    window().markPresetModified();
    runMessageLoop (80);
    // This is an ASSERT, so the checks below start from a marked preset.
    ASSERT_EQ (menu().getText(), "Mine*");

    bar().saveChosenPreset (locked.getChildFile ("Saved.ovp"));
    runMessageLoop (120);

    auto* box = findMessageBox();
    ASSERT_NE (box, nullptr) << "the failure is told";
    EXPECT_EQ (box->getName(), "Save Preset");
    // The message carries both the system's error text and the file name.
    EXPECT_TRUE (box->getDescription().contains ("Read-only file system")) << box->getDescription();
    EXPECT_TRUE (box->getDescription().contains ("Saved.ovp")) << box->getDescription();

    EXPECT_EQ (menu().getText(), "Mine*") << "the mark and the selection stay";
    EXPECT_TRUE (processor->getSettings().presetModified);
    EXPECT_FLOAT_EQ (feedback(), 0.9f) << "no other preset was loaded over the sound";
    EXPECT_EQ (processor->getPresetSession().getName(), "Mine");
    EXPECT_FALSE (locked.getChildFile ("Saved.ovp").exists());

    // The box is answered here, so TearDown finds none left open.
    EXPECT_TRUE (answerMessageBox ("OK"));
    EXPECT_EQ (findMessageBox(), nullptr);
}

TEST_F (PresetBarTest, AnEditedFactoryPresetSavedUnderItsNameIsTheOneResetAndDeleted)
{
    const auto factoryWarm = home.presetsFolder().getChildFile ("Factory/01 Warm.ovp");
    menu().popupResult (2); // 01 Warm
    runMessageLoop (80);
    processor->getParameterByID ("EFBK")->setValueNotifyingHost (0.45f);
    window().markPresetModified();

    // Saved under the name the dialog offers: a copy in User.
    const auto copy = bar().getPresetLibrary().getSaveDialogStartFile();
    ASSERT_EQ (copy, home.presetsFolder().getChildFile ("User/01 Warm.ovp"));
    bar().saveChosenPreset (copy);
    runMessageLoop (80);
    // The save clears the mark, so the name shows without "*".
    EXPECT_EQ (menu().getText(), "01 Warm");
    EXPECT_EQ (findMessageBox(), nullptr);

    // Reset reloads the copy, not the factory file.
    processor->getParameterByID ("EFBK")->setValueNotifyingHost (0.1f);
    window().markPresetModified();
    // Reset now loads the copy, giving 0.45 rather than the factory file's 0.3.
    bar().reloadPreset();
    runMessageLoop (80);
    EXPECT_FLOAT_EQ (feedback(), 0.45f);

    // Delete asks about the copy and deletes the copy.
    click ("delButton");
    auto* box = findMessageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete preset");
    EXPECT_TRUE (box->getDescription().contains ("Do you want to permanently delete 01 Warm?"));
    EXPECT_TRUE (answerMessageBox ("OK"));

    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (factoryWarm.existsAsFile()) << "the factory file is never touched";
}

TEST_F (PresetBarTest, PresetsAddedByHandDoNotMoveTheSelection)
{
    menu().popupResult (3); // Mine
    runMessageLoop (80);
    writePreset ("User/Aaa.ovp", 0.1f);

    // The popup reads the disk again: Aaa now stands where Mine stood.
    const auto entries = popupEntries();
    for (const auto& entry : entries)
        EXPECT_EQ (entry.ticked, entry.text == "Mine") << entry.text;

    // Id 3 now means Aaa, so choosing it loads Aaa's sound.
    menu().popupResult (3); // Aaa
    runMessageLoop (80);
    EXPECT_EQ (menu().getText(), "Aaa");
    EXPECT_FLOAT_EQ (feedback(), 0.1f) << "the preset at the old position is loaded";

    click ("delButton");
    auto* box = findMessageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getDescription().contains ("delete Aaa?")) << box->getDescription();
    // Cancel leaves the file on disk.
    EXPECT_TRUE (answerMessageBox ("Cancel"));
    EXPECT_TRUE (home.presetsFolder().getChildFile ("User/Aaa.ovp").existsAsFile());
}

TEST_F (PresetBarTest, ANameWithoutTheExtensionGetsItAndNeverReplacesAFileUnasked)
{
    const auto mine = home.presetsFolder().getChildFile ("User/Mine.ovp");
    menu().popupResult (2); // 01 Warm
    runMessageLoop (80);
    processor->getParameterByID ("EFBK")->setValueNotifyingHost (0.8f);
    window().markPresetModified();

    // "Mine" typed where Mine.ovp exists: asked first; Cancel keeps the file.
    bar().saveChosenPreset (home.presetsFolder().getChildFile ("User/Mine"));
    runMessageLoop (80);
    auto* box = findMessageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getDescription().contains ("\"Mine.ovp\" already exists")) << box->getDescription();
    EXPECT_TRUE (answerMessageBox ("Cancel"));
    EXPECT_FLOAT_EQ ((float) juce::parseXML (mine)->getDoubleAttribute ("Feedback"), 0.6f);
    EXPECT_EQ (menu().getText(), "01 Warm*");
    // No file is created under the bare name either.
    EXPECT_FALSE (home.presetsFolder().getChildFile ("User/Mine").exists());

    // Asked again, and OK: replaced, listed and shown; the sound stays.
    bar().saveChosenPreset (home.presetsFolder().getChildFile ("User/Mine"));
    runMessageLoop (80);
    EXPECT_TRUE (answerMessageBox ("OK"));
    EXPECT_FLOAT_EQ ((float) juce::parseXML (mine)->getDoubleAttribute ("Feedback"), 0.8f);
    EXPECT_EQ (menu().getText(), "Mine");
    // Saving does not reload anything, so the sound stays at 0.8.
    EXPECT_FLOAT_EQ (feedback(), 0.8f);

    // A new name without the extension is saved with it.
    bar().saveChosenPreset (home.presetsFolder().getChildFile ("User/Fresh"));
    runMessageLoop (80);
    EXPECT_EQ (findMessageBox(), nullptr);
    EXPECT_TRUE (home.presetsFolder().getChildFile ("User/Fresh.ovp").existsAsFile());
    EXPECT_EQ (menu().getText(), "Fresh");
    EXPECT_FLOAT_EQ (feedback(), 0.8f);
}

TEST_F (PresetBarTest, QuestionsAndProblemsOpenAtTheEditorsScaleNotThePanels)
{
    // Only a window on the desktop has a real scale factor to compare with.
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoop (60);
    const auto editorScale = juce::Component::getApproximateScaleFactorForComponent (editor.get());
    ASSERT_LT (juce::Component::getApproximateScaleFactorForComponent (&window()), 0.6f)
        << "the panel is drawn at half size at 700 x 600";

    menu().popupResult (3); // Mine
    runMessageLoop (80);

    // A null title means the box's title is not checked for that case.
    struct Case { const char* what; std::function<void()> open; const char* title; };
    const Case cases[] = {
        { "Reset", [this] { click ("resetButton"); }, "Reset Preset" },
        { "Delete", [this] { click ("delButton"); }, "Delete preset" },
        { "Save over a file", [this] { bar().saveChosenPreset (home.presetsFolder().getChildFile ("User/Mine")); },
          "Save Preset" },
        { "Delete the init preset", [this] {
              writePreset ("Factory/00. INIT.ovp", 0.2f);
              // The list is rescanned and the new file selected, so the delete button targets the
              // init file the library refuses to delete.
              menu().list.rescan();
              menu().list.selectFile (home.presetsFolder().getChildFile ("Factory/00. INIT.ovp"));
              click ("delButton"); }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        runMessageLoop (80);
        auto* box = findMessageBox();
        ASSERT_NE (box, nullptr);
        if (c.title != nullptr)
            EXPECT_EQ (box->getName(), c.title);
        // Each box must use the editor's scale times the desktop's global scale, not the panel's
        // smaller drawing scale.
        EXPECT_FLOAT_EQ (static_cast<juce::Component*> (box)->getDesktopScaleFactor(), editorScale * juce::Desktop::getInstance().getGlobalScaleFactor());
        EXPECT_GT (box->getWidth(), 300) << "not squeezed to the panel's drawing scale";
        // A box with more than one button is a question. It is answered Cancel, so nothing changes
        // before the next case.
        EXPECT_TRUE (answerMessageBox (box->getNumButtons() > 1 ? "Cancel" : "OK"));
    }
}

TEST_F (EditorTest, WithNoPresetChosenTheBoxReadsDefaultAndDefaultStarAfterAnEdit)
{
    // The editor is set to 700 x 600, the size at which the panel is drawn at half size.
    editor->setSize (700, 600);
    runMessageLoop (60);
    auto& box = window().getPresetBar().getPresetMenu();
    ASSERT_EQ (box.getText(), "") << "the presets folder is empty";
    ASSERT_EQ (box.getTextWhenNothingSelected(), "Default");

    // The placeholder is drawn in the box's light text colour: the box has clearly more
    // light pixels with it than without it.
    const auto area = editor->getLocalArea (&box, box.getLocalBounds());
    // This counts the pixels in the box's area of an editor snapshot whose perceived brightness is
    // above 0.5.
    auto lightPixels = [&]
    {
        const auto shot = editor->createComponentSnapshot (area);
        int n = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                n += shot.getPixelAt (x, y).getPerceivedBrightness() > 0.5f ? 1 : 0;
        return n;
    };
    const auto withPlaceholder = lightPixels();
    box.setTextWhenNothingSelected ({});
    const auto withoutPlaceholder = lightPixels();
    // The placeholder is put back so the checks below still see "Default".
    box.setTextWhenNothingSelected ("Default");
    // The margin of 30 keeps a few anti-aliased pixels from passing the check.
    EXPECT_GT (withPlaceholder, withoutPlaceholder + 30);

    window().markPresetModified();
    runMessageLoop (60);
    EXPECT_EQ (box.getText(), "Default*");
    EXPECT_TRUE (box.isModifiedShown());
}

TEST_F (PresetBarTest, APresetOrProjectTheHostRestoresLaterIsShownWithItsMark)
{
    // The restores below come long after the editor opened, not just after its creation.
    runMessageLoop (600); // long after the editor opened

    const auto restore = [this] (const juce::String& name, float feedbackValue, bool modified)
    {
        juce::XmlElement state ("Hollowtide_Preset");
        state.setAttribute ("presetName", name);
        state.setAttribute ("Feedback", (double) feedbackValue);
        // The mark is written only for a modified state. Without the attribute, the restored
        // preset shows with no "*".
        if (modified)
            state.setAttribute ("presetModified", 1);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        runMessageLoop (150);
    };

    // The host's own preset menu applies one of the plug-in's presets.
    bar().markPresetModified();
    runMessageLoop (60);
    ASSERT_EQ (menu().getText(), "00 - INIT*");
    restore ("01 Warm", 0.3f, false);
    EXPECT_EQ (menu().getText(), "01 Warm");
    EXPECT_FALSE (processor->getSettings().presetModified);

    // A project saved with a changed sound.
    restore ("Mine", 0.65f, true);
    EXPECT_EQ (menu().getText(), "Mine*");
    EXPECT_FLOAT_EQ (feedback(), 0.65f);

    // The editor closed and opened again reads the same.
    editor = nullptr;
    open();
    EXPECT_EQ (menu().getText(), "Mine*");
}

TEST_F (PresetBarTest, OpenPresetsFolderWithoutAFileManagerShowsThePathToCopy)
{
    // A desktop without xdg-open (or with nothing that opens folders).
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto emptyBin = home.folder().getChildFile ("bin");
    emptyBin.createDirectory();
    setenv ("PATH", emptyBin.getFullPathName().toRawUTF8(), 1);

    menu().popupResult (-1);
    runMessageLoop (200);
    setenv ("PATH", path.toRawUTF8(), 1);

    auto* box = findMessageBox();
    ASSERT_NE (box, nullptr) << "something visible happens";
    auto* shown = box->getTextEditor ("path");
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getText(), home.presetsFolder().getFullPathName());
    // The whole path is selected, ready to copy.
    EXPECT_EQ (shown->getHighlightedText(), shown->getText()) << "selected, ready to copy";
}

TEST_F (PresetBarTest, RestoreFactoryPresetsAsksAboutTheUsersSoundsAndSaysHowManyCameBack)
{
    // The fixture's "00 - INIT" holds a sound of its own; every other factory preset is missing.
    const auto init = home.presetsFolder().getChildFile ("Factory/00 - INIT.ovp");
    // The file's text is read first, so the test can show later that the No answer kept it.
    const auto initBefore = init.loadFileAsString();

    menu().popupResult (-2);
    runMessageLoop (120);
    auto* question = findMessageBox();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getDescription().contains ("00 - INIT")) << question->getDescription();

    // Answering No keeps the user's 00 - INIT, while the missing factory presets are still
    // written.
    ASSERT_TRUE (answerMessageBox ("No"));
    auto* told = findMessageBox();
    ASSERT_NE (told, nullptr);
    // The count is every factory preset except the one that was kept.
    const auto restored = orvalis::FactoryBank::size() - 1;
    EXPECT_TRUE (told->getDescription().contains ("Restored " + juce::String (restored) + " factory presets"))
        << told->getDescription();
    EXPECT_EQ (init.loadFileAsString(), initBefore) << "kept: the user said No";
    EXPECT_TRUE (home.presetsFolder().getChildFile ("Factory/07 Canyon.ovp").existsAsFile());
    answerMessageBox ("OK");

    // The list follows at once and the selection stays on its file.
    EXPECT_EQ (menu().getText(), "00 - INIT");
    // A non-negative index means the restored preset is already in the list, with no rescan by the
    // test.
    EXPECT_GE (menu().list.findName ("07 Canyon"), 0);
}

TEST_F (PresetBarTest, AFailedDeleteSaysWhy)
{
    const auto locked = home.presetsFolder().getChildFile ("Locked");
    ScopedTmpfs readOnly (locked);
    if (! readOnly.isMounted())
        GTEST_SKIP() << readOnly.whyNot();
    // The preset is written before the folder is made read-only, so there is a file to fail on.
    const auto stuck = writePreset ("Locked/Stuck.ovp", 0.4f);
    ASSERT_TRUE (readOnly.makeReadOnly());

    bar().deleteConfirmedPreset (stuck);
    runMessageLoop (120);
    auto* box = findMessageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getDescription().contains ("Read-only file system")) << box->getDescription();
    answerMessageBox ("OK");
    EXPECT_TRUE (stuck.existsAsFile());

    // A file removed behind the plug-in's back.
    const auto gone = writePreset ("User/Gone.ovp", 0.4f);
    // The file is removed directly, so the bar is asked to delete a path that no longer exists.
    ASSERT_TRUE (gone.deleteFile());
    bar().deleteConfirmedPreset (gone);
    runMessageLoop (120);
    box = findMessageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->getDescription().contains ("no longer there")) << box->getDescription();
}
