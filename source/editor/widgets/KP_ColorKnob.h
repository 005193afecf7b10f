#pragma once

#include "contextmenu/KP_ControlContextualMenu.h"
#include "editor/widgets/KnobDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** A small knob of the bottom strip, drawn with vectors in two colours. Its showValue
    flag tells the panel to print the value instead of the caption under it: while it is
    dragged, after the mouse rests on it for 300 ms, and for 300 ms after a change. */
class KP_ColorKnob : public juce::Slider,
                     public juce::Timer
{
public:
    class KP_ColorKnobLAF : public juce::LookAndFeel_V3
    {
    public:
        KP_ColorKnobLAF();

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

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

        /** 0: a growing dot; 1: a pointer on a darkened disc; 2: an accent ring around a
            dark disc with an accent pointer (the panel's choice). */
        int style = 0;
        int reserved = 0;
    };

    KP_ColorKnob (juce::Colour backgroundColour, juce::Colour fillColour, juce::AudioProcessorParameter& parameter);
    ~KP_ColorKnob() override;

    bool showValue = false;
    bool hover = false;
    bool contextMenuEnabled = true;

    KP_ColorKnobLAF& getKnobLookAndFeel() noexcept { return lookAndFeel; }
    KP_ControlContextualMenu& getContextMenu() noexcept { return *contextMenu; }
    KP_FloatParameterBase& getParameter() const noexcept { return parameter; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;
    void timerCallback() override;

private:
    KP_ColorKnobLAF lookAndFeel;
    KP_FloatParameterBase& parameter;
    std::unique_ptr<KP_ControlContextualMenu> contextMenu;
    KnobDrag drag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ColorKnob)
};

} // namespace orvalis
