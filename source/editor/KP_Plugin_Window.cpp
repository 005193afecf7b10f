#include "editor/KP_Plugin_Window.h"

#include "contextmenu/KP_ControlContextualMenu.h"
#include "editor/lookandfeel/PanelAssets.h"
#include "editor/PanelLayout.h"
#include "editor/lookandfeel/PanelColours.h"
#include "settings/KP_SettingsChoices.h"
#include "shell/HollowtideAudioProcessor.h"

namespace orvalis
{

/** The kinds of control on the panel. */
enum class ControlKind
{
    largeKnob,   // a film-strip knob on the faceplate
    led,         // the power LED: shows its parameter, takes no input
    footswitch,  // a picture switch on the faceplate, with its word in a hover bubble
    smallKnob,   // a knob of the bottom strip, under its caption
    toggle       // a square toggle of the bottom strip, under its caption
};

struct KP_Plugin_Window::ControlRow
{
    ParamId parameter;
    ControlKind kind;
    /** The component's name; for the strip controls the stem of "<name>Label" and
        "<name>Knob" or "<name>Button". */
    const char* name;
    panelLayout::Box box;
    /** Strip controls: the caption and its left edge. */
    const char* caption = "";
    int labelX = 0;
    /** The knob's or the LED's film strip; a switch's off and on pictures. */
    panel::Picture picture = panel::Picture::knobStrip;
    panel::Picture pictureOn = panel::Picture::knobStrip;
};

namespace
{
namespace layout = panelLayout;
using Picture = panel::Picture;

/** Every control of the panel bound to a parameter, in the order they are made (which is
    their order among the panel's children). */
const KP_Plugin_Window::ControlRow controlTable[] = {
    // parameter            kind                     name                 box                                       caption        label x               pictures
    { ParamId::blend,       ControlKind::largeKnob,  "blendSlider",       layout::blendSlider },
    { ParamId::feedback,    ControlKind::largeKnob,  "feedbackSlider",    layout::feedbackSlider },
    { ParamId::time,        ControlKind::largeKnob,  "delaySlider",       layout::delaySlider },
    { ParamId::power,       ControlKind::led,        "powerLedAnimation", layout::powerLedAnimation,                "",            0,                    Picture::ledStrip },
    { ParamId::power,       ControlKind::footswitch, "powerSwitch",       layout::powerSwitch,                      "",            0,                    Picture::footswitchOff, Picture::footswitchOn },
    { ParamId::boost,       ControlKind::footswitch, "boostSwitch",       layout::boostSwitch,                      "",            0,                    Picture::boostOff,      Picture::boostOn },
    { ParamId::mode,        ControlKind::footswitch, "modeSwitch",        layout::modeSwitch,                       "",            0,                    Picture::modeOff,       Picture::modeOn },
    { ParamId::inputGain,   ControlKind::smallKnob,  "inputGain",         layout::stripKnob (layout::inputGainX),   "IN",          layout::inputGainX },
    { ParamId::outputGain,  ControlKind::smallKnob,  "outputGain",        layout::stripKnob (layout::outputGainX),  "OUT",         layout::outputGainX },
    { ParamId::mix,         ControlKind::smallKnob,  "mix",               layout::stripKnob (layout::mixX),         "MIX",         layout::mixX },
    { ParamId::ducking,     ControlKind::smallKnob,  "ducking",           layout::stripKnob (layout::duckingX),     "DUCKING",     layout::duckingX },
    { ParamId::modulation,  ControlKind::smallKnob,  "modulation",        layout::stripKnob (layout::modulationX),  "MOD",         layout::modulationX },
    { ParamId::spread,      ControlKind::smallKnob,  "spread",            layout::stripKnob (layout::spreadX),      "SPREAD",      layout::spreadX },
    { ParamId::extension,   ControlKind::toggle,     "delayExt",          layout::stripToggle (layout::delayExtX),  "DELAY EXT.",  layout::delayExtX },
    { ParamId::stereo,      ControlKind::toggle,     "stereo",            layout::stripToggle (layout::stereoX),    "STEREO",      layout::stereoX },
    { ParamId::sync,        ControlKind::toggle,     "sync",              layout::stripToggle (layout::syncX),      "SYNC",        layout::syncX },
};

bool isStripControl (ControlKind kind) noexcept
{
    return kind == ControlKind::smallKnob || kind == ControlKind::toggle;
}
} // namespace

const juce::String KP_Plugin_Window::versionText = juce::String ("Hollowtide - v") + HollowtideAudioProcessor::versionString;

KP_Plugin_Window::KP_Plugin_Window (HollowtideAudioProcessor& p)
    : processor (p)
{
    setName ("pluginWindow");
    setOpaque (true);
    setWantsKeyboardFocus (false);

    // The panel's look and feel (and with it the menu and bubble colours) is the window's,
    // so every control and every menu opened from one (menus are not children of their
    // control) finds it.
    setLookAndFeel (&lookAndFeel);

    background = panel::getPicture (panel::Picture::background);

    for (auto* parameter : processor.getParameters())
        if (auto* floatParameter = dynamic_cast<KP_FloatParameterBase*> (parameter))
            parameterList.add (floatParameter);

    // A panel opened right after the plug-in was created (a project being loaded) asks
    // the preset menu again once the state restore has settled.
    refreshPresetMenu = juce::Time::getMillisecondCounter() - processor.getConstructionTime() < 500u;
    seenHostRestores = processor.getHostRestoreCount();

    createControls();
    connectParts();
    copyParametersToControls();
    setSize (panel::designWidth, panel::designHeight);
}

KP_Plugin_Window::~KP_Plugin_Window()
{
    settingsWindow = nullptr;
    setLookAndFeel (nullptr);
}

//==============================================================================
void KP_Plugin_Window::connectParts()
{
    presetBar->randomize = [this] { randomizeParameters(); };
    presetBar->toggleOversampling = [this] { toggleParameter (processor.parameter (ParamId::hq)); };

    // The about overlay lies above every control; the settings window is its own window.
    aboutOverlay.aboutGUI.versionLabel.setText (KP_AboutGUI::longVersionText(), juce::dontSendNotification);
    aboutOverlay.aboutGUI.contentBox.setText (KP_AboutGUI::contentText(), juce::dontSendNotification);
    addChildComponent (aboutOverlay);
    logoMenu.hooks.showAbout = [this] { aboutOverlay.setVisible (true); aboutOverlay.toFront (false); };

    logoMenu.hooks.showSettings = [this] { getSettingsWindow().showWindow(); };

    if (processor.newsfeedEnabled)
    {
        newsBell = std::make_unique<KP_NewsFeedComponent>();
        newsBell->setName ("newsBell");
        newsBell->glyphColour = panelColours::accent;
        newsBell->helpParent = this;
        addAndMakeVisible (*newsBell);
    }
}

KP_SettingsWindow& KP_Plugin_Window::getSettingsWindow()
{
    if (settingsWindow == nullptr)
    {
        settingsWindow = std::make_unique<KP_SettingsWindow> (processor.getSettings(), *this);
        if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
            settingsWindow->content.restartMessage = KP_SettingsChoices::restartAppMessage;
    }
    return *settingsWindow;
}

//==============================================================================
void KP_Plugin_Window::createControls()
{
    pluginBackground = std::make_unique<KP_ScaledImage> ("Plugin BG");
    pluginBackground->setImage (panel::getPicture (panel::Picture::faceplate));
    pluginBackground->setScale (1.0f);
    addAndMakeVisible (*pluginBackground);

    addAndMakeVisible (logoMenu);

    presetBar = std::make_unique<KP_PresetBar> (processor, *this);
    addAndMakeVisible (*presetBar);

    pluginVersion = std::make_unique<juce::Label> ("pluginVersion", versionText);
    pluginVersion->setJustificationType (juce::Justification::centred);
    pluginVersion->setColour (juce::Label::textColourId, panelColours::accent);
    pluginVersion->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*pluginVersion);

