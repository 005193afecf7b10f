#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis::panel
{

/** The panel is drawn on this surface and scaled as one picture to the window size. */
inline constexpr int designWidth = 1400;
inline constexpr int designHeight = 1200;

/** The three embedded typefaces, each created once per process and shared by every editor. */
juce::Typeface::Ptr regularTypeface();
juce::Typeface::Ptr boldTypeface();
juce::Typeface::Ptr iconTypeface();

juce::Font regularFont (float height);
juce::Font boldFont (float height);
juce::Font iconFont (float height);

/** The embedded pictures, decoded once through the image cache. A missing or broken
    picture gives an invalid image, which the widgets draw as nothing. */
enum class Picture
{
    background, faceplate, knobStrip, ledStrip,
    boostOff, boostOn, modeOff, modeOn, footswitchOff, footswitchOn, aboutLogo
};
juce::Image getPicture (Picture);

/** A new drawable of the maker's logo, black as drawn. */
std::unique_ptr<juce::Drawable> createLogo();

} // namespace orvalis::panel
