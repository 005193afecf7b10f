/*
 * Holds an image and a uniform scale and repaints on each change. It draws the image from its
 * top-left corner through an affine scale, skips drawing when the image is invalid or the clip is
 * empty, and takes no mouse or keyboard.
 */
#include "editor/widgets/KP_ScaledImage.h"

namespace orvalis
{

KP_ScaledImage::KP_ScaledImage (const juce::String& nameOfComponent)
    : juce::Component (nameOfComponent)
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (false, false);
}

void KP_ScaledImage::setImage (const juce::Image& newImage)
{
    image = newImage;
    repaint();
}

void KP_ScaledImage::setScale (float newScale)
{
    scale = newScale;
    repaint();
}

void KP_ScaledImage::paint (juce::Graphics& g)
{
    if (image.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageTransformed (image, juce::AffineTransform::scale (scale));
}

} // namespace orvalis
