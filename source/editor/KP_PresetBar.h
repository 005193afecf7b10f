#pragma once

#include "editor/widgets/KP_TextButton.h"
#include "presets/KP_PresetLibrary.h"
#include "presets/gui/KP_PresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class HollowtideAudioProcessor;

namespace orvalis
{

/** The bar at the top of the panel: the preset menu between Previous and Next, Save and
    Delete on its right, Reset, Randomize and the oversampling switch ("HQ") on its left.
    It drives the preset library over the processor's preset session and asks its own questions (save, replace, delete, reset)
    in message boxes belonging to the editor. Message thread only. */
class KP_PresetBar : public juce::Component,
                     private juce::Button::Listener,
                     private juce::ComboBox::Listener
{
public:
    /** panel: the component the bar lies on, which holds the buttons' help bubbles;
        its parent (the editor) owns the message boxes. */
    KP_PresetBar (HollowtideAudioProcessor&, juce::Component& panel);
    ~KP_PresetBar() override;

    void resized() override;

    /** What Randomize and "HQ" do; the panel provides them. */
    std::function<void()> randomize, toggleOversampling;

    /** Shows the processor's current preset in the menu (and its "*" when it applies). */
    void selectCurrentPreset();
    /** Marks the loaded preset as changed (settings flag and "*" after its name). */
    void markPresetModified();
    void setPresetModifiedShown (bool modified);
    /** Lights the HQ button or not; returns whether that changed it. */
    bool showOversampling (bool on);

    /** "Reset Preset" once the user has confirmed: loads the preset's file again. */
    void reloadPreset();
    /** "Save Preset" once the dialog has answered: writes the file and selects it. A name
        that cannot be used or a failed write is told in a message box and changes
        nothing; a file the dialog did not ask about is replaced only after a question. */
    void saveChosenPreset (const juce::File& file, bool replaceConfirmed = false);
    /** "Delete Preset" once the user has confirmed: deletes the file and selects the
        preset before it. A file that cannot be deleted is told in a message box. */
    void deleteConfirmedPreset (const juce::File& file);

    /** "Restore factory presets": asks before replacing presets that differ from the
        factory's, then restores and says how many. */
    void askToRestoreFactoryPresets();
    void restoreFactoryPresets (bool replaceDiffering);
    /** "Open presets folder": the file manager, or, when none can, the folder's path in a
        box the user can copy it from. */
    void openPresetsFolder (const juce::File& folder);
    void showFolderPath (const juce::File& folder);

    static constexpr const char* restoreTitle = "Restore factory presets";

    /** The preset index that "Previous" or "Next" moves to from index i of n presets:
        wraps at both ends; -1 means no move. */
    static int steppedPresetIndex (int current, int count, bool forward);

    /** What the bar's buttons and menu do when used. */
    void buttonClicked (juce::Button*) override;

    KP_PresetMenu& getPresetMenu() noexcept { return presetMenu; }
    KP_PresetLibrary& getPresetLibrary() noexcept { return *presetLibrary; }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    std::unique_ptr<KP_TextButton> makeButton (const juce::String& name, const juce::String& glyph,
                                               const juce::String& help);
    void stepPreset (bool forward);
    void askToSavePreset();
    void askToDeletePreset();
    void askToResetPreset();
    void showProblem (const juce::String& title, const juce::String& message);
    juce::Component* dialogOwner();

    HollowtideAudioProcessor& processor;
    juce::Component& panel;
    KP_PresetMenu presetMenu;
    std::unique_ptr<KP_PresetLibrary> presetLibrary;
    std::unique_ptr<juce::FileChooser> saveChooser;
    class FolderOpener;
    std::unique_ptr<FolderOpener> folderOpener;
    std::unique_ptr<KP_TextButton> prevButton, nextButton, saveButton, delButton, resetButton, randButton, hqButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_PresetBar)
};

} // namespace orvalis
