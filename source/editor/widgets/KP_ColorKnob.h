#pragma once

#include "editor/lookandfeel/PanelDrawing.h"
#include "editor/widgets/KP_Knob.h"

namespace orvalis
{

/** A small knob of the bottom strip, drawn with vectors in two colours. Its showValue
    flag tells the panel to print the value instead of the caption under it: while it is
    dragged, after the mouse rests on it for 300 ms, and for 300 ms after a change. */
class KP_ColorKnob : public KP_Knob,
                     public juce::Timer
{
public:
    /** The knob's drawing; its menus and bubbles are the panel's. */
    class KP_ColorKnobLAF : public PanelPopupLookAndFeel
    {
    public:
        KP_ColorKnobLAF();

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

        /** 0: a growing dot; 1: a pointer on a darkened disc; 2: an accent ring around a
            dark disc with an accent pointer (the panel's choice). */
        int style = 0;
        int reserved = 0;
    };

    KP_ColorKnob (juce::Colour backgroundColour, juce::Colour fillColour, juce::AudioProcessorParameter& parameter);
    ~KP_ColorKnob() override;

    bool showValue = false;
    bool hover = false;

    KP_ColorKnobLAF& getKnobLookAndFeel() noexcept { return lookAndFeel; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    /** Only the right button opens the menu here: Ctrl-drag, like Shift-drag, is the
        fine adjustment on these small knobs. */
    bool isContextMenuClick (const juce::ModifierKeys& mods) const override { return mods.isRightButtonDown(); }

    KP_ColorKnobLAF lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ColorKnob)
};

} // namespace orvalis
