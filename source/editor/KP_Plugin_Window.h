#pragma once

#include "editor/KP_NewAboutComponent.h"
#include "editor/lookandfeel/pluginLookAndFeel.h"
#include "editor/widgets/FilmStripKnob.h"
#include "editor/widgets/KP_Animation.h"
#include "editor/widgets/KP_ColorButton.h"
#include "editor/widgets/KP_ColorKnob.h"
#include "editor/widgets/KP_ComboBox.h"
#include "editor/widgets/KP_ImageButton.h"
#include "editor/widgets/KP_ResizableLabel.h"
#include "editor/widgets/KP_ScaledImage.h"
#include "editor/widgets/KP_TextButton.h"

#include "newsfeed/KP_NewsFeedComponent.h"
#include "presets/KP_PresetLibrary.h"
#include "presets/KP_PresetMenu.h"
#include "settings/KP_SettingsWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class HollowtideAudioProcessor;

namespace orvalis
{

class KP_NewFloatParameter;

/** The main panel: every control laid out once on the 1400 x 1200 design surface (the
    editor scales the whole panel as one picture), listening to its controls and writing
    their changes into the processor's parameters. The editor's timer polls the
    parameters back through refreshFromProcessor(). Message thread only. */
class KP_Plugin_Window : public juce::Component,
                         public juce::Slider::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Button::Listener
{
public:
    explicit KP_Plugin_Window (HollowtideAudioProcessor&);
    ~KP_Plugin_Window() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    /** One pass of the editor's 50 ms timer: lock requests, then every control from its
        parameter without notification. */
    void refreshFromProcessor();

    /** Sets every unlocked, randomisable parameter to a random value. The generator
        advances once per parameter, locked or not, so a lock does not shift the others. */
    void randomizeParameters();

    /** Marks the loaded preset as changed (settings flag and "*" after its name). */
    void markPresetModified();
    void setPresetModifiedShown (bool modified);

    /** The preset index that "Previous" or "Next" moves to from index i of n presets:
        wraps at both ends; -1 means no move. */
    static int steppedPresetIndex (int current, int count, bool forward);

    /** Acts on a logo-menu item id (web links, About, Settings, Size). */
    void handleLogoMenuItem (int itemId);

    /** Connections the editor and the preset, about and settings code provide. Each may
        be empty; an empty one makes its button or menu item do nothing. */
    struct Hooks
    {
        std::function<void (int width, int height)> setEditorSize;
        std::function<void (bool forward)> stepPreset;
        std::function<void()> savePreset, deletePreset, reloadPreset, presetChosen;
        std::function<void()> showAbout, showSettings;
        std::function<void()> selectCurrentPreset, updateNewsBell;
        std::function<void (const juce::URL&)> openUrl;
    };
    Hooks hooks;

    juce::Random& getRandom() noexcept { return random; }
    pluginLookAndFeel& getPanelLookAndFeel() noexcept { return lookAndFeel; }
    const juce::Array<KP_FloatParameterBase*>& getParameterList() const noexcept { return parameterList; }

    static const juce::String versionText;

    juce::String loadedPresetName;

    KP_PresetMenu& getPresetMenu() noexcept { return *presetMenu; }
    KP_PresetLibrary& getPresetLibrary() noexcept { return *presetLibrary; }
    KP_NewAboutComponent& getAboutOverlay() noexcept { return aboutOverlay; }
    KP_SettingsWindow& getSettingsWindow() noexcept { return *settingsWindow; }
    /** The news bell; nullptr when the product has no news feed. */
    KP_NewsFeedComponent* getNewsBell() noexcept { return newsBell.get(); }

    /** "Save Preset" once the dialog has answered: writes the file and selects it. A name
        that cannot be used or a failed write is told in a message box and changes
        nothing; a file the dialog did not ask about is replaced only after a question. */
    void saveChosenPreset (const juce::File& file, bool replaceConfirmed = false);
    /** "Delete Preset" once the user has confirmed: deletes the file and selects the
        preset before it. A file that cannot be deleted is told in a message box. */
    void deleteConfirmedPreset (const juce::File& file);

private:
    struct SmallKnob
    {
        std::unique_ptr<KP_ResizableLabel> label;
        std::unique_ptr<KP_ColorKnob> knob;
        juce::String caption;
    };

    struct SmallToggle
    {
        std::unique_ptr<KP_ResizableLabel> label;
        std::unique_ptr<KP_ColorButton> button;
        KP_NewFloatParameter* parameter = nullptr;
    };

    void createControls();
    void copyParametersToControls();
    void setUpFilmStripKnob (FilmStripKnob&, const juce::String& name);
    void setUpSwitch (KP_ImageButton&, const juce::String& name, const juce::Image& off, const juce::Image& on);
    std::unique_ptr<KP_TextButton> makePresetBarButton (const juce::String& name, const juce::String& glyph,
                                                       const juce::String& help);
    void buildLogoMenu();
    void toggleParameter (juce::AudioProcessorParameter&);
    KP_FloatParameterBase* parameterForSlider (juce::Slider*) const;
    void askToResetPreset();
    void connectPresetBar();
    void askToSavePreset();
    void askToDeletePreset();
    void showProblem (const juce::String& title, const juce::String& message);
    juce::Component* dialogOwner();
    void selectCurrentPreset();

    HollowtideAudioProcessor& processor;
    pluginLookAndFeel lookAndFeel;
    juce::Image background, faceplate;
    juce::Random random;
    bool refreshPresetMenu = false;
    juce::Array<KP_FloatParameterBase*> parameterList;

    std::unique_ptr<KP_ScaledImage> pluginBackground;
    std::unique_ptr<juce::Drawable> logo;
    std::unique_ptr<KP_ComboBox> logoMenu;
    std::unique_ptr<KP_PresetMenu> presetMenu;
    std::unique_ptr<KP_PresetLibrary> presetLibrary;
    std::unique_ptr<juce::FileChooser> saveChooser;
    std::unique_ptr<KP_TextButton> prevButton, nextButton, saveButton, delButton, resetButton, randButton, hqButton;
    std::unique_ptr<juce::Label> pluginVersion;
    std::unique_ptr<FilmStripKnob> blendSlider, feedbackSlider, delaySlider;
    std::unique_ptr<KP_Animation> powerLedAnimation;
    std::unique_ptr<KP_ImageButton> powerSwitch, boostSwitch, modeSwitch;
    SmallKnob inputKnob, outputKnob, mixKnob, duckingKnob, modulationKnob, spreadKnob;
    SmallToggle extensionToggle, stereoToggle, syncToggle;
    std::unique_ptr<KP_NewsFeedComponent> newsBell;
    std::unique_ptr<KP_SettingsWindow> settingsWindow;
    KP_NewAboutComponent aboutOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_Plugin_Window)
};

} // namespace orvalis
