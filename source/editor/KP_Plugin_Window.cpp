#include "editor/KP_Plugin_Window.h"

#include "contextmenu/KP_ControlContextualMenu.h"
#include "editor/PanelAssets.h"
#include "shell/HollowtideAudioProcessor.h"

namespace orvalis
{

namespace
{
    // Design-surface geometry. Everything below is in pixels of the 1400 x 1200 surface.
    constexpr int W = panel::designWidth;
    constexpr int presetBarY = 6, presetBarHeight = 54, presetMenuWidth = 450;
    constexpr int stripLabelY = 1120, stripLabelWidth = 111, stripLabelHeight = 24, stripControlSize = 34;
    constexpr int stripGap = 30;

    // Logo-menu item ids.
    enum LogoItem
    {
        website = 1, manual = 2, about = 4, settingsItem = 5,
        youTube = 100, facebookPage = 101, facebookGroup = 102, userArea = 103,
        sizeSmall = 203, sizeDefault = 204, sizeBig = 205
    };

    const char* urlFor (int itemId)
    {
        switch (itemId)
        {
            case website:       return "https://orvalis.com";
            case manual:        return "https://orvalis.com/manuals/Hollowtide_Manual.pdf";
            case youTube:       return "https://www.youtube.com/@orvalis";
            case facebookPage:  return "https://www.facebook.com/orvalis";
            case facebookGroup: return "https://www.facebook.com/groups/orvalis.users";
            case userArea:      return "https://orvalis.com/account";
            default:            return nullptr;
        }
    }

    // Icon-font glyphs of the preset bar.
    const juce::String caretLeft   = juce::String::charToString ((juce::juce_wchar) 0xf0d9);
    const juce::String caretRight  = juce::String::charToString ((juce::juce_wchar) 0xf0da);
    const juce::String floppyDisk  = juce::String::charToString ((juce::juce_wchar) 0xf0c7);
    const juce::String cross       = juce::String::charToString ((juce::juce_wchar) 0xf00d);
    const juce::String shuffle     = juce::String::charToString ((juce::juce_wchar) 0xf074);
    const juce::String circleArrow = juce::String::charToString ((juce::juce_wchar) 0xf01e);
}

const juce::String KP_Plugin_Window::versionText = juce::String ("Hollowtide - v") + HollowtideAudioProcessor::versionString;

KP_Plugin_Window::KP_Plugin_Window (HollowtideAudioProcessor& p)
    : processor (p)
{
    setName ("pluginWindow");
    setOpaque (true);
    setWantsKeyboardFocus (false);

    // The window's own colours go on its look and feel, so every control and every menu
    // opened from one (menus are not children of their control) finds them.
    const auto accent = panel::accent, grey = panel::grey;
    const auto accentF2 = accent.withAlpha ((juce::uint8) 0xf2), greyF2 = grey.withAlpha ((juce::uint8) 0xf2);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, greyF2);
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, greyF2);
    lookAndFeel.setColour (juce::PopupMenu::textColourId, accent);
    lookAndFeel.setColour (juce::PopupMenu::headerTextColourId, accent);
    lookAndFeel.setColour (juce::BubbleComponent::backgroundColourId, greyF2);
    lookAndFeel.setColour (juce::BubbleComponent::outlineColourId, accentF2);
    lookAndFeel.setColour (juce::TooltipWindow::textColourId, accentF2);
    lookAndFeel.setColour (juce::Slider::textBoxBackgroundColourId, greyF2);
    lookAndFeel.setColour (juce::Slider::textBoxOutlineColourId, accentF2);
    lookAndFeel.setColour (juce::Slider::textBoxHighlightColourId, accentF2);
    lookAndFeel.setColour (juce::Slider::textBoxTextColourId, accentF2);
    lookAndFeel.setColour (juce::TextEditor::textColourId, accentF2);
    setLookAndFeel (&lookAndFeel);

    background = panel::getPicture (panel::Picture::background);
    faceplate = panel::getPicture (panel::Picture::faceplate);

    for (auto* parameter : processor.getParameters())
        if (auto* floatParameter = dynamic_cast<KP_FloatParameterBase*> (parameter))
            parameterList.add (floatParameter);

    // A panel opened right after the plug-in was created (a project being loaded) asks
    // the preset menu again once the state restore has settled.
    refreshPresetMenu = juce::Time::getMillisecondCounter() - processor.getConstructionTime() < 500u;

    createControls();
    buildLogoMenu();
    connectPresetBar();
    copyParametersToControls();
    setSize (panel::designWidth, panel::designHeight);
}

