/*
 * Runs the preset row above the panel: a preset menu and seven text buttons placed from the panel
 * layout. Clicks go to a KP_PresetLibrary, which does the file work, and its results come back as
 * menu selections or as asynchronous native message boxes owned by the editor. Every question to
 * the user answers through a callback holding a SafePointer, so answers that arrive after the bar
 * is gone are dropped. Opening the presets folder starts xdg-open as a child process, watched by a
 * timer, and falls back to an alert that shows the folder's path. The randomize and
 * toggleOversampling callbacks are set from outside; until they are, the two buttons do nothing.
 */
#include "editor/KP_PresetBar.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "editor/PanelLayout.h"
#include "editor/lookandfeel/PanelColours.h"
#include "shell/HollowtideAudioProcessor.h"

#include <unistd.h>

namespace orvalis
{

namespace
{
    // Icon-font glyphs of the bar.
    juce::String glyph (int code) { return juce::String::charToString ((juce::juce_wchar) code); }

    // Code points that glyph() turns into one-character strings, drawn with the icon font that
    // resized() gives each button.
    constexpr int caretLeft = 0xf0d9, caretRight = 0xf0da, floppyDisk = 0xf0c7, cross = 0xf00d,
                  shuffle = 0xf074, circleArrow = 0xf01e;

    // Depth-first search in child order that returns the first visible TextEditor which is not
    // read-only, or nullptr when the tree has none.
    juce::TextEditor* findEditableField (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->isVisible()
                                                                         && ! field->isReadOnly())
                return field;
            // A child's whole subtree is searched before its next sibling, so a nested field
            // earlier in the order wins over a later top-level one.
            if (auto* found = findEditableField (*child))
                return found;
        }
        return nullptr;
    }

    /** JUCE's own save dialog (used when the desktop offers none) opens with the focus on
        the dialog itself, so typing would go nowhere. The name field takes the focus
        instead, its text selected, so that what the user types names the preset. The
        dialog stops wanting the focus for itself and the field comes first in its focus
        order: however the window manager's focus arrives later, JUCE hands it to the
        field, not to the dialog or the folder box above it. */
    void focusNameFieldOfOpenSaveDialog()
    {
        // Only JUCE's own dialog is a FileChooserDialogBox. A native dialog, another modal
        // component or none at all all end here without touching anything.
        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        if (dialog == nullptr)
            return; // the desktop's own dialog

        if (auto* field = findEditableField (*dialog))
        {
            dialog->setWantsKeyboardFocus (false);
            field->setExplicitFocusOrder (1);
            field->grabKeyboardFocus();
            field->selectAll();
        }
    }

    /** A box of the bar's layout, in the bar's own coordinates. */
    juce::Rectangle<int> inBar (panelLayout::Box box)
    {
        // Layout boxes are given in panel coordinates, so the bar's own origin is subtracted. For
        // example, a box at x = 520 with the bar at x = 300 lands at x = 220 inside the bar.
        return box.toRectangle().translated (-panelLayout::presetBar.x, -panelLayout::presetBar.y);
    }
}

KP_PresetBar::KP_PresetBar (HollowtideAudioProcessor& p, juce::Component& panelToUse)
    : processor (p), panel (panelToUse)
{
    setName ("presetBar");
    // The bar itself lets clicks fall through to the panel below, while its children still receive
    // theirs.
    setInterceptsMouseClicks (false, true);

    presetMenu.hoverHelp.enabled = false;
    // Background, outline, button and arrow are made invisible, so the menu shows only its centred
    // text over the picture the panel draws.
    for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                     juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        presetMenu.setColour (id, juce::Colours::transparentBlack);
    presetMenu.setColour (juce::ComboBox::textColourId, panelColours::accent);
    presetMenu.setJustificationType (juce::Justification::centred);
    // The bar listens to its own menu: each selection change reaches comboBoxChanged, which loads
    // the selected preset.
    presetMenu.addListener (this);
    addAndMakeVisible (presetMenu);

    prevButton  = makeButton ("prevButton", glyph (caretLeft), "Previous Preset");
    nextButton  = makeButton ("nextButton", glyph (caretRight), "Next Preset");
    saveButton  = makeButton ("saveButton", glyph (floppyDisk), "Save Preset");
    delButton   = makeButton ("delButton", glyph (cross), "Delete Preset");
    randButton  = makeButton ("randButton", glyph (shuffle), "Randomize");
    resetButton = makeButton ("resetButton", glyph (circleArrow), "Reset Preset");
    hqButton    = makeButton ("hqButton", "HQ", "Oversampling");
    // Only the HQ button gets its own colour for the off state; the icon buttons keep the accent
    // colour in both states.
    hqButton->getButtonLookAndFeel().setColour (juce::TextButton::textColourOffId, panelColours::oversamplingOff);

    // The menu's folder and factory-restore entries call back into the bar, which owns the
    // dialogs.
    presetMenu.openFolder = [this] (const juce::File& folder) { openPresetsFolder (folder); };
    presetMenu.restoreFactory = [this] { askToRestoreFactoryPresets(); };

    // The preset menu scans the library and shows the processor's current preset.
    presetLibrary = std::make_unique<KP_PresetLibrary> (processor, presetMenu.list);
    // The library fills presetMenu.list, so it has to run before any position is selected.
    // Position 0 is picked first, and selectCurrentPreset then shows the processor's current
    // preset.
    presetLibrary->refreshList();
    presetMenu.selectPosition (0);
    selectCurrentPreset();
}

