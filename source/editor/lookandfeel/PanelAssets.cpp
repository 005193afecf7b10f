/*
 * Loads the panel's typefaces and pictures from the embedded data in HollowtideAssets. Each
 * typeface is built on its first call and kept in a function-local static, so every font the panel
 * asks for shares that one typeface. Pictures go through juce::ImageCache, which hands back an
 * already decoded image while it is still cached. The logo is parsed anew into a separate drawable
 * on each call.
 */
#include "editor/lookandfeel/PanelAssets.h"

#include "HollowtideAssets.h"

namespace orvalis::panel
{

namespace
{
    juce::Typeface::Ptr makeTypeface (const char* data, int size)
    {
        // The assets give their sizes as int, while this call takes a size_t byte count, hence the
        // cast.
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}

juce::Typeface::Ptr regularTypeface()
{
    // A function-local static is initialised once, even when called from several threads at the
    // same time; every later call returns the same pointer.
    static const juce::Typeface::Ptr typeface = makeTypeface (HollowtideAssets::LatoRegular_ttf,
                                                              HollowtideAssets::LatoRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr boldTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (HollowtideAssets::LatoBold_ttf,
                                                              HollowtideAssets::LatoBold_ttfSize);
    return typeface;
}

juce::Typeface::Ptr iconTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (HollowtideAssets::fontawesomewebfont_ttf,
                                                              HollowtideAssets::fontawesomewebfont_ttfSize);
    return typeface;
}

juce::Font regularFont (float height) { return juce::Font (regularTypeface()).withHeight (height); }
juce::Font boldFont (float height)    { return juce::Font (boldTypeface()).withHeight (height); }
juce::Font iconFont (float height)    { return juce::Font (iconTypeface()).withHeight (height); }

juce::Image getPicture (Picture picture)
{
    using namespace HollowtideAssets;

    // getFromMemory gives an invalid image when the data cannot be decoded.
    auto load = [] (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); };

    switch (picture)
    {
        case Picture::background:    return load (background_png, background_pngSize);
        case Picture::faceplate:     return load (faceplate_png, faceplate_pngSize);
        case Picture::knobStrip:     return load (knob_strip_png, knob_strip_pngSize);
        case Picture::ledStrip:      return load (led_strip_png, led_strip_pngSize);
        case Picture::boostOff:      return load (boost_off_png, boost_off_pngSize);
        case Picture::boostOn:       return load (boost_on_png, boost_on_pngSize);
        case Picture::modeOff:       return load (mode_off_png, mode_off_pngSize);
        case Picture::modeOn:        return load (mode_on_png, mode_on_pngSize);
        case Picture::footswitchOff: return load (footswitch_off_png, footswitch_off_pngSize);
        case Picture::footswitchOn:  return load (footswitch_on_png, footswitch_on_pngSize);
        case Picture::aboutLogo:     return load (about_logo_png, about_logo_pngSize);
    }
    // Reached only for a Picture value that no case names.
    return {};
}

std::unique_ptr<juce::Drawable> createLogo()
{
    // Each call parses the SVG again and hands ownership of the new drawable to the caller; data
    // that does not parse gives a null pointer.
    return juce::Drawable::createFromImageData (HollowtideAssets::logo_svg, (size_t) HollowtideAssets::logo_svgSize);
}

} // namespace orvalis::panel
