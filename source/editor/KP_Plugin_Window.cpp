#include "editor/KP_Plugin_Window.h"

#include "contextmenu/KP_ControlContextualMenu.h"
#include "editor/lookandfeel/PanelAssets.h"
#include "editor/PanelLayout.h"
#include "editor/lookandfeel/PanelColours.h"
#include "settings/KP_SettingsChoices.h"
#include "shell/HollowtideAudioProcessor.h"

namespace orvalis
{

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
    bindControls();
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
    presetBar->toggleOversampling = [this] { toggleParameter (*processor.getParameterByID ("HQ")); };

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

    const auto knobStrip = panel::getPicture (panel::Picture::knobStrip);
    blendSlider    = std::make_unique<FilmStripKnob> (knobStrip, *processor.getParameterByID ("EBLEND"));
    feedbackSlider = std::make_unique<FilmStripKnob> (knobStrip, *processor.getParameterByID ("EFBK"));
    delaySlider    = std::make_unique<FilmStripKnob> (knobStrip, *processor.getParameterByID ("ETIME"));
    setUpFilmStripKnob (*blendSlider, "blendSlider");
    setUpFilmStripKnob (*feedbackSlider, "feedbackSlider");
    setUpFilmStripKnob (*delaySlider, "delaySlider");

    powerLedAnimation = std::make_unique<KP_Animation>();
    powerLedAnimation->setName ("powerLedAnimation");
    powerLedAnimation->setFilmStrip (panel::getPicture (panel::Picture::ledStrip), 2, false);
    powerLedAnimation->setSliderStyle (juce::Slider::LinearVertical);
    powerLedAnimation->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    powerLedAnimation->setRange (0.0, 1.0, 1.0);
    addAndMakeVisible (*powerLedAnimation);

    powerSwitch = std::make_unique<KP_ImageButton> (processor.getParameterByID ("POWER"));
    boostSwitch = std::make_unique<KP_ImageButton> (processor.getParameterByID ("EBOOST"));
    modeSwitch  = std::make_unique<KP_ImageButton> (processor.getParameterByID ("EMODE"));
    setUpSwitch (*powerSwitch, "powerSwitch", panel::getPicture (panel::Picture::footswitchOff),
                 panel::getPicture (panel::Picture::footswitchOn));
    setUpSwitch (*boostSwitch, "boostSwitch", panel::getPicture (panel::Picture::boostOff),
                 panel::getPicture (panel::Picture::boostOn));
    setUpSwitch (*modeSwitch, "modeSwitch", panel::getPicture (panel::Picture::modeOff),
                 panel::getPicture (panel::Picture::modeOn));

    auto makeSmallKnob = [this] (SmallKnob& k, const juce::String& name, const juce::String& caption,
                                 juce::AudioProcessorParameter& parameter)
    {
        k.caption = caption;
        k.label = std::make_unique<KP_ResizableLabel> (name + "Label", caption);
        k.label->setJustificationType (juce::Justification::centred);
        k.label->setColour (juce::Label::textColourId, panelColours::accent);
        addAndMakeVisible (*k.label);

        k.knob = std::make_unique<KP_ColorKnob> (panelColours::dark, panelColours::accent, parameter);
        k.knob->setName (name + "Knob");
        k.knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        k.knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        k.knob->setRange (0.0, 1.0, 0.0);
        k.knob->setDoubleClickReturnValue (true, (double) parameter.getDefaultValue(), juce::ModifierKeys::altModifier);
        k.knob->setAlpha (1.0f);
        k.knob->getKnobLookAndFeel().style = 2;
        k.knob->setValue (parameter.getValue(), juce::dontSendNotification);
        k.knob->addListener (this);
        addAndMakeVisible (*k.knob);
    };
    makeSmallKnob (inputKnob, "inputGain", "IN", *processor.getParameterByID ("IGAIN"));
    makeSmallKnob (outputKnob, "outputGain", "OUT", *processor.getParameterByID ("OGAIN"));
    makeSmallKnob (mixKnob, "mix", "MIX", *processor.getParameterByID ("MIX"));
    makeSmallKnob (duckingKnob, "ducking", "DUCKING", *processor.getParameterByID ("DUCK"));
    makeSmallKnob (modulationKnob, "modulation", "MOD", *processor.getParameterByID ("EMOD"));
    makeSmallKnob (spreadKnob, "spread", "SPREAD", *processor.getParameterByID ("ESPREAD"));

