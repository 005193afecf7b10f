#include "editor/widgets/KP_ColorKnob.h"

#include "editor/lookandfeel/PanelDrawing.h"
#include "editor/PanelAssets.h"

namespace orvalis
{

KP_ColorKnob::KP_ColorKnobLAF::KP_ColorKnobLAF()
{
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffe8e0cb));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xf22b302c));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xf22b302c));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffe8e0cb));
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xd525251d));
    setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xd5eeece7));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xd5eeece7));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffdedddd));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff313030));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffdedddd));
    setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff0000ff));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

void KP_ColorKnob::KP_ColorKnobLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float startAngle, float endAngle,
                                                      juce::Slider& slider)
{
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto radius = (float) (juce::jmin (width / 2, height / 2) - 2);
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const auto background = slider.findColour (juce::Slider::backgroundColourId);

    // Style 2 shows its value twice: an arc lit from the start to the value on a dim
    // track ring, and a pointer wide enough to read at the smallest editor size.
    g.setColour (style == 2 ? fill.withMultipliedAlpha (0.3f) : background);
    g.fillEllipse ((float) x, (float) y, (float) width, (float) height);

    if (style == 2 && sliderPos > 0.0f)
    {
        const auto outer = (float) juce::jmin (width, height) * 0.5f;
        const auto inner = outer * 0.865f;
        juce::Path arc;
        arc.addPieSegment ((float) x + (float) width * 0.5f - outer, (float) y + (float) height * 0.5f - outer,
                           outer * 2.0f, outer * 2.0f, startAngle, angle, inner / outer);
        g.setColour (fill);
        g.fillPath (arc);
    }

    if (style == 0)
    {
        const auto w = (float) width * sliderPos, h = (float) height * sliderPos;
        g.setColour (fill);
        g.fillEllipse (cx - w * 0.5f, cy - h * 0.5f, w, h);
        return;
    }

    auto disc = background;
    if (style == 1)
    {
        // each colour channel scaled by 5/7 and truncated, alpha kept
        const auto scaleChannel = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.71428573f); };
        disc = juce::Colour (scaleChannel (background.getRed()), scaleChannel (background.getGreen()),
                             scaleChannel (background.getBlue()), background.getAlpha());
    }

    const auto dw = (float) width * 0.865f, dh = (float) height * 0.865f;
    g.setColour (disc);
    g.fillEllipse (cx - dw * 0.5f, cy - dh * 0.5f, dw, dh);

    const auto t = (float) width * (style == 2 ? 0.11f : 0.0625f);
    juce::Path pointer;
    pointer.addRectangle (-t * 0.5f, -radius, t, radius);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (fill.withAlpha ((juce::uint8) 0xe6));
    g.fillPath (pointer);
}

void KP_ColorKnob::KP_ColorKnobLAF::fillTextEditorBackground (juce::Graphics& g, int w, int h, juce::TextEditor& e)
{
    panelDrawing::fillTextEditorBackground (g, w, h, e);
}

void KP_ColorKnob::KP_ColorKnobLAF::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void KP_ColorKnob::KP_ColorKnobLAF::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                                const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    panelDrawing::drawBubble (*this, g, bubble, body);
}

void KP_ColorKnob::KP_ColorKnobLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    panelDrawing::drawPopupMenuBackground (*this, g, width, height);
}

void KP_ColorKnob::KP_ColorKnobLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                       bool isSeparator, bool isActive, bool isHighlighted,
                                                       bool isTicked, bool hasSubMenu, const juce::String& text,
                                                       const juce::String& shortcutKeyText,
                                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    panelDrawing::drawPopupMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked,
                                     hasSubMenu, text, shortcutKeyText, icon, textColour);
}

juce::Font KP_ColorKnob::KP_ColorKnobLAF::getPopupMenuFont()
{
    return panelDrawing::getPopupMenuFont();
}

juce::Component* KP_ColorKnob::KP_ColorKnobLAF::getParentComponentForMenuOptions (const juce::PopupMenu::Options& o)
{
    return panelDrawing::getParentComponentForMenuOptions (o);
}

juce::Font KP_ColorKnob::KP_ColorKnobLAF::getSliderPopupFont (juce::Slider&)
{
    return panel::boldFont (24.0f);
}

int KP_ColorKnob::KP_ColorKnobLAF::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

//==============================================================================
KP_ColorKnob::KP_ColorKnob (juce::Colour backgroundColour, juce::Colour fillColour, juce::AudioProcessorParameter& p)
    : parameter (dynamic_cast<KP_FloatParameterBase&> (p))
{
    setLookAndFeel (&lookAndFeel);
    setColour (juce::Slider::backgroundColourId, backgroundColour);
    setColour (juce::Slider::rotarySliderFillColourId, fillColour);

    contextMenu = std::make_unique<KP_ControlContextualMenu> (parameter);
    addAndMakeVisible (*contextMenu);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

KP_ColorKnob::~KP_ColorKnob()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void KP_ColorKnob::mouseEnter (const juce::MouseEvent& e)
{
    if (! hover)
    {
        hover = true;
        startTimer (300);
    }
    juce::Slider::mouseEnter (e);
}

void KP_ColorKnob::mouseExit (const juce::MouseEvent& e)
{
    if (hover)
    {
        hover = false;
        showValue = false;
    }
    juce::Slider::mouseExit (e);
}

void KP_ColorKnob::mouseDown (const juce::MouseEvent& e)
{
    // Only the right button opens the menu here: Ctrl-drag, like Shift-drag, is the
    // fine adjustment on these small knobs.
    if (e.mods.isRightButtonDown() && contextMenuEnabled)
    {
        contextMenu->showContextMenu();
        return;
    }
    drag.begin (e);
    juce::Slider::mouseDown (e);
}

void KP_ColorKnob::mouseDrag (const juce::MouseEvent& e)
{
    // The framework's gesture runs from mouseDown to mouseUp; the turning is ours.
    if (isEnabled() && drag.isActive())
        setValue (drag.valueAfter (*this, e), juce::sendNotificationSync);
}

void KP_ColorKnob::mouseUp (const juce::MouseEvent& e)
{
    drag.end();
    juce::Slider::mouseUp (e);
}

void KP_ColorKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove (e, KnobDrag::wheelFor (e, wheel));
}

void KP_ColorKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled() && ! e.mods.isShiftDown())
        juce::Slider::mouseDoubleClick (e);
}

double KP_ColorKnob::getValueFromText (const juce::String& text)
{
    return (double) parameter.getValueForText (text);
}

juce::String KP_ColorKnob::getTextFromValue (double v)
{
    if (getNumDecimalPlacesToDisplay() > 0)
        return parameter.getText ((float) v, 2);

    return juce::String (juce::roundToInt (v)) + getTextValueSuffix();
}

void KP_ColorKnob::timerCallback()
{
    if (showValue && ! isMouseButtonDown())
    {
        showValue = false;
        stopTimer();
    }
    else if (hover)
    {
        showValue = true;
        stopTimer();
    }
}

} // namespace orvalis
