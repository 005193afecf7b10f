/*
 * A toggleable button with no text, drawn by its own look and feel as a filled rounded rectangle
 * with a 2-pixel outline. Clicking does not flip the state, so the owner sets it. JUCE passes the
 * button colour or the button-on colour to match the state, and that becomes the fill.
 */
#include "editor/widgets/KP_ColorButton.h"

namespace orvalis
{

void KP_ColorButton::KP_ColorButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                               const juce::Colour& backgroundColour,
                                                               bool isMouseOverButton, bool isButtonDown)
{
    const auto cornerSize = smallCorners ? 6.0f : 12.0f;
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    // Focus raises saturation by 30%, while an unfocused button loses 10%; a disabled button draws
    // at half alpha. Hovering moves the colour 5% toward its contrast, and pressing moves it 20%.
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    if (isButtonDown || isMouseOverButton)
        base = base.contrasting (isButtonDown ? 0.2f : 0.05f);

    g.setColour (base);

    const auto flatOnLeft   = button.isConnectedOnLeft();
    const auto flatOnRight  = button.isConnectedOnRight();
    const auto flatOnTop    = button.isConnectedOnTop();
    const auto flatOnBottom = button.isConnectedOnBottom();
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);

    // A connected side is drawn flat: a corner stays round only if neither of its two sides is
    // connected. A button joined on the left gets square top-left and bottom-left corners.
    if (flatOnLeft || flatOnRight || flatOnTop || flatOnBottom)
    {
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize,
                                  ! (flatOnLeft || flatOnTop), ! (flatOnRight || flatOnTop),
                                  ! (flatOnLeft || flatOnBottom), ! (flatOnRight || flatOnBottom));
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);
        g.setColour (outline);
        g.drawRoundedRectangle (bounds, cornerSize, 2.0f);
    }
}

KP_ColorButton::KP_ColorButton (juce::Colour buttonColour, juce::Colour buttonOnColour)
{
    setLookAndFeel (&lookAndFeel);
    setColour (juce::TextButton::buttonColourId, buttonColour);
    setColour (juce::TextButton::buttonOnColourId, buttonOnColour);
    setButtonText ({});
    setClickingTogglesState (false);
    setToggleable (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

KP_ColorButton::~KP_ColorButton()
{
    // Detached here because members are destroyed only after the destructor body runs.
    setLookAndFeel (nullptr);
}

} // namespace orvalis
