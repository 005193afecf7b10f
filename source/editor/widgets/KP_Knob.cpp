/*
 * Binds a slider to one float parameter and takes over its dragging, wheel and text. mouseDown
 * opens the parameter's menu or starts a KnobDrag, mouseDrag sets the value from it, and mouseUp
 * ends it while the base class still handles the press and release. A Shift double click opens a
 * text field, and Return in that field goes through applyTypedValue.
 */
#include "editor/widgets/KP_Knob.h"

#include "shell/KP_NewFloatParameter.h"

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

KP_Knob::~KP_Knob()
{
    valueEditor = nullptr;
}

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

    // The drag's start point is recorded before the base class sees the press. mouseDrag then
    // moves the value itself and never calls the base class.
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
    // The base class scales and applies the wheel movement. With Shift or Ctrl held, each delta
    // arrives divided by 10.
    juce::Slider::mouseWheelMove (e, KnobDrag::wheelFor (e, wheel));
}

double KP_Knob::getValueFromText (const juce::String& text)
{
    return (double) parameter.getValueForText (text);
}

juce::String KP_Knob::getTextFromValue (double v)
{
    // With decimals on, the parameter writes its own text. With none, the value is rounded, so 2.6
    // shows as "3" followed by the suffix.
    if (getNumDecimalPlacesToDisplay() > 0)
        return parameter.getText ((float) v, 2);

    return juce::String (juce::roundToInt (v)) + getTextValueSuffix();
}

void KP_Knob::showValueEditor()
{
    if (valueEditor == nullptr)
    {
        valueEditor = std::make_unique<juce::TextEditor> ("valueEditor");
        valueEditor->setJustification (juce::Justification::centred);
        valueEditor->setSelectAllWhenFocused (true);
        valueEditor->setFont (getLookAndFeel().getSliderPopupFont (*this));

        // Over the knob, in its parent: a small knob is narrower than the field.
        if (auto* parent = getParentComponent())
            parent->addChildComponent (*valueEditor);
        else
            addChildComponent (*valueEditor);

        // Typing a value takes the keyboard only while the field is open: Return or
        // leaving the field gives it back to the host.
        valueEditor->onReturnKey = [this] { applyTypedValue(); };
        valueEditor->onEscapeKey = [this] { valueEditor->setVisible (false); giveAwayKeyboardFocus(); };
        valueEditor->onFocusLost = [this] { valueEditor->setVisible (false); };
    }

    const juce::Rectangle<int> size (150, 44);
    // The centre is taken in the coordinates of the field's parent: the knob's local centre if the
    // field lives in the knob, otherwise the centre of its bounds in the parent. The 150 by 44
    // field is centred on that point.
    valueEditor->setBounds (size.withCentre (valueEditor->getParentComponent() == this ? getLocalBounds().getCentre()
                                                                                          : getBounds().getCentre()));
    shownText = getTextFromValue (getValue());
    valueEditor->setText (shownText, false);
    valueEditor->setVisible (true);
    valueEditor->toFront (false);
    valueEditor->grabKeyboardFocus();
}

void KP_Knob::applyTypedValue()
{
    const auto text = valueEditor->getText();

    // The text as it was shown, untouched: the value stays exactly as it is.
    if (text != shownText)
    {
        const auto* typedParameter = dynamic_cast<const KP_NewFloatParameter*> (&parameter);
        // A KP_NewFloatParameter can report text that holds no value as an empty optional. Other
        // parameters always yield a number here, so for them the reset branch below never runs.
        const auto typed = typedParameter != nullptr ? typedParameter->readValue (text)
                                                     : std::optional<float> (parameter.getValueForText (text));

        // Text that holds no value: the field shows the current value again.
        if (! typed)
        {
            shownText = getTextFromValue (getValue());
            valueEditor->setText (shownText, false);
            valueEditor->selectAll();
            return;
        }

        parameter.beginChangeGesture();
        // The typed value is clamped to the knob's 0 to 1 range. Setting it between begin and end
        // reports it as one complete change.
        setValue (juce::jlimit (0.0, 1.0, (double) *typed), juce::sendNotificationSync);
        parameter.endChangeGesture();
    }

    valueEditor->setVisible (false);
    giveAwayKeyboardFocus();
}

} // namespace orvalis
