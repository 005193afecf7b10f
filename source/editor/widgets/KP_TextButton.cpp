/*
 * Paints a preset-bar button through its own look and feel. The fill is rounded, with corners
 * squared off where the button connects to a neighbour, and the text uses the on or off colour.
 * The constructor makes both fill colours transparent and sets the button so that clicks don't
 * toggle it and it never takes the keyboard. The hover helper receives the button's enter and exit
 * events.
 */
#include "editor/widgets/KP_TextButton.h"

namespace orvalis
{

void KP_TextButton::KP_TextButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                             const juce::Colour& backgroundColour,
                                                             bool isMouseOverButton, bool isButtonDown)
{
    // Keyboard focus multiplies the saturation by 1.3 instead of 0.9, and a disabled button's fill
    // drops to half alpha.
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    if ((isButtonDown || isMouseOverButton) && ! noHoverTint)
        base = base.contrasting (isButtonDown ? 0.2f : 0.1f);

    // w and h are one less than the button's size, so a button 1 pixel or less in width or height
    // draws no fill.
    const auto w = (float) button.getWidth() - 1.0f, h = (float) button.getHeight() - 1.0f;
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The corner radius is 45% of the shorter side, capped at 15. A 40 by 20 button gives min(15,
    // 19 × 0.45) = 8.55, and the inset line is a tenth of that.
    const auto corner = juce::jmin (15.0f, juce::jmin (w, h) * 0.45f);
    const auto line = corner * 0.1f;
    juce::Path outline;
    // A corner stays round only if neither of its two sides is connected; for example, the
    // top-left corner squares off when the button is connected on the left or the top.
    outline.addRoundedRectangle (0.5f + line * 0.5f, 0.5f + line * 0.5f, w - line, h - line, corner, corner,
                                 ! (button.isConnectedOnLeft() || button.isConnectedOnTop()),
                                 ! (button.isConnectedOnRight() || button.isConnectedOnTop()),
                                 ! (button.isConnectedOnLeft() || button.isConnectedOnBottom()),
                                 ! (button.isConnectedOnRight() || button.isConnectedOnBottom()));
    g.setColour (base);
    g.fillPath (outline);
}

juce::Font KP_TextButton::KP_TextButtonLAF::getTextButtonFont (juce::TextButton&, int)
{
    return textFont;
}

void KP_TextButton::KP_TextButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (button.getButtonText(), 0, 0, (int) ((float) button.getWidth() * 0.98f),
                      (int) ((float) button.getHeight() * 0.98f), justification, 1);
}

//==============================================================================
KP_TextButton::KP_TextButton (juce::Colour textColourOff, juce::Colour textColourOn)
{
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setColour (juce::TextButton::textColourOffId, textColourOff);
    lookAndFeel.setColour (juce::TextButton::textColourOnId, textColourOn);
    lookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    setClickingTogglesState (false);
    setToggleable (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

KP_TextButton::~KP_TextButton()
{
    hoverHelp.close(); // the bubble draws with this button's look and feel
    setLookAndFeel (nullptr);
}

// Unlike mouseExit, this does not call the base class's enter handling.
void KP_TextButton::mouseEnter (const juce::MouseEvent&)
{
    hoverHelp.mouseEntered();
}

void KP_TextButton::mouseExit (const juce::MouseEvent& e)
{
    hoverHelp.mouseExited();
    juce::TextButton::mouseExit (e);
}

} // namespace orvalis
