#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

/** A film-strip indicator with no input of its own: the power LED. The value picks the
    frame (two frames: off, lit). */
class KP_Animation : public juce::Slider
{
public:
    KP_Animation();

    void setFilmStrip (const juce::Image& strip, int numFrames, bool isHorizontal);
    int getFrameIndex();

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

private:
    juce::Image filmStrip;
    int numFrames = 1;
    bool isHorizontal = false;
    int frameWidth = 0, frameHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_Animation)
};

} // namespace orvalis
