/*
 * Panel-wide drawing for combo boxes, labels and the corner resizer, built on the shared popup
 * drawing it inherits. Fonts are chosen by exact component name. Because createComboBoxTextBox
 * gives each box's label the box's name, getLabelFont can apply the same name rules to that label.
 * Combo boxes draw no arrow or button, only a filled background and an outline.
 */
#include "editor/lookandfeel/pluginLookAndFeel.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "editor/lookandfeel/PanelColours.h"

namespace orvalis
{

void pluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    const auto bounds = juce::Rectangle<int> (0, 0, width, height);
    // An enabled, focused box gets a 2-pixel outline in the button colour; otherwise the outline
    // is 1 pixel in the outline colour.
    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.drawRect (bounds, 2);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (bounds, 1);
    }

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (bounds, 1);
}

juce::Font pluginLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    const auto name = box.getName();
    // These two boxes get the regular panel face at 24; every other box gets a plain 28-point
    // default font.
    if (name == "presetMenu" || name == "logoMenu")
        return panel::regularFont (24.0f);

    return juce::Font (28.0f);
}

juce::Label* pluginLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // The label takes the box's name so that getLabelFont can pick its font by the same rules.
    return new juce::Label (box.getName(), juce::String());
}

void pluginLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    // The placeholder takes the box's own text colour, a little dimmed, so it reads on
    // the dark slot like a preset name does.
    g.setColour (box.findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.7f));
    // Uses the same font as the selected text, so the placeholder and a chosen item line up.
    const auto font = getComboBoxFont (box);
    g.setFont (font);
    g.drawFittedText (box.getTextWhenNothingSelected(), label.getBounds(), label.getJustificationType(), 1,
                      label.getMinimumHorizontalScale());
}

void pluginLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (box.getName() == "logoMenu")
        label.setBounds (1, 1, box.getWidth() - box.getHeight() + 15, box.getHeight() - 2);
    else
        label.setBounds (1, 0, box.getWidth() - 1, box.getHeight() - 1);

    label.setFont (getComboBoxFont (box));
}

juce::Font pluginLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto name = label.getName();

    // Matches are exact and case-sensitive; any unlisted label is bold at 20.
    if (name == "presetMenu")          return panel::regularFont (28.0f);
    if (name == "pluginVersion")       return panel::regularFont (18.0f);
    if (name == "circuitMenu")         return panel::boldFont (20.0f);
    if (name == "about_title")         return panel::boldFont (24.0f);
    if (name == "about_contentBox"
        || name == "about_versionLabel"
        || name == "about_footerLabel") return panel::regularFont (20.0f);

    return panel::boldFont (20.0f);
}

void pluginLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    const auto fw = (float) w, fh = (float) h;
    // The strokes are 7.5% of the shorter side thick, so a 20x20 resizer gets 1.5-pixel lines.
    const auto thickness = juce::jmin (fw, fh) * 0.075f;

    // Draws four diagonals from the bottom edge to the right edge, starting 0, 30, 60 and 90%
    // along. Each light line has a dark twin offset by one thickness, and the ends at w+1 and h+1
    // run just past the corner.
    for (auto i : { 0.0f, 0.3f, 0.6f, 0.9f })
    {
        g.setColour (panelColours::resizerLight);
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i, thickness);
        g.setColour (panelColours::resizerDark);
        g.drawLine (fw * i + thickness, fh + 1.0f, fw + 1.0f, fh * i + thickness, thickness);
    }
}

// Resizable frames draw nothing.
void pluginLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

void pluginLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY,
                                         int imageW, int imageH, const juce::Colour& overlayColour,
                                         float imageOpacity, juce::ImageButton& button)
{
    // The framework's drawing already dims a disabled button (or one in a disabled
    // parent) to 0.3 and applies the overlay colour only when it is not transparent.
    juce::LookAndFeel_V2::drawImageButton (g, image, imageX, imageY, imageW, imageH,
                                           overlayColour, imageOpacity, button);
}

} // namespace orvalis
