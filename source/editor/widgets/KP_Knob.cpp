#include "editor/widgets/KP_Knob.h"

namespace orvalis
{

KP_Knob::KP_Knob (juce::AudioProcessorParameter& p)
    : parameter (dynamic_cast<KP_FloatParameterBase&> (p))
{
    contextMenu = std::make_unique<KP_ControlContextualMenu> (parameter);
    addAndMakeVisible (*contextMenu);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

KP_Knob::~KP_Knob() = default;

bool KP_Knob::opensContextMenu (const juce::ModifierKeys& mods) const
{
    return contextMenuEnabled && isContextMenuClick (mods);
}

void KP_Knob::mouseDown (const juce::MouseEvent& e)
{
    if (opensContextMenu (e.mods))
    {
        contextMenuOpening();
        contextMenu->showContextMenu();
        return;
    }

    drag.begin (e);
    juce::Slider::mouseDown (e);
}

void KP_Knob::mouseDrag (const juce::MouseEvent& e)
{
    // The framework's gesture runs from mouseDown to mouseUp; the turning is ours.
    if (isEnabled() && drag.isActive())
        setValue (drag.valueAfter (*this, e), juce::sendNotificationSync);
}

void KP_Knob::mouseUp (const juce::MouseEvent& e)
{
    drag.end();
    juce::Slider::mouseUp (e);
}

void KP_Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (e.mods.isShiftDown())
        shiftDoubleClicked();
    else
        juce::Slider::mouseDoubleClick (e);
}

void KP_Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove (e, KnobDrag::wheelFor (e, wheel));
}

double KP_Knob::getValueFromText (const juce::String& text)
{
    return (double) parameter.getValueForText (text);
}

juce::String KP_Knob::getTextFromValue (double v)
{
    if (getNumDecimalPlacesToDisplay() > 0)
        return parameter.getText ((float) v, 2);

    return juce::String (juce::roundToInt (v)) + getTextValueSuffix();
}

} // namespace orvalis
