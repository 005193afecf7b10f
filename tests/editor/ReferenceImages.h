/*
 * Provides the picture check for editor tests. check always writes the render, then either
 * overwrites the reference file when updating() is true, or loads the reference and runs compare.
 * compare blurs both pictures, counts pixels whose largest channel difference exceeds the
 * tolerance, tallies them per 8 x 8 tile and paints a differences picture. Result::matches then
 * tests the size flag and both fractions against the constants. Every member is static; besides
 * the constants, the only shared inputs are the two directory macros and one environment variable.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace editortest
{

/** Compares a rendered picture of the editor with its reference picture in
    tests/editor/reference, and writes the render (and, on a mismatch, a picture of the
    differences) into the build folder's screenshots.

    Both pictures are blurred a little (3 x 3) so that font antialiasing does not count;
    a pixel then differs when a colour channel moved by more than channelTolerance. The
    render matches when at most maxDifferentFraction of all pixels differ and no 8 x 8
    tile has more than maxTileFraction of its pixels different: scattered noise passes,
    a moved, missing or recoloured element does not.

    With HOLLOWTIDE_UPDATE_REFERENCES=1 in the environment the render replaces the
    reference instead (see docs/architecture.md). */
struct ReferenceImages
{
    // Compared with a strict >, so a channel difference of exactly 40 still counts as equal.
    static constexpr int channelTolerance = 40;
    // For a 320 x 200 picture this allows 0.004 x 64000 = 256 different pixels.
    static constexpr double maxDifferentFraction = 0.004;
    // For a full 8 x 8 tile this allows 16 different pixels; an edge tile with fewer pixels allows
    // proportionally fewer.
    static constexpr double maxTileFraction = 0.25;
    static constexpr int tileSize = 8;

    // The defaults describe a failure, so a Result returned early for mismatched sizes never
    // matches and has no differences picture.
    struct Result
    {
        bool sizesMatch = false;
        double differentFraction = 1.0;
        double worstTileFraction = 1.0;
        // Holds the top-left pixel of the worst tile, not its tile index; it stays (0, 0) when no
        // tile has a difference.
        juce::Point<int> worstTile;
        juce::Image differences;

        bool matches() const
        {
            // All three limits are inclusive, and a size mismatch fails regardless of the
            // fractions.
            return sizesMatch && differentFraction <= maxDifferentFraction && worstTileFraction <= maxTileFraction;
        }
    };

