/*
 * Builds one-line bubbles that point at an owner component. show creates a bubble, attaches it to
 * a parent or the desktop, sets its text and aims it; the bubble then measures and paints itself
 * from its font and text. The owner lends its look and feel and its tooltip text colour.
 */
#include "editor/widgets/KP_PopupBubble.h"

namespace orvalis
{

KP_PopupBubble::KP_PopupBubble (juce::Component& ownerToUse, const juce::Font& fontToUse, int placement)
    : owner (ownerToUse), font (fontToUse)
{
    setAllowedPlacement (placement);
    setAlwaysOnTop (true);
    // Clicks pass through and focus is refused, so the bubble takes neither the mouse nor the
    // keyboard away from the panel.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setLookAndFeel (&owner.getLookAndFeel());
}

void KP_PopupBubble::setText (const juce::String& newText)
{
    if (text != newText)
    {
        text = newText;
        repaint();
    }
}

void KP_PopupBubble::pointAtOwner()
{
    setPosition (&owner, 15, 10);
}

std::unique_ptr<KP_PopupBubble> KP_PopupBubble::showHelpBelow (juce::Component& owner, const juce::String& text,
                                                               bool smallFont, juce::Component* parent)
{
    return show (owner, text, juce::Font (smallFont ? 12.0f : 24.0f), juce::BubbleComponent::below, parent);
}

std::unique_ptr<KP_PopupBubble> KP_PopupBubble::show (juce::Component& owner, const juce::String& text,
                                                      const juce::Font& font, int placement, juce::Component* parent)
{
    auto bubble = std::make_unique<KP_PopupBubble> (owner, font, placement);
    if (parent != nullptr)
        parent->addChildComponent (*bubble);
    else
        bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

    bubble->setVisible (true);
    bubble->setText (text);
    // Aiming comes after the text is set, because BubbleComponent::setPosition sizes the bubble
    // from getContentSize.
    bubble->pointAtOwner();
    bubble->repaint();
    return bubble;
}

void KP_PopupBubble::getContentSize (int& width, int& height)
{
    // Width is the text's width rounded up plus 18 pixels. For a 24-pixel font the height is 38
    // (24 × 1.6 = 38.4, truncated).
    width = juce::roundToInt (std::ceil (font.getStringWidthFloat (text))) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void KP_PopupBubble::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

} // namespace orvalis
