#include "editor/widgets/KP_ComboBox.h"

namespace orvalis
{

KP_ComboBox::KP_ComboBox (const juce::String& nameOfComponent)
    : juce::ComboBox (nameOfComponent)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

KP_ComboBox::~KP_ComboBox()
{
    stopTimer();
    helpPopup = nullptr;
}

void KP_ComboBox::mouseEnter (const juce::MouseEvent& e)
{
    if (popupEnabled)
        startTimer (500);
    juce::ComboBox::mouseEnter (e);
}

void KP_ComboBox::mouseExit (const juce::MouseEvent& e)
{
    if (popupEnabled)
    {
        helpPopup = nullptr;
        stopTimer();
    }
    juce::ComboBox::mouseExit (e);
}

void KP_ComboBox::mouseDown (const juce::MouseEvent& e)
{
    if (popupEnabled)
    {
        helpPopup = nullptr;
        stopTimer();
    }
    juce::ComboBox::mouseDown (e);
}

void KP_ComboBox::timerCallback()
{
    if (popupEnabled)
    {
        helpPopup = KP_PopupBubble::showHelpBelow (*this, helpText, smallHelpFont, popupParent);
    }
    stopTimer();
}

} // namespace orvalis
