#pragma once

#include "editor/widgets/KP_Knob.h"
#include "editor/widgets/KP_PopupBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** A large faceplate knob: one frame of a vertical strip of pre-rendered knob pictures,
    chosen by the value, and a value bubble while the mouse is over it or drags it. A
    Shift double click opens a field for typing a value. */
class FilmStripKnob : public KP_Knob,
                      private juce::Timer
{
public:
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

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    void contextMenuOpening() override;
    void shiftDoubleClicked() override;
    void timerCallback() override;
    void showPopup();
    void refreshPopup();

    juce::Image filmStrip;
    int frameWidth = 0, frameHeight = 0;

    std::unique_ptr<KP_PopupBubble> popup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripKnob)
};

} // namespace orvalis