KP_Plugin_Window::~KP_Plugin_Window()
{
    saveChooser = nullptr;
    settingsWindow = nullptr;
    setLookAndFeel (nullptr);
}

//==============================================================================
void KP_Plugin_Window::connectPresetBar()
{
    // The preset menu scans the library and shows the processor's current preset.
    presetLibrary = std::make_unique<KP_PresetLibrary> (processor, presetMenu->list);
    presetLibrary->refreshList();
    presetMenu->selectPosition (0);
    selectCurrentPreset();

    hooks.presetChosen = [this]
    {
        presetLibrary->loadSelectedPreset();
        loadedPresetName = presetLibrary->loadedPresetName;
    };
    hooks.stepPreset = [this] (bool forward)
    {
        const auto& list = presetMenu->list;
        const auto position = forward ? list.getNextPosition() : list.getPreviousPosition();
        if (position >= 0)
            presetMenu->selectPosition (position);
    };
    hooks.savePreset = [this] { askToSavePreset(); };
    hooks.deletePreset = [this] { askToDeletePreset(); };
    hooks.reloadPreset = [this]
    {
        // A preset file gone since it was chosen reloads nothing, so the "*" stays.
        if (const auto reloaded = presetLibrary->reloadPreset(); reloaded.failed())
            showProblem (KP_PresetLibrary::resetProblemTitle, reloaded.getErrorMessage());
        else
            presetMenu->setPresetModifiedShown (false);
    };
    hooks.selectCurrentPreset = [this] { selectCurrentPreset(); };

    // The about overlay lies above every control; the settings window is its own window.
    aboutOverlay.aboutGUI.versionLabel.setText (KP_AboutGUI::longVersionText(), juce::dontSendNotification);
    aboutOverlay.aboutGUI.contentBox.setText (KP_AboutGUI::contentText(), juce::dontSendNotification);
    addChildComponent (aboutOverlay);
    hooks.showAbout = [this] { aboutOverlay.setVisible (true); aboutOverlay.toFront (false); };

    settingsWindow = std::make_unique<KP_SettingsWindow> (processor.getSettings(), *this);
    hooks.showSettings = [this] { settingsWindow->showWindow(); };

    if (processor.newsfeedEnabled)
    {
        newsBell = std::make_unique<KP_NewsFeedComponent>();
        newsBell->setName ("newsBell");
        newsBell->glyphColour = panel::accent;
        newsBell->helpParent = this;
        addAndMakeVisible (*newsBell);
        hooks.updateNewsBell = [this] { newsBell->updateFromStore (processor.getNewsfeed()); };
    }
}

void KP_Plugin_Window::selectCurrentPreset()
{
    const auto current = presetLibrary->selectCurrentPreset();
    loadedPresetName = presetLibrary->loadedPresetName;
    presetMenu->setText (presetMenu->list.getCurrentName(), juce::sendNotificationAsync);
    if (current.showModifiedMark)
        presetMenu->setPresetModifiedShown (processor.getSettings().presetModified);
}

void KP_Plugin_Window::askToSavePreset()
{
    saveChooser = std::make_unique<juce::FileChooser> (KP_PresetLibrary::saveDialogTitle,
                                                       presetLibrary->getSaveDialogStartFile(),
                                                       KP_PresetLibrary::saveDialogFilter, true);

    juce::Component::SafePointer<KP_Plugin_Window> safeThis (this);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safeThis] (const juce::FileChooser& chooser)
                              {
                                  if (safeThis != nullptr)
                                      safeThis->saveChosenPreset (chooser.getResult());
                              });
}

void KP_Plugin_Window::saveChosenPreset (const juce::File& file, bool replaceConfirmed)
{
    using Outcome = KP_PresetLibrary::SaveResult::Outcome;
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

        case Outcome::needsReplacing:
        {
            juce::Component::SafePointer<KP_Plugin_Window> safeThis (this);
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
            if (result.position >= 0)
                presetMenu->selectPosition (result.position);
            else
                presetMenu->showCurrentPreset();
            break;
    }
}

