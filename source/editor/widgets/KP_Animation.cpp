/*
 * Shows a slider's value as one frame of a horizontal or vertical film strip and ignores all
 * input. setFilmStrip splits the strip into equal frames, and nothing is drawn until it has been
 * called.
 */
#include "editor/widgets/KP_Animation.h"

namespace orvalis
{

KP_Animation::KP_Animation()
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (false, false);
}

void KP_Animation::setFilmStrip (const juce::Image& strip, int frames, bool horizontal)
{
    filmStrip = strip;
    // At least one frame, so the divisions below never divide by zero.
    numFrames = juce::jmax (1, frames);
    isHorizontal = horizontal;
    frameWidth = frameHeight = 0;

    if (filmStrip.isValid())
    {
        frameWidth = isHorizontal ? filmStrip.getWidth() / numFrames : filmStrip.getWidth();
        frameHeight = isHorizontal ? filmStrip.getHeight() : filmStrip.getHeight() / numFrames;
    }
    repaint();
}

int KP_Animation::getFrameIndex()
{
    const auto proportion = (float) valueToProportionOfLength (getValue());
    // With 2 frames, truncation gives frame 1 only at the very top of the range.
    return juce::jlimit (0, numFrames - 1, (int) ((float) (numFrames - 1) * proportion));
}

void KP_Animation::paint (juce::Graphics& g)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return;

    const int frame = getFrameIndex();
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(),
                 isHorizontal ? frame * frameWidth : 0, isHorizontal ? 0 : frame * frameHeight,
                 frameWidth, frameHeight, false);
}

} // namespace orvalis