// Releases the folder opener (its timer and child process) and the save chooser in the body, so
// both go before the library, the menu and the buttons.
KP_PresetBar::~KP_PresetBar()
{
    folderOpener = nullptr;
    saveChooser = nullptr;
}

// Each button is a child of the bar, but the returned pointer owns it, so the bar's member must
// outlive it. Hover help is shown on the panel rather than the bar, and every click arrives in
// buttonClicked.
std::unique_ptr<KP_TextButton> KP_PresetBar::makeButton (const juce::String& name, const juce::String& text,
                                                         const juce::String& help)
{
    auto button = std::make_unique<KP_TextButton> (panelColours::accent, panelColours::accent);
    button->setName (name);
    button->setButtonText (text);
    button->hoverHelp.text = help;
    button->hoverHelp.enabled = true;
    button->hoverHelp.parent = &panel;
    button->addListener (this);
    addAndMakeVisible (*button);
    return button;
}

// Bounds come from the fixed design layout and fonts use design-unit sizes, because the whole
// panel is scaled as one picture; nothing here depends on the actual window size.
void KP_PresetBar::resized()
{
    presetMenu.setBounds (inBar (panelLayout::presetMenu));
    prevButton->setBounds (inBar (panelLayout::prevButton));
    nextButton->setBounds (inBar (panelLayout::nextButton));
    saveButton->setBounds (inBar (panelLayout::saveButton));
    delButton->setBounds (inBar (panelLayout::delButton));
    resetButton->setBounds (inBar (panelLayout::resetButton));
    randButton->setBounds (inBar (panelLayout::randButton));
    hqButton->setBounds (inBar (panelLayout::hqButton));

    prevButton->getButtonLookAndFeel().textFont = panel::iconFont (36.0f);
    nextButton->getButtonLookAndFeel().textFont = panel::iconFont (36.0f);
    saveButton->getButtonLookAndFeel().textFont = panel::iconFont (28.0f);
    delButton->getButtonLookAndFeel().textFont = panel::iconFont (28.0f);
    resetButton->getButtonLookAndFeel().textFont = panel::iconFont (24.0f);
    randButton->getButtonLookAndFeel().textFont = panel::iconFont (24.0f);
    hqButton->getButtonLookAndFeel().textFont = panel::boldFont (24.0f);
}

//==============================================================================
void KP_PresetBar::buttonClicked (juce::Button* button)
{
    // randomize and toggleOversampling are callbacks set from outside. While one is empty, its
    // button's click is ignored.
    if (button == prevButton.get())       stepPreset (false);
    else if (button == nextButton.get())  stepPreset (true);
    else if (button == saveButton.get())  askToSavePreset();
    else if (button == delButton.get())   askToDeletePreset();
    else if (button == resetButton.get()) askToResetPreset();
    else if (button == randButton.get())  { if (randomize) randomize(); }
    else if (button == hqButton.get())    { if (toggleOversampling) toggleOversampling(); }
}

void KP_PresetBar::comboBoxChanged (juce::ComboBox*)
{
    presetLibrary->loadSelectedPreset();
}

// A negative position from the list means there is nowhere to step, and the menu is left as it is.
void KP_PresetBar::stepPreset (bool forward)
{
    const auto& list = presetMenu.list;
    const auto position = forward ? list.getNextPosition() : list.getPreviousPosition();
    if (position >= 0)
        presetMenu.selectPosition (position);
}