void KP_Plugin_Window::showProblem (const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, dialogOwner());
}

juce::Component* KP_Plugin_Window::dialogOwner()
{
    // A message box takes the scale of the component it belongs to. The panel is drawn
    // scaled down onto the editor, so its boxes belong to the editor: they open at the
    // size the user chose for the window, not at the panel's drawing scale.
    if (auto* editor = getParentComponent())
        return editor;
    return this;
}

void KP_Plugin_Window::askToDeletePreset()
{
    const auto file = presetMenu->list.getCurrentFile();
    if (file == juce::File())
        return;

    if (KP_PresetLibrary::isDeletionForbidden (file))
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                     KP_PresetLibrary::forbiddenTitle,
                                                     KP_PresetLibrary::forbiddenMessage, dialogOwner());
        return;
    }

    if (! file.existsAsFile())
    {
        showProblem (KP_PresetLibrary::deleteProblemTitle,
                     "\"" + presetMenu->list.getCurrentName() + "\" is no longer in the preset folder.");
        return;
    }

    // The box names the file it was asked about, and only that file is deleted, whatever
    // is selected by the time the user answers.
    juce::Component::SafePointer<KP_Plugin_Window> safeThis (this);
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, KP_PresetLibrary::deleteTitle,
                                             KP_PresetLibrary::getDeleteQuestion (file), dialogOwner(),
                                             juce::ModalCallbackFunction::create ([safeThis, file] (int result)
                                             {
                                                 if (result != 0 && safeThis != nullptr)
                                                     safeThis->deleteConfirmedPreset (file);
                                             }));
}

void KP_Plugin_Window::deleteConfirmedPreset (const juce::File& file)
{
    const auto position = presetLibrary->deletePreset (file);
    if (position >= 0)
        presetMenu->selectPosition (position);
    else if (file.existsAsFile() && ! KP_PresetLibrary::isDeletionForbidden (file))
        showProblem (KP_PresetLibrary::deleteProblemTitle,
                     "\"" + file.getFileNameWithoutExtension() + "\" could not be deleted from \""
                         + file.getParentDirectory().getFullPathName() + "\".");
}