    auto makeToggle = [this] (SmallToggle& t, const juce::String& name, const juce::String& caption,
                              KP_NewFloatParameter* parameter)
    {
        t.parameter = parameter;
        t.label = std::make_unique<KP_ResizableLabel> (name + "Label", caption);
        t.label->setJustificationType (juce::Justification::centred);
        t.label->setColour (juce::Label::textColourId, panelColours::accent);
        addAndMakeVisible (*t.label);

        // off: an unlit dark square in an accent frame; on: lit, filled with the accent
        t.button = std::make_unique<KP_ColorButton> (panelColours::dark, panelColours::accent);
        t.button->setColour (juce::ComboBox::outlineColourId, panelColours::toggleOutline);
        t.button->setName (name + "Button");
        t.button->setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        t.button->addListener (this);
        addAndMakeVisible (*t.button);
    };
    makeToggle (extensionToggle, "delayExt", "DELAY EXT.", processor.getParameterByID ("EEXT"));
    makeToggle (stereoToggle, "stereo", "STEREO", processor.getParameterByID ("ESTEREO"));
    makeToggle (syncToggle, "sync", "SYNC", processor.getParameterByID ("ESYNC"));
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

    // the faceplate, its large knobs, LED and switches
    pluginBackground->setBounds (panelLayout::faceplate.toRectangle());
    blendSlider->setBounds (panelLayout::blendSlider.toRectangle());
    feedbackSlider->setBounds (panelLayout::feedbackSlider.toRectangle());
    delaySlider->setBounds (panelLayout::delaySlider.toRectangle());
    powerLedAnimation->setBounds (panelLayout::powerLedAnimation.toRectangle());
    powerSwitch->setBounds (panelLayout::powerSwitch.toRectangle());
    boostSwitch->setBounds (panelLayout::boostSwitch.toRectangle());
    modeSwitch->setBounds (panelLayout::modeSwitch.toRectangle());

    // the bottom strip: one-line captions with their knobs and toggles
    const auto stripFont = panel::regularFont (24.0f).withExtraKerningFactor (0.1f);
    auto placeCaption = [&] (KP_ResizableLabel& label, int labelX)
    {
        label.setFont (stripFont);
        label.maximumLines = 1;
        label.setBounds (panelLayout::stripLabel (labelX).toRectangle());
    };
    auto placeKnob = [&] (SmallKnob& k, int labelX)
    {
        placeCaption (*k.label, labelX);
        k.knob->setBounds (panelLayout::stripKnob (labelX).toRectangle());
    };
    auto placeToggle = [&] (SmallToggle& t, int labelX)
    {
        placeCaption (*t.label, labelX);
        t.button->setBounds (panelLayout::stripToggle (labelX).toRectangle());
    };