    controls.reserve (std::size (controlTable));
    for (const auto& row : controlTable)
        createControl (row);
}

void KP_Plugin_Window::createControl (const ControlRow& row)
{
    auto& control = controls.emplace_back();
    control.row = &row;
    control.parameter = &processor.parameter (row.parameter);
    auto& parameter = *control.parameter;
    const juce::String name (row.name);

    if (isStripControl (row.kind))
    {
        control.label = std::make_unique<KP_ResizableLabel> (name + "Label", row.caption);
        control.label->setJustificationType (juce::Justification::centred);
        control.label->setColour (juce::Label::textColourId, panelColours::accent);
        addAndMakeVisible (*control.label);
    }

    switch (row.kind)
    {
        case ControlKind::largeKnob:
        {
            auto knob = std::make_unique<FilmStripKnob> (panel::getPicture (row.picture), parameter);
            setUpFilmStripKnob (*knob, name);
            control.component = std::move (knob);
            break;
        }

        case ControlKind::led:
        {
            auto led = std::make_unique<KP_Animation>();
            led->setName (name);
            led->setFilmStrip (panel::getPicture (row.picture), 2, false);
            led->setSliderStyle (juce::Slider::LinearVertical);
            led->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            led->setRange (0.0, 1.0, 1.0);
            addAndMakeVisible (*led);
            control.component = std::move (led);
            break;
        }

        case ControlKind::footswitch:
        {
            auto button = std::make_unique<KP_ImageButton> (&parameter);
            setUpSwitch (*button, name, panel::getPicture (row.picture), panel::getPicture (row.pictureOn));
            control.component = std::move (button);
            break;
        }

        case ControlKind::smallKnob:
        {
            auto knob = std::make_unique<KP_ColorKnob> (panelColours::dark, panelColours::accent, parameter);
            knob->setName (name + "Knob");
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            knob->setRange (0.0, 1.0, 0.0);
            knob->setDoubleClickReturnValue (true, (double) parameter.getDefaultValue(), juce::ModifierKeys::altModifier);
            knob->setAlpha (1.0f);
            knob->getKnobLookAndFeel().style = 2;
            knob->setValue (parameter.getValue(), juce::dontSendNotification);
            knob->addListener (this);
            addAndMakeVisible (*knob);
            control.component = std::move (knob);
            break;
        }

        case ControlKind::toggle:
        {
            // off: an unlit dark square in an accent frame; on: lit, filled with the accent
            auto button = std::make_unique<KP_ColorButton> (panelColours::dark, panelColours::accent);
            button->setColour (juce::ComboBox::outlineColourId, panelColours::toggleOutline);
            button->setName (name + "Button");
            button->setToggleState (parameter.getValue() > 0.5f, juce::dontSendNotification);
            button->addListener (this);
            addAndMakeVisible (*button);
            control.component = std::move (button);
            break;
        }
    }
}

