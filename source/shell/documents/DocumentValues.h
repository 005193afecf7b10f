#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvalis
{

/** How values read from a document (a project's state, a preset file, the app's state) are
    brought into what the product can use. A document from outside may hold anything in an
    attribute: "nan", "-inf", "1e308", "9999", "7", words; what is read is made sane here, so
    that what is saved back is sane too. */
namespace DocumentValues
{
    /** The number the text spells, when it spells exactly one finite number (white space
        around it allowed): "0.5", "-1", "2e-3". Nothing for "", "nan", "inf", "1e999",
        "0.5x" or "12 ms". The decimal point is always '.', whatever the locale. */
    std::optional<double> finiteNumber (const juce::String& text);

    /** A parameter's normalised value from its text: the number, brought into 0 to 1, or
        the fallback when the text is not a number. */
    float normalisedValue (const juce::String& text, float fallback);

    /** The editor's sizes: the panel is drawn at 700 x 600 and scales between 2/3 and 3/2
        of that, at its 7:6 proportions. */
    struct EditorSize
    {
        int width = 700, height = 600;
        bool operator== (const EditorSize& other) const noexcept { return width == other.width && height == other.height; }
        bool operator!= (const EditorSize& other) const noexcept { return ! operator== (other); }
    };

    constexpr EditorSize defaultEditorSize { 700, 600 }, smallestEditorSize { 466, 400 }, largestEditorSize { 1050, 900 };

    /** Whether a size shows the whole panel with no band: the width inside the limits and
        the height within a pixel of the panel's height at that width. */
    bool fitsThePanel (int width, int height) noexcept;

    /** The size the editor takes for width x height: inside the limits, at the panel's
        proportions (in the single-precision steps the VST3 wrapper uses with the editor's
        constrainer, so an answer given to a host there is the one given here). Any pair of
        integers gives a usable size: 2000000 x 600 gives 700 x 600, 1 x 1 the smallest. */
    EditorSize fitToPanel (int width, int height) noexcept;

    /** A remembered size as the editor opens at it: as it is when it fits the panel,
        otherwise fitToPanel. */
    EditorSize editorSizeFor (int width, int height) noexcept;
}

} // namespace orvalis
