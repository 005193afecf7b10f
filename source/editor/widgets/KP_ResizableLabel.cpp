/*
 * Draws a label that ignores the mouse and keyboard. Its own look and feel paints the text on one
 * line with a font shrunk by fontForOneLine, or otherwise fitted into two lines. The editor it
 * creates can be limited in length and characters.
 */
#include "editor/widgets/KP_ResizableLabel.h"

namespace orvalis
{

void KP_ResizableLabel::KP_ResizableLabelLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    juce::Colour outline;

    // While the label is being edited, its text is not drawn and the outline keeps full alpha even
    // when the label is disabled.
    if (! label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (label.getFont());
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // The cast lets this look and feel read maximumLines; a plain juce::Label falls back to
        // fitted text.
        const auto* resizable = dynamic_cast<KP_ResizableLabel*> (&label);
        if (resizable != nullptr && resizable->maximumLines == 1)
        {
            g.setFont (fontForOneLine (label.getFont(), label.getText(), (float) area.getWidth()));
            g.drawText (label.getText(), area, label.getJustificationType(), false);
        }
        else
        {
            g.drawFittedText (label.getText(), area, label.getJustificationType(), 2,
                              label.getMinimumHorizontalScale());
        }
        outline = label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha);
    }
    else
    {
        outline = label.findColour (juce::Label::outlineColourId);
    }

    g.setColour (outline);
    g.drawRect (label.getLocalBounds());
}

juce::Font KP_ResizableLabel::fontForOneLine (juce::Font font, const juce::String& text, float width)
{
    if (width <= 0.0f || font.getStringWidthFloat (text) <= width)
        return font;

    font.setExtraKerningFactor (0.0f);
    const auto natural = font.getStringWidthFloat (text);
    if (natural <= width)
        return font;

    const auto squeeze = width / natural;
    font.setHorizontalScale (juce::jmax (minimumSqueeze, squeeze));
    // Below the squeeze floor, the rest of the shrinking comes from the height. With width 70 and
    // a natural width of 140, squeeze is 0.5: the horizontal scale becomes 0.7 and the height is
    // multiplied by 0.5 / 0.7 ≈ 0.71, together giving half the width.
    if (squeeze < minimumSqueeze)
        font.setHeight (font.getHeight() * squeeze / minimumSqueeze);
    return font;
}

KP_ResizableLabel::KP_ResizableLabel (const juce::String& nameOfComponent, const juce::String& text)
    : juce::Label (nameOfComponent, text)
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (false, false);
}

void KP_ResizableLabel::paint (juce::Graphics& g)
{
    lookAndFeel.drawLabel (g, *this);
}

juce::TextEditor* KP_ResizableLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    if (restrictInput)
        textEditor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maximumInputLength, allowedCharacters), true);
    return textEditor;
}

} // namespace orvalis
