#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

/** The menu, bubble and text-field drawing every look and feel of the panel shares (the
    panel's own, the small knobs' and the preset-bar buttons'), with the panel's popup
    colours, so a menu or bubble looks the same whichever control opened it. */
class PanelPopupLookAndFeel : public juce::LookAndFeel_V3
{
public:
    PanelPopupLookAndFeel();

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    /** Marks the component menus of the panel open in (the panel itself), so a menu
        opened from a control inside one of the panel's parts still has the whole panel
        to open in. Without one, a menu opens in its control's parent. */
    struct MenuArea
    {
        virtual ~MenuArea() = default;
    };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelPopupLookAndFeel)
};

} // namespace orvalis
