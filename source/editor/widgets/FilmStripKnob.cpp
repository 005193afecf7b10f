/*
 * Draws a knob as one frame of a vertical strip of 128 equal frames and drives a value bubble from
 * mouse gestures. enablePopup creates the bubble hidden. showPopup reveals it and starts a 100 ms
 * timer whose callback refreshes the bubble's text, and a running timer also marks the bubble as
 * already shown. Leaving the knob, opening its context menu or a Shift double click hides the
 * bubble, and releasing the mouse starts a 300 ms timer if none is running.
 */
#include "editor/widgets/FilmStripKnob.h"

namespace orvalis
{

FilmStripKnob::FilmStripKnob (const juce::Image& strip, juce::AudioProcessorParameter& p)
    : KP_Knob (p), filmStrip (strip)
{
    if (filmStrip.isValid())
    {
        frameWidth = filmStrip.getWidth();
        // Each frame is the full width and 1/128 of the height: a 64x8192 strip gives 64x64
        // frames.
        frameHeight = filmStrip.getHeight() / numFrames;
    }
}

FilmStripKnob::~FilmStripKnob()
{
    stopTimer();
    popup = nullptr;
}

void FilmStripKnob::enablePopup (juce::Component& popupParent)
{
    // Font and placement come from the current look and feel, so call this after the look and feel
    // is set. Calling it again replaces the bubble.
    popup = std::make_unique<KP_PopupBubble> (*this, getLookAndFeel().getSliderPopupFont (*this),
                                              getLookAndFeel().getSliderPopupPlacement (*this));
    popupParent.addChildComponent (*popup);
}

int FilmStripKnob::getFrameIndex()
{
    const auto proportion = (float) valueToProportionOfLength (getValue());
    // Maps the value to frames 0..127 by truncation: a proportion of 0.5 gives 63.5, so frame 63.
    return juce::jlimit (0, numFrames - 1, (int) ((float) (numFrames - 1) * proportion));
}

void FilmStripKnob::paint (juce::Graphics& g)
{
    // A strip shorter than 128 pixels leaves frameHeight at 0, so nothing is drawn.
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
    // Does nothing without a bubble, when it is already up (the timer is running), or while the
    // value editor is open.
    if (popup == nullptr || isTimerRunning() || isEditingValue())
        return;

    refreshPopup();
    popup->setVisible (true);
    // Raises the bubble without taking keyboard focus.
    popup->toFront (false);
    startTimer (100);
}

void FilmStripKnob::timerCallback()
{
    refreshPopup();
    if (isEditingValue())
        getValueEditor()->setVisible (false);
}

void FilmStripKnob::mouseEnter (const juce::MouseEvent& e)
{
    showPopup();
    KP_Knob::mouseEnter (e);
}

void FilmStripKnob::mouseExit (const juce::MouseEvent& e)
{
    if (popup != nullptr)
        popup->setVisible (false);
    stopTimer();
    KP_Knob::mouseExit (e);
}

void FilmStripKnob::contextMenuOpening()
{
    if (popup != nullptr)
        popup->setVisible (false);
}

void FilmStripKnob::mouseDown (const juce::MouseEvent& e)
{
    // Only a left click that does not open the context menu shows the bubble.
    if (e.mods.isLeftButtonDown() && ! opensContextMenu (e.mods))
        showPopup();

    KP_Knob::mouseDown (e);
}

void FilmStripKnob::mouseDrag (const juce::MouseEvent& e)
{
    showPopup();
    KP_Knob::mouseDrag (e);
}

void FilmStripKnob::mouseUp (const juce::MouseEvent& e)
{
    if (! isTimerRunning() && ! isEditingValue())
        startTimer (300);

    KP_Knob::mouseUp (e);
}

void FilmStripKnob::shiftDoubleClicked()
{
    if (popup != nullptr)
        popup->setVisible (false);
    stopTimer();
    KP_Knob::shiftDoubleClicked();
}

void FilmStripKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    showPopup();
    KP_Knob::mouseWheelMove (e, wheel);
}

} // namespace orvalis
