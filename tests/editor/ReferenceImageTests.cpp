// The picture comparison itself: what it lets through and what it catches, on a small
// panel-like picture drawn here.
#include "ReferenceImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

using editortest::ReferenceImages;

namespace
{
/** A dark 320 x 200 picture with a caption, a cream 18 x 18 toggle and a teal 40 x 30 plate. */
juce::Image panelPicture (juce::Point<float> textOffset = {}, juce::Point<int> toggleAt = { 200, 120 },
                          juce::Colour toggle = juce::Colour (0xffe8e0cb), bool withPlate = true)
{
    // The picture is cleared and then filled opaque, so every pixel starts with full alpha; the
    // comparison also weighs alpha, so a part left unfilled would count as a difference.
    juce::Image image (juce::Image::ARGB, 320, 200, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff2b302c));
    g.setColour (juce::Colour (0xffe8e0cb));
    g.setFont (juce::Font (14.0f));
    // The offset moves the caption's rectangle by fractions of a pixel, which only changes
    // antialiasing, or by whole pixels, which moves the glyphs themselves.
    g.drawText ("DELAY EXT.  STEREO  SYNC", juce::Rectangle<float> (20.0f, 20.0f, 260.0f, 20.0f) + textOffset,
                juce::Justification::centredLeft, false);
    g.setColour (toggle);
    g.fillRect (toggleAt.x, toggleAt.y, 18, 18);
    if (withPlate)
    {
        g.setColour (juce::Colour (0xff2e6470));
        g.fillRect (40, 100, 40, 30);
    }
    return image;
}

/** A few single-pixel specks, as a different rasteriser might leave. */
juce::Image withSpecks (juce::Image image)
{
    // Copies first, because a juce::Image shares its pixels between copies, and the specks must
    // not reach the caller's picture.
    image = image.createCopy();
    // Each speck's position comes from strides of 37 and 53 wrapped by the picture size; for
    // example, i = 9 gives (333 % 320, 477 % 200) = (13, 77). After the 3 x 3 blur, a lone changed
    // pixel shifts any channel by at most about 255 / 9 ≈ 28, which is under the tolerance of 40.
    for (int i = 0; i < 40; ++i)
        image.setPixelAt ((i * 37) % 320, (i * 53) % 200, juce::Colours::white);
    return image;
}
} // namespace

TEST (ReferenceImages, AbsorbFontAntialiasingButCatchMovedMissingAndRecolouredElements)
{
    const auto reference = panelPicture();

    struct Case { const char* what; juce::Image render; bool matches; };
    const Case cases[] = {
        { "the same picture", panelPicture(), true },
        { "text placed a third of a pixel off", panelPicture ({ 0.33f, 0.25f }), true },
        { "scattered specks", withSpecks (panelPicture()), true },
        { "the toggle moved by 6 px", panelPicture ({}, { 206, 120 }), false },
        { "the toggle moved by 3 px down", panelPicture ({}, { 200, 123 }), false },
        { "the toggle unlit", panelPicture ({}, { 200, 120 }, juce::Colour (0xff6b6a64)), false },
        { "the plate missing", panelPicture ({}, { 200, 120 }, juce::Colour (0xffe8e0cb), false), false },
        { "the caption moved by 4 px", panelPicture ({ 4.0f, 0.0f }), false },
        { "another size", panelPicture().rescaled (321, 200), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = ReferenceImages::compare (c.render, reference);
        // When the sizes differ, both printed fractions keep their default of 1.0.
        EXPECT_EQ (result.matches(), c.matches)
            << "different " << result.differentFraction << ", worst tile " << result.worstTileFraction;
    }
}
