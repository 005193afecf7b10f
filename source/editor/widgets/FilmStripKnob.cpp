#include "editor/widgets/FilmStripKnob.h"

namespace orvalis
{

FilmStripKnob::FilmStripKnob (const juce::Image& strip, juce::AudioProcessorParameter& p)
    : parameter (dynamic_cast<KP_FloatParameterBase&> (p)),
      filmStrip (strip)
{
    if (filmStrip.isValid())
    {
        frameWidth = filmStrip.getWidth();
        frameHeight = filmStrip.getHeight() / numFrames;
    }

    contextMenu = std::make_unique<KP_ControlContextualMenu> (parameter);
    addAndMakeVisible (*contextMenu);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

FilmStripKnob::~FilmStripKnob()
{
    stopTimer();
    popup = nullptr;
    valueEditor = nullptr;
}

void FilmStripKnob::enablePopup (juce::Component& popupParent)
{
    popup = std::make_unique<KP_PopupBubble> (*this, getLookAndFeel().getSliderPopupFont (*this),
                                              getLookAndFeel().getSliderPopupPlacement (*this));
    popupParent.addChildComponent (*popup);
}

int FilmStripKnob::getFrameIndex()
{
    const auto proportion = (float) valueToProportionOfLength (getValue());
    return juce::jlimit (0, numFrames - 1, (int) ((float) (numFrames - 1) * proportion));
}

void FilmStripKnob::paint (juce::Graphics& g)
{
    if (! filmStrip.isValid() || frameHeight <= 0)
        return;

    const int frame = getFrameIndex();
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(),
                 0, frame * frameHeight, frameWidth, frameHeight, false);
}

void FilmStripKnob::refreshPopup()
{
    if (popup == nullptr)
        return;

    popup->setText (getTextFromValue (getValue()));
    popup->pointAtOwner();
    popup->repaint();
}

void FilmStripKnob::showPopup()
{
    const bool editing = valueEditor != nullptr && valueEditor->isVisible();
    if (popup == nullptr || isTimerRunning() || editing)
        return;

    refreshPopup();
    popup->setVisible (true);
    popup->toFront (false);
    startTimer (100);
}

void FilmStripKnob::timerCallback()
{
    refreshPopup();
    if (valueEditor != nullptr && valueEditor->isVisible())
        valueEditor->setVisible (false);
}

void FilmStripKnob::mouseEnter (const juce::MouseEvent& e)
{
    mouseOver = true;
    showPopup();
    juce::Slider::mouseEnter (e);
}

void FilmStripKnob::mouseExit (const juce::MouseEvent& e)
{
    mouseOver = false;
    if (popup != nullptr)
        popup->setVisible (false);
    stopTimer();
    juce::Slider::mouseExit (e);
}

void FilmStripKnob::mouseDown (const juce::MouseEvent& e)
{
    if (isMenuClick (e.mods) && contextMenuEnabled)
    {
        if (popup != nullptr)
            popup->setVisible (false);
        contextMenu->showContextMenu();
        return;
    }

    if (e.mods.isLeftButtonDown())
        showPopup();

    drag.begin (e);
    juce::Slider::mouseDown (e);
}

void FilmStripKnob::mouseDrag (const juce::MouseEvent& e)
{
    showPopup();
    // The framework's gesture runs from mouseDown to mouseUp; the turning is ours.
    if (isEnabled() && drag.isActive())
        setValue (drag.valueAfter (*this, e), juce::sendNotificationSync);
}

void FilmStripKnob::mouseUp (const juce::MouseEvent& e)
{
    drag.end();
    const bool editing = valueEditor != nullptr && valueEditor->isVisible();
    if (! isTimerRunning() && ! editing)
        startTimer (300);

    juce::Slider::mouseUp (e);
}

void FilmStripKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (! e.mods.isShiftDown())
    {
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    if (popup != nullptr)
        popup->setVisible (false);
    stopTimer();
    showValueEditor();
}

void FilmStripKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    showPopup();
    juce::Slider::mouseWheelMove (e, KnobDrag::wheelFor (e, wheel));
}

double FilmStripKnob::getValueFromText (const juce::String& text)
{
    return (double) parameter.getValueForText (text);
}

juce::String FilmStripKnob::getTextFromValue (double v)
{
    if (getNumDecimalPlacesToDisplay() > 0)
        return parameter.getText ((float) v, 2);

    return juce::String (juce::roundToInt (v)) + getTextValueSuffix();
}

void FilmStripKnob::showValueEditor()
{
    if (valueEditor == nullptr)
    {
        valueEditor = std::make_unique<juce::TextEditor> ("valueEditor");
        valueEditor->setJustification (juce::Justification::centred);
        valueEditor->setSelectAllWhenFocused (true);
        valueEditor->setFont (getLookAndFeel().getSliderPopupFont (*this));
        addChildComponent (*valueEditor);

        // Typing a value takes the keyboard only while the field is open: Return or
        // leaving the field gives it back to the host.
        valueEditor->onReturnKey = [this]
        {
            const auto typed = (double) parameter.getValueForText (valueEditor->getText());
            parameter.beginChangeGesture();
            setValue (juce::jlimit (0.0, 1.0, typed), juce::sendNotificationSync);
            parameter.endChangeGesture();
            valueEditor->setVisible (false);
            giveAwayKeyboardFocus();
        };
        valueEditor->onEscapeKey = [this] { valueEditor->setVisible (false); giveAwayKeyboardFocus(); };
        valueEditor->onFocusLost = [this] { valueEditor->setVisible (false); };
    }

    valueEditor->setBounds (getLocalBounds().withSizeKeepingCentre (juce::jmin (getWidth(), 150), 44));
    valueEditor->setText (getTextFromValue (getValue()), false);
    valueEditor->setVisible (true);
    valueEditor->grabKeyboardFocus();
}

} // namespace orvalis