//==============================================================================
void KP_Plugin_Window::createControls()
{
    pluginBackground = std::make_unique<KP_ScaledImage> ("Plugin BG");
    pluginBackground->setImage (faceplate);
    pluginBackground->setScale (1.0f);
    addAndMakeVisible (*pluginBackground);

    logo = panel::createLogo();
    if (logo != nullptr)
    {
        logo->setName ("logo");
        logo->replaceColour (juce::Colours::black, panel::accent);
        logo->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*logo);
    }

    logoMenu = std::make_unique<KP_ComboBox> ("logoMenu");
    logoMenu->popupEnabled = false;
    for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                     juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        logoMenu->setColour (id, juce::Colours::transparentBlack);
    logoMenu->setColour (juce::ComboBox::textColourId, panel::accent);
    logoMenu->addListener (this);
    addAndMakeVisible (*logoMenu);

    presetMenu = std::make_unique<KP_PresetMenu>();
    presetMenu->popupEnabled = false;
    for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                     juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        presetMenu->setColour (id, juce::Colours::transparentBlack);
    presetMenu->setColour (juce::ComboBox::textColourId, panel::accent);
    presetMenu->setJustificationType (juce::Justification::centred);
    presetMenu->addListener (this);
    addAndMakeVisible (*presetMenu);

    prevButton  = makePresetBarButton ("prevButton", caretLeft, "Previous Preset");
    nextButton  = makePresetBarButton ("nextButton", caretRight, "Next Preset");
    saveButton  = makePresetBarButton ("saveButton", floppyDisk, "Save Preset");
    delButton   = makePresetBarButton ("delButton", cross, "Delete Preset");
    randButton  = makePresetBarButton ("randButton", shuffle, "Randomize");
    resetButton = makePresetBarButton ("resetButton", circleArrow, "Reset Preset");
    hqButton    = makePresetBarButton ("hqButton", "HQ", "Oversampling");
    hqButton->getButtonLookAndFeel().setColour (juce::TextButton::textColourOffId,
                                                panel::accent.withAlpha ((juce::uint8) 0x80));

    pluginVersion = std::make_unique<juce::Label> ("pluginVersion", versionText);
    pluginVersion->setJustificationType (juce::Justification::centred);
    pluginVersion->setColour (juce::Label::textColourId, panel::accent);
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
        k.label->setColour (juce::Label::textColourId, panel::accent);
        addAndMakeVisible (*k.label);

        k.knob = std::make_unique<KP_ColorKnob> (panel::dark, panel::accent, parameter);
        k.knob->setName (name + "Knob");
        k.knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        k.knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        k.knob->setRange (0.0, 1.0, 0.0);
        k.knob->setDoubleClickReturnValue (true, (double) parameter.getDefaultValue(), juce::ModifierKeys::altModifier);
        k.knob->setAlpha (1.0f);
        k.knob->getKnobLookAndFeel().style = 2;
        k.knob->getKnobLookAndFeel().setColour (juce::PopupMenu::highlightedBackgroundColourId, panel::accent);
        k.knob->getKnobLookAndFeel().setColour (juce::PopupMenu::highlightedTextColourId, panel::grey.withAlpha ((juce::uint8) 0xf2));
        k.knob->getKnobLookAndFeel().setColour (juce::PopupMenu::backgroundColourId, panel::grey.withAlpha ((juce::uint8) 0xf2));
        k.knob->getKnobLookAndFeel().setColour (juce::PopupMenu::textColourId, panel::accent);
        k.knob->getKnobLookAndFeel().setColour (juce::PopupMenu::headerTextColourId, panel::accent);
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
        t.label->setColour (juce::Label::textColourId, panel::accent);
        addAndMakeVisible (*t.label);

        // off: an unlit dark square in an accent frame; on: lit, filled with the accent
        t.button = std::make_unique<KP_ColorButton> (panel::dark, panel::accent);
        t.button->setColour (juce::ComboBox::outlineColourId, panel::accent.withAlpha ((juce::uint8) 0xb3));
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
    auto* parameter = &knob.getContextMenu().getParameter();
    knob.setDoubleClickReturnValue (true, (double) parameter->getDefaultValue(), juce::ModifierKeys::altModifier);
    knob.setAlpha (1.0f);
    knob.contextMenuEnabled = true;
    knob.setValue (parameter->getValue(), juce::dontSendNotification);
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
    button.popupEnabled = true;
    button.popupFont = panel::boldFont (20.0f);
    button.popupParent = this;
    button.addListener (this);
    addAndMakeVisible (button);
}

std::unique_ptr<KP_TextButton> KP_Plugin_Window::makePresetBarButton (const juce::String& name, const juce::String& glyph,
                                                                    const juce::String& help)
{
    auto button = std::make_unique<KP_TextButton> (panel::accent, panel::accent);
    button->setName (name);
    button->setButtonText (glyph);
    button->helpText = help;
    button->popupEnabled = true;
    button->popupParent = this;
    auto& buttonLook = button->getButtonLookAndFeel();
    buttonLook.setColour (juce::BubbleComponent::backgroundColourId, panel::grey.withAlpha ((juce::uint8) 0xd9));
    buttonLook.setColour (juce::BubbleComponent::outlineColourId, panel::accent.withAlpha ((juce::uint8) 0xd9));
    buttonLook.setColour (juce::TooltipWindow::textColourId, panel::accent.withAlpha ((juce::uint8) 0xd9));
    button->addListener (this);
    addAndMakeVisible (*button);
    return button;
}

void KP_Plugin_Window::buildLogoMenu()
{
    auto* root = logoMenu->getRootMenu();
    root->addItem (website, "Visit Orvalis Website");
    root->addItem (manual, "Open Online Manual");
    root->addSeparator();

    juce::PopupMenu online;
    online.addItem (youTube, "Orvalis YouTube");
    online.addItem (facebookPage, "Facebook Page");
    online.addItem (facebookGroup, "Facebook User Group");
    online.addItem (userArea, "Orvalis User Area");
    root->addSubMenu ("Orvalis Online", online);
    root->addSeparator();
    root->addItem (about, "About");
    root->addSeparator();
    root->addItem (settingsItem, "Settings");
    root->addSeparator();

    juce::PopupMenu size;
    size.addItem (sizeSmall, "Small");
    size.addItem (sizeDefault, "Default");
    size.addItem (sizeBig, "Big");
    root->addSubMenu ("Size", size);
}

