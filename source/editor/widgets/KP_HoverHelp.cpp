/*
 * Times the hover bubble of an owner widget. mouseEntered arms a 500 ms timer whose callback
 * builds the bubble through KP_PopupBubble::show, and mouseExited and close destroy it. The
 * enabled flag gates everything except close.
 */
#include "editor/widgets/KP_HoverHelp.h"

namespace orvalis
{

KP_HoverHelp::KP_HoverHelp (juce::Component& ownerToUse, int placementToUse)
    : owner (ownerToUse), placement (placementToUse)
{
}

KP_HoverHelp::~KP_HoverHelp()
{
    close();
}

void KP_HoverHelp::close()
{
    stopTimer();
    bubble = nullptr;
}

void KP_HoverHelp::mouseEntered()
{
    if (enabled)
        startTimer (500);
}

void KP_HoverHelp::mouseExited()
{
    if (enabled)
    {
        bubble = nullptr;
        stopTimer();
    }
}

void KP_HoverHelp::hide()
{
    if (bubble != nullptr)
        bubble->setVisible (false);
}

void KP_HoverHelp::refreshSoon()
{
    if (bubble != nullptr)
        startTimer (100);
}

void KP_HoverHelp::show()
{
    bubble = KP_PopupBubble::show (owner, text, font, placement, parent);
}

void KP_HoverHelp::timerCallback()
{
    if (enabled)
        show();
    // The timer is one-shot, so a refreshSoon wait of 100 ms rebuilds the bubble just once.
    stopTimer();
}

} // namespace orvalis