// Wraps around in both directions. With n = 5: forward 4 gives 0 and 2 gives 3; backward 0 gives
// 4, 3 gives 2, and 7 (past the end) gives 0. With n = 0 and i = 0, forward gives 0 and backward
// gives -1.
int KP_PresetBar::steppedPresetIndex (int i, int n, bool forward)
{
    if (forward)
        return i + 1 < n ? i + 1 : 0;

    if (i > n)
        return 0;
    return i < 1 ? n - 1 : i - 1;
}

void KP_PresetBar::selectCurrentPreset()
{
    // The library picks the processor's current preset in the list. The "*" is only updated when
    // it reports that this preset shows a modified mark, and then it follows the session's flag.
    const auto current = presetLibrary->selectCurrentPreset();
    presetMenu.setText (presetMenu.list.getCurrentName(), juce::sendNotificationAsync);
    if (current.showModifiedMark)
        presetMenu.setPresetModifiedShown (processor.getPresetSession().isModified());
}

// The session flag and the shown "*" are set together, so the saved state and the menu agree.
void KP_PresetBar::markPresetModified()
{
    processor.getPresetSession().setModified (true);
    setPresetModifiedShown (true);
}

void KP_PresetBar::setPresetModifiedShown (bool modified)
{
    presetMenu.setPresetModifiedShown (modified);
}

// The state is set without notification, so buttonClicked does not run and toggle oversampling
// back. Returning false when nothing changed lets the caller know no repaint is needed.
bool KP_PresetBar::showOversampling (bool on)
{
    if (hqButton->getToggleState() == on)
        return false;
    hqButton->setToggleState (on, juce::dontSendNotification);
    return true;
}

//==============================================================================
void KP_PresetBar::askToResetPreset()
{
    // Asked without a modal loop: a nested event loop inside a host's window is a
    // common cause of hangs, so the answer comes back through a callback.
    juce::Component::SafePointer<KP_PresetBar> safeThis (this);
    // A result of 0 is Cancel; any other result reloads, but only while the bar still exists.
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Reset Preset",
                                             "Discard your changes and reload the preset?", dialogOwner(),
                                             juce::ModalCallbackFunction::create ([safeThis] (int result)
                                             {
                                                 if (result != 0 && safeThis != nullptr)
                                                     safeThis->reloadPreset();
                                             }));
}

void KP_PresetBar::reloadPreset()
{
    // A preset file gone since it was chosen reloads nothing, so the "*" stays.
    if (const auto reloaded = presetLibrary->reloadPreset(); reloaded.failed())
        showProblem (KP_PresetLibrary::resetProblemTitle, reloaded.getErrorMessage());
    else
        presetMenu.setPresetModifiedShown (false);
}

void KP_PresetBar::askToSavePreset()
{
    // The dialog opens in "User"; made again here when it went missing since the start.
    if (const auto library = presetLibrary->getLibraryFolder(); library != juce::File())
        library.getChildFile (KP_PresetLibrary::userFolderName).createDirectory();

    // The chooser is kept as a member because it must stay alive until its asynchronous callback
    // runs; a new save replaces the previous chooser. The final true asks for the desktop's own
    // dialog where one exists.
    saveChooser = std::make_unique<juce::FileChooser> (KP_PresetLibrary::saveDialogTitle,
                                                       presetLibrary->getSaveDialogStartFile(),
                                                       KP_PresetLibrary::saveDialogFilter, true);

    juce::Component::SafePointer<KP_PresetBar> safeThis (this);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safeThis] (const juce::FileChooser& chooser)
                              {
                                  if (safeThis != nullptr)
                                      safeThis->saveChosenPreset (chooser.getResult());
                              });

    // Runs right after launchAsync, so when JUCE's own dialog is used, it is already the modal
    // component by this point.
    focusNameFieldOfOpenSaveDialog();
}

void KP_PresetBar::saveChosenPreset (const juce::File& file, bool replaceConfirmed)
{
    using Outcome = KP_PresetLibrary::SaveResult::Outcome;
    // replaceConfirmed is true only on the second call, made after the user agreed to replace an
    // existing file.
    const auto result = presetLibrary->savePreset (file, replaceConfirmed);

    switch (result.outcome)
    {
        case Outcome::cancelled:
            break;

        case Outcome::refused:
        case Outcome::failed:
            // The sound, the "*" and the selection stay as they were.
            showProblem (KP_PresetLibrary::saveProblemTitle, result.message);
            break;

        // The library asks before overwriting. On OK, the same file is saved again with
        // replacement confirmed, which goes back through this switch.
        case Outcome::needsReplacing:
        {
            juce::Component::SafePointer<KP_PresetBar> safeThis (this);
            juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                                     KP_PresetLibrary::saveProblemTitle, result.message, dialogOwner(),
                                                     juce::ModalCallbackFunction::create ([safeThis, file] (int answer)
                                                     {
                                                         if (answer != 0 && safeThis != nullptr)
                                                             safeThis->saveChosenPreset (file, true);
                                                     }));
            break;
        }

        case Outcome::saved:
            // A position of 0 or more selects the saved preset in the menu. A negative one leaves
            // the menu showing the current preset without selecting an entry.
            if (result.position >= 0)
                presetMenu.selectPosition (result.position);
            else
                presetMenu.showCurrentPreset();
            break;
    }
}

