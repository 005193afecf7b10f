#pragma once

#include "contextmenu/KP_ControlContextualMenu.h"
#include "editor/widgets/KP_PopupBubble.h"
#include "editor/widgets/KnobDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** A large faceplate knob: one frame of a vertical strip of pre-rendered knob pictures,
    chosen by the value, and a value bubble while the mouse is over it or drags it.
    Range 0 to 1, the parameter's normalised value. */
class FilmStripKnob : public juce::Slider,
                      private juce::Timer
{
public:
    using KnobPopupDisplayComponent = KP_PopupBubble;

    static constexpr int numFrames = 128;

    FilmStripKnob (const juce::Image& filmStrip, juce::AudioProcessorParameter& parameter);
    ~FilmStripKnob() override;

    /** Creates the value bubble as a hidden child of popupParent. */
    void enablePopup (juce::Component& popupParent);

    /** The strip frame the current value shows: truncate (127 x proportion). */
    int getFrameIndex();
    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    KP_PopupBubble* getPopup() const noexcept { return popup.get(); }
    KP_ControlContextualMenu& getContextMenu() noexcept { return *contextMenu; }

    bool contextMenuEnabled = true;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;

    /** Opens a small text field over the knob that takes a typed value. */
    void showValueEditor();

private:
    void timerCallback() override;
    void showPopup();
    void refreshPopup();

    KP_FloatParameterBase& parameter;
    juce::Image filmStrip;
    int frameWidth = 0, frameHeight = 0;
    bool mouseOver = false;
    KnobDrag drag;

    std::unique_ptr<KP_ControlContextualMenu> contextMenu;
    std::unique_ptr<KP_PopupBubble> popup;
    std::unique_ptr<juce::TextEditor> valueEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnob)
};

} // namespace orvalis
