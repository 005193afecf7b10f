/*
 * Checks values read from documents: numbers must be plain finite decimals, normalised values are
 * clamped to 0..1, and editor sizes stay between the smallest and largest sizes at the panel's
 * aspect. editorSizeFor keeps a size that fits and refits any other.
 */
#include "shell/documents/DocumentValues.h"

#include <cmath>

namespace orvalis::DocumentValues
{

std::optional<double> finiteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();

    // The shape of a plain decimal number: sign, digits with at most one point, exponent.
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    for (; p.isDigit(); ++p)
        ++digits;
    if (*p == '.')
        for (++p; p.isDigit(); ++p)
            ++digits;
    if (digits == 0)
        return std::nullopt;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! p.isDigit())
            return std::nullopt;
        while (p.isDigit())
            ++p;
    }
    // Trailing characters, as in "1.5x", refuse the text instead of letting getDoubleValue read
    // only the leading number.
    if (! p.isEmpty())
        return std::nullopt;

    const auto value = trimmed.getDoubleValue();
    // A text such as "1e999" has the right shape but overflows to infinity, so it is refused here.
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

float normalisedValue (const juce::String& text, float fallback)
{
    if (const auto value = finiteNumber (text))
        return (float) juce::jlimit (0.0, 1.0, *value);
    return fallback;
}

// Width 701 gives 6w = 4206, and height 601 gives 7h = 4207, off by 1, so it fits; height 602 is
// off by 8 and does not.
bool fitsThePanel (int width, int height) noexcept
{
    // The panel is 7:6: at width w it is 6w/7 high.
    return width >= smallestEditorSize.width && width <= largestEditorSize.width
           && std::abs (7 * (juce::int64) height - 6 * (juce::int64) width) < 7;
}

EditorSize fitToPanel (int width, int height) noexcept
{
    const auto aspect = (float) defaultEditorSize.width / (float) defaultEditorSize.height;
    const auto minW = (float) smallestEditorSize.width, maxW = (float) largestEditorSize.width;
    const auto minH = (float) smallestEditorSize.height, maxH = (float) largestEditorSize.height;

    auto w = juce::jlimit (minW, maxW, (float) width);
    auto h = juce::jlimit (minH, maxH, (float) height);

    // A request too wide for the aspect keeps its height and narrows; if the new width leaves the
    // limits, the width is clamped and the height follows. The else branch does the same with the
    // roles swapped.
    if (w / h > aspect)
    {
        w = h * aspect;
        if (w > maxW || w < minW)
        {
            w = juce::jlimit (minW, maxW, w);
            h = w / aspect;
        }
    }
    else
    {
        h = w / aspect;
        if (h > maxH || h < minH)
        {
            h = juce::jlimit (minH, maxH, h);
            w = h * aspect;
        }
    }

    return { (int) std::ceil (w), (int) std::ceil (h) };
}

EditorSize editorSizeFor (int width, int height) noexcept
{
    return fitsThePanel (width, height) ? EditorSize { width, height } : fitToPanel (width, height);
}

} // namespace orvalis::DocumentValues
