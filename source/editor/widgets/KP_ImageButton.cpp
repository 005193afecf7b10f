#include "editor/widgets/KP_ImageButton.h"

namespace orvalis
{

KP_ImageButton::KP_ImageButton (juce::AudioProcessorParameter* p)
{
    setClickingTogglesState (false);
    setToggleable (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    if (p != nullptr)
    {
        parameter = &dynamic_cast<KP_FloatParameterBase&> (*p);
        parameterIndex = p->getParameterIndex();
        contextMenu = std::make_unique<KP_ControlContextualMenu> (*parameter);
        addAndMakeVisible (*contextMenu);
    }
}

KP_ImageButton::~KP_ImageButton()
{
    stopTimer();
    popup = nullptr;
}

void KP_ImageButton::mouseEnter (const juce::MouseEvent& e)
{
    if (popupEnabled)
        startTimer (500);
    else
        juce::ImageButton::mouseEnter (e);
}

void KP_ImageButton::mouseExit (const juce::MouseEvent& e)
{
    if (popupEnabled)
    {
        popup = nullptr;
        stopTimer();
    }
    juce::ImageButton::mouseExit (e);
}

void KP_ImageButton::mouseDown (const juce::MouseEvent& e)
{
    if (isMenuClick (e.mods) && contextMenuEnabled && contextMenu != nullptr)
    {
        if (popup != nullptr)
            popup->setVisible (false);
        contextMenu->showContextMenu();
        return;
    }
    juce::ImageButton::mouseDown (e);
}

void KP_ImageButton::mouseUp (const juce::MouseEvent& e)
{
    if (isMenuClick (e.mods) && contextMenuEnabled && contextMenu != nullptr)
    {
        if (popup != nullptr)
            popup->setVisible (false);
        return;
    }

    if (popup != nullptr)
        startTimer (100);

    juce::ImageButton::mouseUp (e);
}

void KP_ImageButton::timerCallback()
{
    if (popupEnabled)
    {
        popup = std::make_unique<KP_PopupBubble> (*this, popupFont, juce::BubbleComponent::above);
        if (popupParent != nullptr)
            popupParent->addChildComponent (*popup);
        else
            popup->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        popup->setVisible (true);
    }

    if (popup != nullptr)
    {
        popup->setText (popupText);
        popup->pointAtOwner();
        popup->repaint();
    }

    stopTimer();
}

} // namespace orvalis