void KP_Plugin_Window::setUpFilmStripKnob (FilmStripKnob& knob, const juce::String& name)
{
    knob.setName (name);
    // The large knobs draw their bubble and their menu with the panel's look, like
    // every other control of the panel.
    knob.setLookAndFeel (&lookAndFeel);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setRange (0.0, 1.0, 0.0);
    auto& parameter = knob.getParameter();
    knob.setDoubleClickReturnValue (true, (double) parameter.getDefaultValue(), juce::ModifierKeys::altModifier);
    knob.setAlpha (1.0f);
    knob.contextMenuEnabled = true;
    knob.setValue (parameter.getValue(), juce::dontSendNotification);
    addAndMakeVisible (knob);
    knob.enablePopup (*this);
    knob.addListener (this);
}

void KP_Plugin_Window::setUpSwitch (KP_ImageButton& button, const juce::String& name,
                                    const juce::Image& off, const juce::Image& on)
{
    button.setName (name);
    button.setImages (true, true, true,
                      off, 1.0f, juce::Colours::transparentBlack,
                      juce::Image(), 1.0f, juce::Colours::transparentBlack,
                      on, 1.0f, juce::Colours::transparentBlack, 0.0f);
    button.hoverHelp.enabled = true;
    button.hoverHelp.font = panel::boldFont (20.0f);
    button.hoverHelp.parent = this;
    button.addListener (this);
    addAndMakeVisible (button);
}

//==============================================================================
void KP_Plugin_Window::paint (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;

    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    else
        g.fillAll (panelColours::dark);
}

void KP_Plugin_Window::resized()
{
    // the logo with its menu, the preset bar and the version line
    logoMenu.setBounds (panelLayout::logoArea.toRectangle());
    presetBar->setBounds (panelLayout::presetBar.toRectangle());
    if (newsBell != nullptr)
        newsBell->setBounds (panelLayout::newsBell.toRectangle());
    aboutOverlay.setBounds (getLocalBounds());

    pluginVersion->setFont (panel::regularFont (20.0f));
    pluginVersion->setBounds (panelLayout::pluginVersion.toRectangle());

    // the faceplate; its large knobs, LED and switches; the bottom strip's one-line
    // captions with their knobs and toggles
    pluginBackground->setBounds (panelLayout::faceplate.toRectangle());

    const auto stripFont = panel::regularFont (24.0f).withExtraKerningFactor (0.1f);
    for (auto& control : controls)
    {
        if (control.label != nullptr)
        {
            control.label->setFont (stripFont);
            control.label->maximumLines = 1;
            control.label->setBounds (panelLayout::stripLabel (control.row->labelX).toRectangle());
        }
        control.component->setBounds (control.row->box.toRectangle());
    }
}

//==============================================================================
void KP_Plugin_Window::sliderDragStarted (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<KP_Knob*> (slider))
        knob->getParameter().beginChangeGesture();

    if (auto* knob = dynamic_cast<KP_ColorKnob*> (slider))
    {
        knob->showValue = true;
        knob->startTimer (300);
    }

    markPresetModified();
}

