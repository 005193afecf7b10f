/*
 * Draws the popups shared by the panel's look and feels: rounded text fields, arrowless value
 * bubbles and rounded popup menus, all in the colours applyPopupColours sets in the constructor. A
 * menu item is laid out as an icon or tick column, then the text, then an optional submenu arrow
 * on the right, with any shortcut drawn right-aligned over the text area. Menus are parented
 * inside the panel, preferring the nearest MenuArea above the menu's target. Slider bubbles use a
 * bold 24-point font and sit above their slider.
 */
#include "editor/lookandfeel/PanelDrawing.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "editor/lookandfeel/PanelColours.h"

namespace orvalis
{

PanelPopupLookAndFeel::PanelPopupLookAndFeel()
{
    panelColours::applyPopupColours (*this);
}

void PanelPopupLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    juce::Path box;
    // Inset 1 pixel so the 2-pixel stroke, centred on the path, stays inside the editor: a 100x30
    // editor gets a 98x28 box with corner radius 6.
    box.addRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 6.0f);
    g.setColour (editor.findColour (juce::Slider::textBoxBackgroundColourId));
    g.fillPath (box);
    g.setColour (editor.findColour (juce::Slider::textBoxOutlineColourId));
    g.strokePath (box, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Empty because fillTextEditorBackground already strokes the outline.
void PanelPopupLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void PanelPopupLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                        const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    juce::Path box;
    box.addRoundedRectangle (body, 6.0f);
    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (box);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (box, juce::PathStrokeType (2.0f));
}

void PanelPopupLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 8.0f);
}

void PanelPopupLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                               bool hasSubMenu, const juce::String& text,
                                               const juce::String& shortcutKeyText,
                                               const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.withTrimmedLeft (5).withTrimmedRight (5);
        r.setWidth (juce::jmax (0, r.getWidth()));
        // Places the lines one pixel above the middle. For an area 10 high, jmin(10, 4) puts the
        // shade at row 4 and the light line at row 5, which gives an engraved look.
        const int y = r.getY() + juce::jmin (r.getHeight(), r.getHeight() / 2 - 1);
        g.setColour (panelColours::menuSeparatorShade);
        g.fillRect (r.getX(), y, r.getWidth(), 1);
        g.setColour (panelColours::menuSeparatorLight);
        g.fillRect (r.getX(), y + 1, r.getWidth(), 1);
        return;
    }

    // A caller-supplied colour takes priority over the menu's text colour, but a highlight
    // replaces either one.
    auto textColour = textColourToUse != nullptr ? *textColourToUse
                                                 : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (2);
    r.setSize (juce::jmax (0, r.getWidth()), juce::jmax (0, r.getHeight()));

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        // The highlight sits 4 pixels further in horizontally and 2 vertically, with each size
        // clamped at zero for tiny items.
        g.fillRoundedRectangle ((float) r.getX() + 4.0f, (float) r.getY() + 2.0f,
                                (float) juce::jmax (0, r.getWidth() - 8),
                                (float) juce::jmax (0, r.getHeight() - 4), 8.0f);
        textColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    // Disabled items draw at 30% alpha. This colour also fills the tick dot and the submenu arrow.
    g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.3f));

    auto font = getPopupMenuFont();
    // Caps the font so it fits the item: an item 26 high limits the 34-point menu font to 20.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The icon column is 5/4 of the reduced height and never wider than the item. With r at 200x20
    // the column is 25, and the icon area, measured from the unreduced area, is 19 by 10.
    const int iconColumn = juce::jmin (r.getWidth(), r.getHeight() * 5 / 4);
    const auto iconArea = juce::Rectangle<float> ((float) area.getX() + 5.0f, (float) area.getY() + 5.0f,
                                                  (float) (iconColumn - 6), (float) (r.getHeight() - 10));
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto centre = iconArea.getCentre();
        g.fillEllipse (centre.x - 4.0f, centre.y - 4.0f, 10.0f, 10.0f);
    }

    auto textArea = r.withTrimmedLeft (iconColumn);

    if (hasSubMenu)
    {
        // The arrow height follows the font ascent. Its column, 1.5 times that height and capped
        // at the text width, is removed from the text area so the label stops before the arrow.
        const auto arrowH = 0.6f * font.getAscent();
        const int column = juce::jmin (textArea.getWidth(), (int) (1.5f * arrowH));
        const auto x = (float) (textArea.getRight() - column);
        const auto cy = (float) r.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x, cy - arrowH * 0.5f, x + 0.6f * arrowH, cy, x, cy + arrowH * 0.5f);
        g.fillPath (arrow);
        textArea.removeFromRight (column);
    }

    // Leaves a right margin of up to 3 pixels, then fits the label on one line.
    textArea.removeFromRight (juce::jmin (3, textArea.getWidth()));
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font PanelPopupLookAndFeel::getPopupMenuFont()
{
    return juce::Font (34.0f, juce::Font::plain);
}

juce::Component* PanelPopupLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Menus open inside the panel rather than as windows of their own, so they scale
    // with it and stay inside the host's window.
    if (auto* target = options.getTargetComponent())
    {
        // The nearest enclosing MenuArea wins. The cross-cast yields null if that MenuArea is not
        // also a Component.
        if (auto* area = target->findParentComponentOfClass<MenuArea>())
            return dynamic_cast<juce::Component*> (area);
        if (auto* parent = target->getParentComponent())
            return parent;
    }

    // Without a target, the parent named in the options is used, and that may be null.
    return options.getParentComponent();
}

juce::Font PanelPopupLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return panel::boldFont (24.0f);
}

int PanelPopupLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

} // namespace orvalis
