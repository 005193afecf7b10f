/*
 * A vector knob whose nested look and feel draws one of three styles, chosen by its style field,
 * from the fill and background colours set in the knob's constructor. Entering the knob starts a
 * 300 ms timer. When the timer fires, it clears showValue if that is set and no button is held;
 * otherwise it sets showValue while hovering. In both of those cases it stops. Leaving the knob
 * clears hover and showValue at once.
 */
#include "editor/widgets/KP_ColorKnob.h"

#include "editor/lookandfeel/PanelColours.h"

namespace orvalis
{

KP_ColorKnob::KP_ColorKnobLAF::KP_ColorKnobLAF()
{
    // the knob's own colours are set on the knob; these are what it has without them
    setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::rotarySliderFillColourId, panelColours::accent);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

void KP_ColorKnob::KP_ColorKnobLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float startAngle, float endAngle,
                                                      juce::Slider& slider)
{
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    // The pointer length is half the shorter side minus 2, so 40x40 gives 18.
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
        // The ring's inner edge at 86.5% of the radius matches the disc drawn below, so the arc
        // shows only as a band: an outer radius of 20 gives an inner radius of 17.3.
        const auto inner = outer * 0.865f;
        juce::Path arc;
        arc.addPieSegment ((float) x + (float) width * 0.5f - outer, (float) y + (float) height * 0.5f - outer,
                           outer * 2.0f, outer * 2.0f, startAngle, angle, inner / outer);
        g.setColour (fill);
        g.fillPath (arc);
    }

    if (style == 0)
    {
        // Style 0 draws a dot scaled by sliderPos, empty at the minimum and full size at the
        // maximum, and then stops.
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

    // The pointer width is 11% of the width for style 2 and 6.25% otherwise, so a 40-wide knob
    // gets 4.4 or 2.5.
    const auto t = (float) width * (style == 2 ? 0.11f : 0.0625f);
    juce::Path pointer;
    // The rectangle runs from the centre up to the radius, pointing up at angle 0, and is then
    // rotated and moved onto the centre.
    pointer.addRectangle (-t * 0.5f, -radius, t, radius);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    // The alpha is replaced by the panel constant, not multiplied.
    g.setColour (fill.withAlpha (panelColours::knobPointerAlpha));
    g.fillPath (pointer);
}

//==============================================================================
KP_ColorKnob::KP_ColorKnob (juce::Colour backgroundColour, juce::Colour fillColour, juce::AudioProcessorParameter& p)
    : KP_Knob (p)
{
    setLookAndFeel (&lookAndFeel);
    setColour (juce::Slider::backgroundColourId, backgroundColour);
    setColour (juce::Slider::rotarySliderFillColourId, fillColour);
}

KP_ColorKnob::~KP_ColorKnob()
{
    stopTimer();
    // The timer is stopped and the look and feel detached before the member look and feel is
    // destroyed.
    setLookAndFeel (nullptr);
}

void KP_ColorKnob::mouseEnter (const juce::MouseEvent& e)
{
    // The guard stops repeated enter events from restarting the 300 ms wait.
    if (! hover)
    {
        hover = true;
        startTimer (300);
    }
    KP_Knob::mouseEnter (e);
}

void KP_ColorKnob::mouseExit (const juce::MouseEvent& e)
{
    if (hover)
    {
        hover = false;
        showValue = false;
    }
    KP_Knob::mouseExit (e);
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