//==============================================================================
void KP_Plugin_Window::paint (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;

    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    else
        g.fillAll (panel::dark);
}

void KP_Plugin_Window::resized()
{
    // 1-2: the logo, with its menu lying transparently over it
    if (logo != nullptr)
    {
        const auto natural = logo->getDrawableBounds();
        logo->setTransformToFit (juce::Rectangle<float> (20.0f, 16.0f, natural.getWidth() * 0.24f,
                                                         natural.getHeight() * 0.24f),
                                 juce::RectanglePlacement::centred);
    }
    logoMenu->setBounds (20, 16, 206, 60);

    // 3: the preset bar, squares of the menu's height around the menu
    const auto menuBounds = juce::Rectangle<int> (W / 2 - presetMenuWidth / 2, presetBarY, presetMenuWidth, presetBarHeight);
    presetMenu->setBounds (menuBounds);
    const int side = menuBounds.getHeight();
    prevButton->setBounds (menuBounds.getX() - side, menuBounds.getY(), side, side);
    nextButton->setBounds (menuBounds.getRight(), menuBounds.getY(), side, side);
    saveButton->setBounds (nextButton->getRight(), menuBounds.getY(), side, side);
    delButton->setBounds (saveButton->getRight(), menuBounds.getY(), side, side);
    resetButton->setBounds (prevButton->getX() - side, menuBounds.getY(), side, side);
    randButton->setBounds (resetButton->getX() - side, menuBounds.getY(), side, side);
    hqButton->setBounds (randButton->getX() - side, menuBounds.getY() - 2, side, side);

    if (newsBell != nullptr)
        newsBell->setBounds (delButton->getRight() - 20, -8, 80, 80);
    aboutOverlay.setBounds (0, 0, W, panel::designHeight);

    prevButton->getButtonLookAndFeel().textFont = panel::iconFont (36.0f);
    nextButton->getButtonLookAndFeel().textFont = panel::iconFont (36.0f);
    saveButton->getButtonLookAndFeel().textFont = panel::iconFont (28.0f);
    delButton->getButtonLookAndFeel().textFont = panel::iconFont (28.0f);
    resetButton->getButtonLookAndFeel().textFont = panel::iconFont (24.0f);
    randButton->getButtonLookAndFeel().textFont = panel::iconFont (24.0f);
    hqButton->getButtonLookAndFeel().textFont = panel::boldFont (24.0f);

    pluginVersion->setFont (panel::regularFont (20.0f));
    pluginVersion->setBounds (juce::Rectangle<int> (496, side).withCentre ({ W / 2, 0 }).withY (46));

    // 4: the faceplate, centred
    pluginBackground->setSize (faceplate.getWidth(), faceplate.getHeight());
    pluginBackground->setCentrePosition (getLocalBounds().getCentre());

    // 5: the large knobs at the strip's frame size, and the switches at their picture size
    const int frameW = blendSlider->getFrameWidth(), frameH = blendSlider->getFrameHeight();
    blendSlider->setBounds (1083, 222, frameW, frameH);
    feedbackSlider->setBounds (1083, 502, frameW, frameH);
    delaySlider->setBounds (1083, 801, frameW, frameH);
    powerLedAnimation->setBounds (286, 606, 48, 47);
    powerSwitch->setBounds (247, 841, 108, 100);
    boostSwitch->setBounds (574, 89, 218, 82);
    modeSwitch->setBounds (1051, 89, 218, 82);

    // 6: the bottom strip, each control centred 6 pixels under its one-line caption
    const auto stripFont = panel::regularFont (24.0f).withExtraKerningFactor (0.1f);
    auto placeKnob = [&] (SmallKnob& k, int labelX)
    {
        k.label->setFont (stripFont);
        k.label->maximumLines = 1;
        k.label->setBounds (labelX, stripLabelY, stripLabelWidth, stripLabelHeight);
        k.knob->setBounds ((int) ((double) labelX + 55.5 - 17.0 - 2.0), stripLabelY + stripLabelHeight + 6,
                           stripControlSize, stripControlSize);
    };
    auto placeToggle = [&] (SmallToggle& t, int labelX)
    {
        t.label->setFont (stripFont);
        t.label->maximumLines = 1;
        t.label->setBounds (labelX, stripLabelY, stripLabelWidth, stripLabelHeight);
        t.button->setBounds ((int) ((double) labelX + 55.5 - 17.0 - 1.0), stripLabelY + stripLabelHeight + 6,
                             stripControlSize, stripControlSize);
    };

    const int outX = W / 2 - 56;
    placeKnob (outputKnob, outX);
    placeKnob (inputKnob, outX - stripLabelWidth);
    placeKnob (mixKnob, outX + stripLabelWidth);
    const int spreadX = pluginBackground->getRight() - stripLabelWidth;
    placeKnob (spreadKnob, spreadX);
    placeKnob (modulationKnob, spreadX - stripLabelWidth);
    placeKnob (duckingKnob, (int) ((double) (spreadX - stripLabelWidth) - 1.15 * stripLabelWidth));

    const int extX = pluginBackground->getX();
    placeToggle (extensionToggle, extX);
    placeToggle (stereoToggle, extX + stripLabelWidth + stripGap);
    placeToggle (syncToggle, extX + 2 * (stripLabelWidth + stripGap));
}

