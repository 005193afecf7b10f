#pragma once

#include "editor/KP_LogoMenu.h"
#include "editor/KP_NewAboutComponent.h"
#include "editor/KP_PresetBar.h"
#include "editor/lookandfeel/pluginLookAndFeel.h"
#include "editor/widgets/FilmStripKnob.h"
#include "editor/widgets/KP_Animation.h"
#include "editor/widgets/KP_ColorButton.h"
#include "editor/widgets/KP_ColorKnob.h"
#include "editor/widgets/KP_ImageButton.h"
#include "editor/widgets/KP_ResizableLabel.h"
#include "editor/widgets/KP_ScaledImage.h"

#include "newsfeed/gui/KP_NewsFeedComponent.h"
#include "settings/gui/KP_SettingsWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class HollowtideAudioProcessor;

namespace orvalis
{

class KP_NewFloatParameter;

/** The main panel: every control laid out once on the 1400 x 1200 design surface (see
    PanelLayout.h; the editor scales the whole panel as one picture), listening to its
    controls and writing their changes into the processor's parameters. The editor's
    timer polls the parameters back through refreshFromProcessor(), which touches only
    the controls that do not show their parameter's value: a still panel repaints nothing
    and its ticks look nothing up and format no text. The logo menu and the preset bar are parts of their
    own. Message thread only. */
class KP_Plugin_Window : public juce::Component,
                         public PanelPopupLookAndFeel::MenuArea,
                         public juce::Slider::Listener,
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
    void buttonClicked (juce::Button*) override;

    /** One pass of the editor's timer: lock requests, the preset a host restored, the
        news, then each control that does not show its parameter's value (and each strip
        caption that must switch between name and value), without notification. Nothing
        else is touched. Returns whether anything changed. */
    bool refreshFromProcessor();

    /** Sets every unlocked, randomisable parameter to a random value. The generator
        advances once per parameter, locked or not, so a lock does not shift the others. */
    void randomizeParameters();

    /** Marks the loaded preset as changed (settings flag and "*" after its name). */
    void markPresetModified();

    juce::Random& getRandom() noexcept { return random; }
    pluginLookAndFeel& getPanelLookAndFeel() noexcept { return lookAndFeel; }
    const juce::Array<KP_FloatParameterBase*>& getParameterList() const noexcept { return parameterList; }

    static const juce::String versionText;

    KP_PresetBar& getPresetBar() noexcept { return *presetBar; }
    KP_LogoMenu& getLogoMenu() noexcept { return logoMenu; }
    KP_NewAboutComponent& getAboutOverlay() noexcept { return aboutOverlay; }
    /** The settings window, made when first asked for (the logo menu's "Settings"): a
        window held hidden would keep a native window, and with it a display timer, busy
        for nothing while the panel is open. */
    KP_SettingsWindow& getSettingsWindow();
    /** The news bell; nullptr when the product has no news feed. */
    KP_NewsFeedComponent* getNewsBell() noexcept { return newsBell.get(); }

    /** A row of the panel's control table (in the .cpp): the parameter, the kind of
        control, its name, place, caption and pictures. */
    struct ControlRow;

private:

    /** A control made from its row, with its parameter looked up once, its strip caption
        (knobs and toggles of the bottom strip) and what the caption shows: the value (and
        which) or the name. */
    struct Control
    {
        const ControlRow* row = nullptr;
        KP_NewFloatParameter* parameter = nullptr;
        std::unique_ptr<juce::Component> component;
        std::unique_ptr<KP_ResizableLabel> label;
        bool labelShowsValue = false;
        float labelValue = 0.0f;

        /** The component as the class its kind makes. */
        template <typename ComponentClass>
        ComponentClass& as() const noexcept { return static_cast<ComponentClass&> (*component); }
    };

    void createControls();
    void createControl (const ControlRow&);
    void connectParts();
    /** Makes a control show its parameter's value, touching it only when it does not show
        it yet; returns whether it touched it. */
    static bool showValue (Control&, float value);
    /** Every control that does not show its parameter's value, and the strip captions
        that switch between name and value. Returns whether it changed any. */
    bool copyParametersToControls();
    void setUpFilmStripKnob (FilmStripKnob&, const juce::String& name);
    void setUpSwitch (KP_ImageButton&, const juce::String& name, const juce::Image& off, const juce::Image& on);
    void toggleParameter (juce::AudioProcessorParameter&);

    HollowtideAudioProcessor& processor;
    pluginLookAndFeel lookAndFeel;
    juce::Image background;
    juce::Random random;
    bool refreshPresetMenu = false;
    int seenHostRestores = 0;
    juce::Array<KP_FloatParameterBase*> parameterList;

    std::unique_ptr<KP_ScaledImage> pluginBackground;
    KP_LogoMenu logoMenu;
    std::unique_ptr<KP_PresetBar> presetBar;
    std::unique_ptr<juce::Label> pluginVersion;
    /** The knobs, switches and LED, in the table's order. */
    std::vector<Control> controls;
    std::unique_ptr<KP_NewsFeedComponent> newsBell;
    std::unique_ptr<KP_SettingsWindow> settingsWindow;
    KP_NewAboutComponent aboutOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_Plugin_Window)
};

} // namespace orvalis