void KP_PresetBar::askToDeletePreset()
{
    // An empty File means the selection has no file behind it, so there is nothing to delete and
    // no message is shown.
    const auto file = presetMenu.list.getCurrentFile();
    if (file == juce::File())
        return;

    // Forbidden files only get a warning; no confirmation box is opened.
    if (KP_PresetLibrary::isDeletionForbidden (file))
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                     KP_PresetLibrary::forbiddenTitle,
                                                     KP_PresetLibrary::forbiddenMessage, dialogOwner());
        return;
    }

    // A file removed outside the plugin gets a problem box naming the preset, instead of a
    // confirmation for a file that no longer exists.
    if (! file.existsAsFile())
    {
        showProblem (KP_PresetLibrary::deleteProblemTitle,
                     "\"" + presetMenu.list.getCurrentName() + "\" is no longer in the preset folder.");
        return;
    }

    // The box names the file it was asked about, and only that file is deleted, whatever
    // is selected by the time the user answers.
    juce::Component::SafePointer<KP_PresetBar> safeThis (this);
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, KP_PresetLibrary::deleteTitle,
                                             KP_PresetLibrary::getDeleteQuestion (file), dialogOwner(),
                                             juce::ModalCallbackFunction::create ([safeThis, file] (int result)
                                             {
                                                 if (result != 0 && safeThis != nullptr)
                                                     safeThis->deleteConfirmedPreset (file);
                                             }));
}

void KP_PresetBar::deleteConfirmedPreset (const juce::File& file)
{
    juce::String problem;
    // A position of 0 or more is the entry to select after the deletion. When it is negative, a
    // problem is shown only if the library wrote one into the out-parameter; otherwise nothing is
    // shown.
    const auto position = presetLibrary->deletePreset (file, &problem);
    if (position >= 0)
        presetMenu.selectPosition (position);
    else if (problem.isNotEmpty())
        showProblem (KP_PresetLibrary::deleteProblemTitle, problem);
}

//==============================================================================
void KP_PresetBar::askToRestoreFactoryPresets()
{
    const auto inspection = presetLibrary->inspectFactoryPresets();
    // With no factory-named file differing from the factory's version, everything is restored
    // without a question and nothing is replaced.
    if (inspection.differing.isEmpty())
    {
        restoreFactoryPresets (false);
        return;
    }

    // Files under factory names that hold other sounds are the user's until the user says
    // otherwise.
    const auto count = inspection.differing.size();
    // The differing entries are turned into bare names, dropping folders and extensions, for the
    // message.
    juce::StringArray names;
    for (const auto& name : inspection.differing)
        names.add (juce::File (name).getFileNameWithoutExtension());

    // Grammar follows the count. With one file: "1 preset in the Factory folder differs … Yes
    // replaces it …"; with three: "3 presets … differ … replaces them …".
    const auto message = juce::String (count) + (count == 1 ? " preset" : " presets")
                         + " in the Factory folder " + (count == 1 ? "differs" : "differ")
                         + " from the factory's: " + names.joinIntoString (", ") + ".\n\n"
                         + "Yes replaces " + (count == 1 ? "it" : "them") + " with the factory version too. "
                         + "No keeps " + (count == 1 ? "it" : "them") + " and restores only what is missing or damaged. "
                         + "Cancel restores nothing.";

    juce::Component::SafePointer<KP_PresetBar> safeThis (this);
    juce::NativeMessageBox::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, restoreTitle, message,
                                                dialogOwner(),
                                                juce::ModalCallbackFunction::create ([safeThis] (int answer)
                                                {
                                                    // 1: yes, 2: no, 0: cancel.
                                                    if (safeThis != nullptr && answer != 0)
                                                        safeThis->restoreFactoryPresets (answer == 1);
                                                }));
}

// Yes means replaceDiffering is true; No restores only what is missing or damaged. Either way, the
// library's summary is shown in an info box.
void KP_PresetBar::restoreFactoryPresets (bool replaceDiffering)
{
    const auto message = presetLibrary->restoreFactoryPresets (replaceDiffering);
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, restoreTitle, message,
                                                 dialogOwner());
}