//==============================================================================
KP_FloatParameterBase* KP_Plugin_Window::parameterForSlider (juce::Slider* slider) const
{
    if (auto* knob = dynamic_cast<FilmStripKnob*> (slider))
        return &knob->getContextMenu().getParameter();
    if (auto* knob = dynamic_cast<KP_ColorKnob*> (slider))
        return &knob->getParameter();
    return nullptr;
}

void KP_Plugin_Window::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = parameterForSlider (slider))
        parameter->beginChangeGesture();

    if (auto* knob = dynamic_cast<KP_ColorKnob*> (slider))
    {
        knob->showValue = true;
        knob->startTimer (300);
    }

    markPresetModified();
}

void KP_Plugin_Window::sliderValueChanged (juce::Slider* slider)
{
    if (auto* parameter = parameterForSlider (slider))
        parameter->setValueNotifyingHost ((float) slider->getValue());

    if (auto* knob = dynamic_cast<KP_ColorKnob*> (slider))
    {
        knob->showValue = true;
        knob->startTimer (300);
    }
}

void KP_Plugin_Window::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = parameterForSlider (slider))
        parameter->endChangeGesture();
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
    if (button == powerSwitch.get())          toggleParameter (*processor.getParameterByID ("POWER"));
    else if (button == boostSwitch.get())     toggleParameter (*processor.getParameterByID ("EBOOST"));
    else if (button == modeSwitch.get())      toggleParameter (*processor.getParameterByID ("EMODE"));
    else if (button == hqButton.get())        toggleParameter (*processor.getParameterByID ("HQ"));
    else if (button == extensionToggle.button.get()) toggleParameter (*extensionToggle.parameter);
    else if (button == stereoToggle.button.get())    toggleParameter (*stereoToggle.parameter);
    else if (button == syncToggle.button.get())      toggleParameter (*syncToggle.parameter);
    else if (button == prevButton.get())      { if (hooks.stepPreset) hooks.stepPreset (false); }
    else if (button == nextButton.get())      { if (hooks.stepPreset) hooks.stepPreset (true); }
    else if (button == saveButton.get())      { if (hooks.savePreset) hooks.savePreset(); }
    else if (button == delButton.get())       { if (hooks.deletePreset) hooks.deletePreset(); }
    else if (button == randButton.get())      randomizeParameters();
    else if (button == resetButton.get())     askToResetPreset();
}

int KP_Plugin_Window::steppedPresetIndex (int i, int n, bool forward)
{
    if (forward)
        return i + 1 < n ? i + 1 : 0;

    if (i > n)
        return 0;
    return i < 1 ? n - 1 : i - 1;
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

void KP_Plugin_Window::askToResetPreset()
{
    // Asked without a modal loop: a nested event loop inside a host's window is a
    // common cause of hangs, so the answer comes back through a callback.
    juce::Component::SafePointer<KP_Plugin_Window> safeThis (this);
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::NoIcon, "Reset Preset",
                                             "Discard your changes and reload the preset?", dialogOwner(),
                                             juce::ModalCallbackFunction::create ([safeThis] (int result)
                                             {
                                                 if (result != 0 && safeThis != nullptr && safeThis->hooks.reloadPreset)
                                                     safeThis->hooks.reloadPreset();
                                             }));
}