    static juce::Image blurred (const juce::Image& source)
    {
        // Converting to ARGB lets RGB or single-channel inputs be read with the same four
        // channels.
        const auto image = source.convertedToFormat (juce::Image::ARGB);
        juce::Image out (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Neighbours outside the picture are skipped, so a corner averages 4 pixels, an
                // edge pixel 6 and an interior pixel 9. n is never zero because the centre pixel
                // is always in range.
                int sum[4] = {}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= image.getWidth() || sy >= image.getHeight())
                            continue;
                        const auto c = in.getPixelColour (sx, sy);
                        sum[0] += c.getRed(); sum[1] += c.getGreen(); sum[2] += c.getBlue(); sum[3] += c.getAlpha();
                        ++n;
                    }
                // Integer division truncates each channel average.
                dst.setPixelColour (x, y, juce::Colour ((juce::uint8) (sum[0] / n), (juce::uint8) (sum[1] / n),
                                                        (juce::uint8) (sum[2] / n), (juce::uint8) (sum[3] / n)));
            }
        return out;
    }

    static Result compare (const juce::Image& render, const juce::Image& reference)
    {
        Result result;
        // An invalid picture, or bounds of different size or origin, ends the comparison before
        // any pixel is read.
        result.sizesMatch = render.isValid() && reference.isValid() && render.getBounds() == reference.getBounds();
        if (! result.sizesMatch)
            return result;

        const auto a = blurred (render), b = blurred (reference);
        const int w = a.getWidth(), h = a.getHeight();
        // In the differences picture, counted pixels are painted red and every other pixel shows
        // the blurred render at 30 % brightness.
        result.differences = juce::Image (juce::Image::RGB, w, h, true);
        // Rounds up so partial tiles at the right and bottom edges still get a count. 320 x 200
        // gives exactly 40 x 25 tiles; a width of 321 would give 41 columns.
        const int tilesX = (w + tileSize - 1) / tileSize, tilesY = (h + tileSize - 1) / tileSize;
        std::vector<int> tileCounts ((size_t) (tilesX * tilesY), 0);
        int different = 0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
                if (d > channelTolerance)
                {
                    ++different;
                    // Tiles are indexed row by row, tilesX per row.
                    ++tileCounts[(size_t) ((y / tileSize) * tilesX + x / tileSize)];
                    result.differences.setPixelAt (x, y, juce::Colours::red);
                }
                else
                {
                    result.differences.setPixelAt (x, y, p.withMultipliedBrightness (0.3f));
                }
            }

        result.differentFraction = (double) different / (double) (w * h);
        // Reset from the default of 1.0, so a picture with no differences reports 0.
        result.worstTileFraction = 0.0;
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx)
            {
                // Edge tiles are clipped to the picture, so their fraction uses their real pixel
                // count. With a width of 321, the last column of tiles is 1 x 8 = 8 pixels.
                const int tw = juce::jmin (tileSize, w - tx * tileSize), th = juce::jmin (tileSize, h - ty * tileSize);
                const auto fraction = (double) tileCounts[(size_t) (ty * tilesX + tx)] / (double) (tw * th);
                // The strict > keeps the first tile, in row order, that reaches the worst
                // fraction.
                if (fraction > result.worstTileFraction)
                {
                    result.worstTileFraction = fraction;
                    result.worstTile = { tx * tileSize, ty * tileSize };
                }
            }
        return result;
    }

    static void writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // Deletes the old file first, because a juce::FileOutputStream on an existing file appends
        // to it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // ASSERT_TRUE returns only from writePng, so the calling check goes on after a file that
        // could not be opened.
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    static bool updating()
    {
        // Only the exact value "1" turns updating on.
        return juce::SystemStats::getEnvironmentVariable ("HOLLOWTIDE_UPDATE_REFERENCES", {}) == "1";
    }

    /** Writes the render as build/screenshots/<name>.png and checks it against
        tests/editor/reference/<name>.png. */
    static void check (const juce::Image& render, const juce::String& name)
    {
        const auto shots = juce::File (HOLLOWTIDE_SCREENSHOT_DIR);
        const auto referenceFile = juce::File (HOLLOWTIDE_REFERENCE_DIR).getChildFile (name + ".png");
        // The render is written on every run, whether updating, matching or failing.
        writePng (render, shots.getChildFile (name + ".png"));

        if (updating())
        {
            // In update mode nothing is compared, so the test passes whatever the render shows.
            writePng (render, referenceFile);
            std::cout << "reference rewritten: " << referenceFile.getFullPathName() << std::endl;
            return;
        }

        // A missing reference ends check here through the ASSERT.
        ASSERT_TRUE (referenceFile.existsAsFile())
            << "no reference " << referenceFile.getFullPathName()
            << "; look at the render, then run with HOLLOWTIDE_UPDATE_REFERENCES=1 to keep it";
        const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
        const auto result = compare (render, reference);
        // The differences picture is valid only when the sizes matched, so a size mismatch writes
        // no differences file.
        if (! result.matches() && result.differences.isValid())
            writePng (result.differences, shots.getChildFile (name + "-differences.png"));

        // Three separate expectations, so the failure output names which rule failed.
        EXPECT_TRUE (result.sizesMatch) << name << ": " << render.getWidth() << " x " << render.getHeight()
                                        << ", reference " << reference.getWidth() << " x " << reference.getHeight();
        EXPECT_LE (result.differentFraction, maxDifferentFraction) << name << ": share of different pixels";
        EXPECT_LE (result.worstTileFraction, maxTileFraction)
            << name << ": the tile at " << result.worstTile.x << ", " << result.worstTile.y << " differs";
    }
};

} // namespace editortest