//==============================================================================
/** Opens a folder with the desktop's file manager (xdg-open), and tells the caller when
    none could: no xdg-open, or one that found nothing to open folders with. */
class KP_PresetBar::FolderOpener : private juce::Timer
{
public:
    // Polls every 100 ms. When xdg-open is not found on PATH, or it fails to start, the failure is
    // reported at once through finish.
    FolderOpener (const juce::File& folder, std::function<void()> onFailure)
        : failed (std::move (onFailure))
    {
        // The path goes to the program as one argument: no shell ever reads it.
        if (findOnPath ("xdg-open") == juce::File()
            || ! process.start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
        {
            // finish posts the failure callback through callAsync, so it never runs while this
            // constructor is still executing.
            finish (false);
            return;
        }
        startTimer (100);
    }

    // Only absolute PATH entries are tried, in order. A candidate must be an existing file that
    // access() reports as executable; an empty File means none was found.
    static juce::File findOnPath (const juce::String& program)
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
            if (const auto candidate = juce::File::isAbsolutePath (folder) ? juce::File (folder).getChildFile (program)
                                                                           : juce::File();
                candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate;
        return {};
    }

private:
    // An exit code of 0 counts as opened. Any other exit code is reported as a failure.
    void timerCallback() override
    {
        // A file manager that stays in the foreground keeps xdg-open running: it opened.
        if (process.isRunning())
        {
            // After 51 ticks (about 5 seconds) of the process still running, polling stops and no
            // failure is ever reported.
            if (++ticks > 50)
                stopTimer();
            return;
        }
        stopTimer();
        finish (process.getExitCode() == 0);
    }

    // Only failure is reported; a successful open stays silent.
    void finish (bool opened)
    {
        if (! opened && failed != nullptr)
            juce::MessageManager::callAsync (failed);
    }

    juce::ChildProcess process;
    std::function<void()> failed;
    int ticks = 0;
};

// The failure callback can arrive after the bar is gone, so it checks the SafePointer first.
// Assigning a new opener destroys the previous one and stops its timer, so only the latest request
// can report back.
void KP_PresetBar::openPresetsFolder (const juce::File& folder)
{
    juce::Component::SafePointer<KP_PresetBar> safeThis (this);
    const auto showPath = [safeThis, folder]
    {
        if (safeThis != nullptr)
            safeThis->showFolderPath (folder);
    };

    // A missing folder, including an empty File when none is set, goes straight to the path
    // message without starting any process.
    if (! folder.isDirectory())
    {
        showPath();
        return;
    }

    folderOpener = std::make_unique<FolderOpener> (folder, showPath);
}

void KP_PresetBar::showFolderPath (const juce::File& folder)
{
    // The three cases are checked in order: no folder set, a folder that exists but could not be
    // opened, and a folder that does not exist.
    const auto message = folder == juce::File()
                             ? juce::String ("No presets folder is set. Choose one under Settings.")
                         : folder.isDirectory()
                             ? juce::String ("No file manager could open the presets folder. Its path is below: "
                                             "select it and copy it (Ctrl+C).")
                             : juce::String ("The presets folder does not exist. Its path is below: "
                                             "select it and copy it (Ctrl+C).");

    auto window = std::make_unique<juce::AlertWindow> (KP_PresetTree::openPresetsFolderText, message,
                                                       juce::MessageBoxIconType::InfoIcon, dialogOwner());
    window->addTextEditor ("path", folder.getFullPathName());
    // The field is read-only but keeps a visible caret and its text selected, so the path can be
    // copied and not edited.
    if (auto* path = window->getTextEditor ("path"))
    {
        path->setReadOnly (true);
        path->setCaretVisible (true);
        path->selectAll();
    }
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    // The window is released from the unique_ptr because enterModalState is told to delete it on
    // dismissal; from here on it owns itself.
    window.release()->enterModalState (true, nullptr, true);
}

void KP_PresetBar::showProblem (const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, dialogOwner());
}

juce::Component* KP_PresetBar::dialogOwner()
{
    // A message box takes the scale of the component it belongs to. The panel is drawn
    // scaled down onto the editor, so its boxes belong to the editor: they open at the
    // size the user chose for the window, not at the panel's drawing scale.
    if (auto* editor = panel.getParentComponent())
        return editor;
    // When the panel has no parent yet, its boxes belong to the panel itself.
    return &panel;
}

} // namespace orvalis
