/*
 * A combo box that never takes keyboard focus and passes mouse enter and exit on to hoverHelp. A
 * press is reported to hoverHelp as an exit before the box handles it.
 */
#include "editor/widgets/KP_ComboBox.h"

namespace orvalis
{

KP_ComboBox::KP_ComboBox (const juce::String& nameOfComponent)
    : juce::ComboBox (nameOfComponent)
{
    hoverHelp.enabled = true;
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

KP_ComboBox::~KP_ComboBox() = default;

void KP_ComboBox::mouseEnter (const juce::MouseEvent& e)
{
    hoverHelp.mouseEntered();
    juce::ComboBox::mouseEnter (e);
}

void KP_ComboBox::mouseExit (const juce::MouseEvent& e)
{
    hoverHelp.mouseExited();
    juce::ComboBox::mouseExit (e);
}

void KP_ComboBox::mouseDown (const juce::MouseEvent& e)
{
    hoverHelp.mouseExited();
    juce::ComboBox::mouseDown (e);
}

} // namespace orvalis