    placeKnob (outputKnob, panelLayout::outputGainX);
    placeKnob (inputKnob, panelLayout::inputGainX);
    placeKnob (mixKnob, panelLayout::mixX);
    placeKnob (spreadKnob, panelLayout::spreadX);
    placeKnob (modulationKnob, panelLayout::modulationX);
    placeKnob (duckingKnob, panelLayout::duckingX);
    placeToggle (extensionToggle, panelLayout::delayExtX);
    placeToggle (stereoToggle, panelLayout::stereoX);
    placeToggle (syncToggle, panelLayout::syncX);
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
    if (button == powerSwitch.get())                 toggleParameter (*processor.getParameterByID ("POWER"));
    else if (button == boostSwitch.get())            toggleParameter (*processor.getParameterByID ("EBOOST"));
    else if (button == modeSwitch.get())             toggleParameter (*processor.getParameterByID ("EMODE"));
    else if (button == extensionToggle.button.get()) toggleParameter (*extensionToggle.parameter);
    else if (button == stereoToggle.button.get())    toggleParameter (*stereoToggle.parameter);
    else if (button == syncToggle.button.get())      toggleParameter (*syncToggle.parameter);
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

void KP_Plugin_Window::bindControls()
{
    // Each parameter is looked up once, here. A tick then compares each control with its
    // parameter's value and touches it only when they differ: a control the user moved,
    // or a parameter the host or a preset moved, even there and back between two ticks.
    auto bind = [this] (juce::AudioProcessorParameter* parameter, std::function<bool (float)> show)
    {
        jassert (parameter != nullptr);
        bindings.push_back ({ parameter, std::move (show) });
    };

    auto showOnSlider = [] (juce::Slider& slider, float value)
    {
        // what the slider keeps of the value: its range is 0 to 1
        if (slider.getValue() == juce::jlimit (0.0, 1.0, (double) value))
            return false;
        slider.setValue (value, juce::dontSendNotification);
        return true;
    };

    bind (processor.getParameterByID ("HQ"), [this] (float v) { return presetBar->showOversampling (v >= 0.5f); });

    auto bindSwitch = [&] (const char* id, KP_ImageButton& button, std::function<bool (float)> alsoShow)
    {
        auto* parameter = processor.getParameterByID (id);
        bind (parameter, [&button, parameter, alsoShow] (float v)
        {
            const bool alsoChanged = alsoShow != nullptr && alsoShow (v);
            const bool on = v > 0.5f;
            if (button.getToggleState() == on && button.hoverHelp.text.isNotEmpty())
                return alsoChanged;

            button.setToggleState (on, juce::dontSendNotification);
            button.hoverHelp.text = parameter->getText (on ? 1.0f : 0.0f, 1);
            return true;
        });
    };
    // The footswitch follows its parameter like the slide switches do, so host
    // automation of Power moves it and its bubble reads the right word; the LED with it.
    bindSwitch ("POWER", *powerSwitch, [this, showOnSlider] (float v) { return showOnSlider (*powerLedAnimation, v); });
    bindSwitch ("EBOOST", *boostSwitch, nullptr);
    bindSwitch ("EMODE", *modeSwitch, nullptr);

    for (auto* knob : { blendSlider.get(), feedbackSlider.get(), delaySlider.get() })
        bind (&knob->getParameter(), [knob, showOnSlider] (float v) { return showOnSlider (*knob, v); });

    for (auto* k : { &inputKnob, &outputKnob, &mixKnob, &duckingKnob, &modulationKnob, &spreadKnob })
        bind (&k->knob->getParameter(), [k, showOnSlider] (float v) { return showOnSlider (*k->knob, v); });

    for (auto* t : { &extensionToggle, &stereoToggle, &syncToggle })
        bind (t->parameter, [t] (float v)
        {
            const bool on = v > 0.5f;
            if (t->button->getToggleState() == on)
                return false;
            t->button->setToggleState (on, juce::dontSendNotification);
            return true;
        });
}

bool KP_Plugin_Window::copyParametersToControls()
{
    bool changed = false;

    for (auto& binding : bindings)
        changed = binding.show (binding.parameter->getValue()) || changed;

    // A strip caption reads the value while its knob is used (see KP_ColorKnob), its name
    // otherwise. Only this code writes the captions: what it wrote last is what they show.
    for (auto* k : { &inputKnob, &outputKnob, &mixKnob, &duckingKnob, &modulationKnob, &spreadKnob })
    {
        auto& parameter = k->knob->getParameter();
        const auto showValue = k->knob->showValue;
        const auto value = showValue ? parameter.getValue() : 0.0f;
        if (showValue == k->labelShowsValue && value == k->labelValue)
            continue;

        k->labelShowsValue = showValue;
        k->labelValue = value;
        k->label->setText (showValue ? parameter.getText (value, 2) : k->caption, juce::dontSendNotification);
        changed = true;
    }

    return changed;
}

} // namespace orvalis