void KP_Plugin_Window::markPresetModified()
{
    processor.getSettings().presetModified = true;
    setPresetModifiedShown (true);
}

void KP_Plugin_Window::setPresetModifiedShown (bool modified)
{
    presetMenu->setPresetModifiedShown (modified);
}

void KP_Plugin_Window::comboBoxChanged (juce::ComboBox* box)
{
    if (box == presetMenu.get())
    {
        if (hooks.presetChosen)
            hooks.presetChosen();
        return;
    }

    if (box == logoMenu.get())
    {
        const int id = logoMenu->getSelectedId();
        if (id == 0)
            return;

        handleLogoMenuItem (id);
        logoMenu->setSelectedId (0, juce::sendNotificationAsync);
    }
}

void KP_Plugin_Window::handleLogoMenuItem (int itemId)
{
    if (auto* url = urlFor (itemId))
    {
        if (hooks.openUrl)
            hooks.openUrl (juce::URL (url));
        else
            juce::URL (url).launchInDefaultBrowser();
        return;
    }

    switch (itemId)
    {
        case about:        if (hooks.showAbout) hooks.showAbout(); break;
        case settingsItem: if (hooks.showSettings) hooks.showSettings(); break;
        case sizeSmall:    if (hooks.setEditorSize) hooks.setEditorSize (466, 400); break;
        case sizeDefault:  if (hooks.setEditorSize) hooks.setEditorSize (700, 600); break;
        case sizeBig:      if (hooks.setEditorSize) hooks.setEditorSize (1050, 900); break;
        default: break;
    }
}

//==============================================================================
void KP_Plugin_Window::refreshFromProcessor()
{
    if (refreshPresetMenu)
    {
        if (hooks.selectCurrentPreset)
            hooks.selectCurrentPreset();
        repaint();
        refreshPresetMenu = false;
    }

    unlockRequestedParameters (parameterList);

    if (hooks.updateNewsBell)
        hooks.updateNewsBell();

    copyParametersToControls();
}

void KP_Plugin_Window::copyParametersToControls()
{
    pluginVersion->setText (versionText, juce::dontSendNotification);

    hqButton->setToggleState (processor.getParameterByID ("HQ")->getValue() >= 0.5f, juce::dontSendNotification);
    powerLedAnimation->setValue (processor.getParameterByID ("POWER")->getValue(), juce::dontSendNotification);

    blendSlider->setValue (processor.getParameterByID ("EBLEND")->getValue(), juce::dontSendNotification);
    feedbackSlider->setValue (processor.getParameterByID ("EFBK")->getValue(), juce::dontSendNotification);
    delaySlider->setValue (processor.getParameterByID ("ETIME")->getValue(), juce::dontSendNotification);

    SmallKnob* smallKnobs[] = { &inputKnob, &outputKnob, &mixKnob, &duckingKnob, &modulationKnob, &spreadKnob };
    for (auto* k : smallKnobs)
        k->knob->setValue (k->knob->getParameter().getValue(), juce::dontSendNotification);

    auto refreshSwitch = [] (KP_ImageButton& button, juce::AudioProcessorParameter& parameter)
    {
        const bool on = parameter.getValue() > 0.5f;
        button.setToggleState (on, juce::dontSendNotification);
        button.popupText = parameter.getText (on ? 1.0f : 0.0f, 1);
    };
    // The footswitch follows its parameter like the slide switches do, so host
    // automation of Power moves it and its bubble reads the right word.
    refreshSwitch (*powerSwitch, *processor.getParameterByID ("POWER"));
    refreshSwitch (*boostSwitch, *processor.getParameterByID ("EBOOST"));
    refreshSwitch (*modeSwitch, *processor.getParameterByID ("EMODE"));

    for (auto* t : { &extensionToggle, &stereoToggle, &syncToggle })
        t->button->setToggleState (t->parameter->getValue() > 0.5f, juce::dontSendNotification);

    for (auto* k : smallKnobs)
    {
        auto& parameter = k->knob->getParameter();
        k->label->setText (k->knob->showValue ? parameter.getText (parameter.getValue(), 2) : k->caption,
                           juce::dontSendNotification);
    }
}

} // namespace orvalis