void KP_Plugin_Window::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<KP_Knob*> (slider))
        knob->getParameter().setValueNotifyingHost ((float) slider->getValue());

    if (auto* knob = dynamic_cast<KP_ColorKnob*> (slider))
    {
        knob->showValue = true;
        knob->startTimer (300);
    }
}

void KP_Plugin_Window::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<KP_Knob*> (slider))
        knob->getParameter().endChangeGesture();
}

void KP_Plugin_Window::toggleParameter (juce::AudioProcessorParameter& parameter)
{
    const float newValue = parameter.getValue() > 0.5f ? 0.0f : 1.0f;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (newValue);
    parameter.endChangeGesture();
    markPresetModified();
}

void KP_Plugin_Window::buttonClicked (juce::Button* button)
{
    for (auto& control : controls)
    {
        if (control.component.get() == button)
        {
            toggleParameter (*control.parameter);
            return;
        }
    }
}

void KP_Plugin_Window::randomizeParameters()
{
    for (auto* parameter : processor.getParameters())
    {
        auto* p = dynamic_cast<KP_NewFloatParameter*> (parameter);
        if (p == nullptr)
            continue;

        const float value = random.nextFloat();
        if (! p->isLocked() && p->isRandomisable())
            p->setValueNotifyingHost (value);
    }
    markPresetModified();
}

void KP_Plugin_Window::markPresetModified()
{
    presetBar->markPresetModified();
}

//==============================================================================
bool KP_Plugin_Window::refreshFromProcessor()
{
    bool changed = false;

    // A state or preset the host restored names the preset the bar must show.
    if (const auto restores = processor.getHostRestoreCount(); restores != seenHostRestores)
    {
        seenHostRestores = restores;
        refreshPresetMenu = true;
    }

    if (refreshPresetMenu)
    {
        presetBar->selectCurrentPreset();
        repaint();
        refreshPresetMenu = false;
        changed = true;
    }

    unlockRequestedParameters (parameterList);

    if (newsBell != nullptr)
        newsBell->updateFromStore (processor.getNewsfeed());

    return copyParametersToControls() || changed;
}

bool KP_Plugin_Window::showValue (Control& control, float value)
{
    const bool on = value > 0.5f;

    switch (control.row->kind)
    {
        case ControlKind::largeKnob:
        case ControlKind::led:
        case ControlKind::smallKnob:
        {
            // what the slider keeps of the value: its range is 0 to 1
            auto& slider = control.as<juce::Slider>();
            if (slider.getValue() == juce::jlimit (0.0, 1.0, (double) value))
                return false;
            slider.setValue (value, juce::dontSendNotification);
            return true;
        }

        case ControlKind::footswitch:
        {
            // A footswitch follows its parameter like the toggles do, so host automation
            // of Power moves it and its bubble reads the right word (the LED with it).
            auto& button = control.as<KP_ImageButton>();
            if (button.getToggleState() == on && button.hoverHelp.text.isNotEmpty())
                return false;
            button.setToggleState (on, juce::dontSendNotification);
            button.hoverHelp.text = control.parameter->getText (on ? 1.0f : 0.0f, 1);
            return true;
        }

        case ControlKind::toggle:
        {
            auto& button = control.as<juce::Button>();
            if (button.getToggleState() == on)
                return false;
            button.setToggleState (on, juce::dontSendNotification);
            return true;
        }
    }

    return false;
}

bool KP_Plugin_Window::copyParametersToControls()
{
    // Each parameter was looked up once, when its control was made. A tick compares each
    // control with its parameter's value and touches it only when they differ: a control
    // the user moved, or a parameter the host or a preset moved, even there and back
    // between two ticks.
    bool changed = presetBar->showOversampling (processor.parameter (ParamId::hq).getValue() >= 0.5f);

    for (auto& control : controls)
        changed = showValue (control, control.parameter->getValue()) || changed;

    // A strip caption reads the value while its knob is used (see KP_ColorKnob), its name
    // otherwise. Only this code writes the captions: what it wrote last is what they show.
    for (auto& control : controls)
    {
        if (control.row->kind != ControlKind::smallKnob)
            continue;

        auto& parameter = *control.parameter;
        const auto showsValue = control.as<KP_ColorKnob>().showValue;
        const auto value = showsValue ? parameter.getValue() : 0.0f;
        if (showsValue == control.labelShowsValue && value == control.labelValue)
            continue;

        control.labelShowsValue = showsValue;
        control.labelValue = value;
        control.label->setText (showsValue ? parameter.getText (value, 2) : juce::String (control.row->caption),
                                juce::dontSendNotification);
        changed = true;
    }

    return changed;
}

} // namespace orvalis
