/*
 * Lays out the about box: four read-only white labels at fixed heights, a round-cornered ground
 * with the logo centred near its top, and an "x" button. Clicking the button hides the parent
 * overlay rather than this box. The static text builders supply the long version text and the
 * description, which the owner puts into the labels; the footer's year comes from the compilation
 * date.
 */
#include "editor/KP_AboutGUI.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "editor/lookandfeel/PanelColours.h"
#include "shell/HollowtideAudioProcessor.h"

#ifndef HOLLOWTIDE_BUILD_ID
 #define HOLLOWTIDE_BUILD_ID "b0000.0000000"
#endif

namespace orvalis
{

namespace
{
    // Shared set-up: the text is not editable and the label passes mouse clicks through, so only
    // the close button in the box takes input.
    void setUpLabel (juce::Label& label, const juce::String& name, juce::Justification justification, juce::Font font)
    {
        label.setName (name);
        label.setJustificationType (justification);
        label.setFont (font);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        label.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        label.setInterceptsMouseClicks (false, false);
    }
}

KP_AboutGUI::KP_AboutGUI() : buildTime (juce::Time::getCompilationDate())
{
    setUpLabel (contentBox, "about_contentBox", juce::Justification::centredLeft, juce::Font (20.0f));
    setUpLabel (title, "about_title", juce::Justification::centred, juce::Font (24.0f, juce::Font::bold));
    setUpLabel (versionLabel, "about_versionLabel", juce::Justification::centred, juce::Font (20.0f));
    setUpLabel (footer, "about_footerLabel", juce::Justification::centred, juce::Font (20.0f));

    title.setText ("Hollowtide", juce::dontSendNotification);
    versionLabel.setText (juce::String ("v") + HollowtideAudioProcessor::versionString, juce::dontSendNotification);
    // The year comes from buildTime, so it follows the compilation date, not the current date.
    footer.setText (juce::String::charToString ((juce::juce_wchar) 0xa9) + " " + juce::String (buildTime.getYear())
                        + " Orvalis. All rights reserved.",
                    juce::dontSendNotification);

    for (auto* label : { &contentBox, &title, &versionLabel, &footer })
        addAndMakeVisible (label);

    closeButton = std::make_unique<KP_TextButton> (juce::Colours::transparentBlack, juce::Colours::white);
    closeButton->setName ("about_closeButton");
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    closeButton->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    closeButton->setButtonText ("x");
    // The button's own look and feel draws the "x" at 24 points, the title's size.
    closeButton->getButtonLookAndFeel().textFont = juce::Font (24.0f);
    closeButton->setClickingTogglesState (false);
    closeButton->hoverHelp.enabled = false;
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);
}

KP_AboutGUI::~KP_AboutGUI()
{
    closeButton->removeListener (this);
    closeButton = nullptr;
}

juce::String KP_AboutGUI::longVersionText()
{
    // Lines are split by CR LF; the framework version comes from the JUCE macros at compile time.
    return juce::String ("v") + HollowtideAudioProcessor::versionString + "\r\n"
         + "(" + HOLLOWTIDE_BUILD_ID + ")\r\n"
         + "Framework version: JUCE " + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION)
         + "." + juce::String (JUCE_BUILDNUMBER);
}

juce::String KP_AboutGUI::contentText()
{
    return juce::String (JucePlugin_Desc) + "\r\n\r\n"
         + "Designed and modelled by the Orvalis team, from the circuit of a classic analog delay pedal.\r\n\r\n"
         + "The end-user licence agreement and support are at https://orvalis.com.";
}

void KP_AboutGUI::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // Inset by half a pixel and one pixel less in width and height; jmax keeps each at zero or
    // more when the box has no size.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));

    g.setColour (panelColours::aboutGround);
    g.fillRoundedRectangle (r, 12.0f);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (r, 12.0f, 3.0f);

    const auto logo = panel::getPicture (panel::Picture::aboutLogo);
    if (logo.isValid())
        g.drawImageAt (logo, (int) ((float) juce::jmax (w - 1, 0) * 0.5f + 0.5f - (float) (logo.getWidth() / 2)), 20);
}

void KP_AboutGUI::resized()
{
    const auto w = getWidth();
    // Fixed offsets in the box's own pixels; only the width follows the component, so a box
    // shorter than 670 pixels cuts off the footer.
    title.setBounds (0, 100, w, 30);
    versionLabel.setBounds (0, title.getY() + 36, w, 80);
    // The description wraps inside the box with the same margin on both sides, clear of
    // the rounded outline.
    contentBox.setBounds (contentMargin, 200, w - 2 * contentMargin, 320);
    footer.setBounds (0, 640, w, 30);
    closeButton->setBounds (w - 50, 0, 48, 48);
}

void KP_AboutGUI::buttonClicked (juce::Button* button)
{
    // The box lives in an overlay; hiding that parent hides the dimming with it. With no parent
    // the click does nothing.
    if (button == closeButton.get())
        if (auto* overlay = getParentComponent())
            overlay->setVisible (false);
}

} // namespace orvalis
