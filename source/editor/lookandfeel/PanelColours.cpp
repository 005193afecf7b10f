/*
 * Sets the colour IDs that JUCE's popup menus, bubbles, tooltips, slider text boxes and text
 * editors read, so that each look and feel it is applied to draws them in the panel's colours.
 */
#include "editor/lookandfeel/PanelColours.h"

namespace orvalis::panelColours
{

void applyPopupColours (juce::LookAndFeel& lf)
{
    lf.setColour (juce::PopupMenu::backgroundColourId, popupGround);
    lf.setColour (juce::PopupMenu::textColourId, accent);
    lf.setColour (juce::PopupMenu::headerTextColourId, accent);
    lf.setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    // A highlighted menu item swaps ground and text: the cream accent behind grey text.
    lf.setColour (juce::PopupMenu::highlightedTextColourId, popupGround);

    lf.setColour (juce::BubbleComponent::backgroundColourId, popupGround);
    lf.setColour (juce::BubbleComponent::outlineColourId, popupAccent);
    lf.setColour (juce::TooltipWindow::textColourId, popupAccent);

    lf.setColour (juce::Slider::textBoxBackgroundColourId, popupGround);
    lf.setColour (juce::Slider::textBoxOutlineColourId, popupAccent);
    lf.setColour (juce::Slider::textBoxHighlightColourId, popupAccent);
    lf.setColour (juce::Slider::textBoxTextColourId, popupAccent);
    lf.setColour (juce::TextEditor::textColourId, popupAccent);
    // The selection highlight and the text caret share one colour.
    lf.setColour (juce::TextEditor::highlightColourId, textFieldHighlight);
    lf.setColour (juce::TextEditor::outlineColourId, textFieldOutline);
    lf.setColour (juce::CaretComponent::caretColourId, textFieldHighlight);
}

} // namespace orvalis::panelColours
