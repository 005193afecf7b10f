#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis::panelDrawing
{

/** The menu, bubble and text-editor rules shared by the panel's look and feel and the
    small knobs' own, so a menu opened from any control looks the same. Colours come
    from the look and feel passed in. */

void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&);
void drawBubble (juce::LookAndFeel&, juce::Graphics&, juce::BubbleComponent&, juce::Rectangle<float> body);
void drawPopupMenuBackground (juce::LookAndFeel&, juce::Graphics&, int width, int height);
void drawPopupMenuItem (juce::LookAndFeel&, juce::Graphics&, const juce::Rectangle<int>& area,
                        bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                        bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                        const juce::Drawable* icon, const juce::Colour* textColour);
juce::Font getPopupMenuFont();
juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&);

} // namespace orvalis::panelDrawing
