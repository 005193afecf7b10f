/*
 * Checks the rules DocumentValues applies to numbers and sizes read from documents. finiteNumber
 * accepts only a whole, finite decimal number with optional surrounding spaces. normalisedValue
 * limits a number to 0..1 and falls back on a given default when the text holds none.
 * editorSizeFor turns any width and height into a size that fitsThePanel accepts.
 */
#include "shell/documents/DocumentValues.h"

#include <gtest/gtest.h>

using namespace orvalis;

TEST (DocumentValues, OnlyAPlainFiniteNumberReadsAsANumber)
{
    // Each text maps to the number it must give, or to nullopt. Sign, exponent, leading or
    // trailing point and outer spaces are allowed. Units, hex, a decimal comma, a second point, a
    // bare exponent, NaN, infinities and overflow ("1e999") are all refused.
    struct Case { const char* text; std::optional<double> expected; };
    const Case cases[] = {
        { "0.5", 0.5 }, { "-1", -1.0 }, { "+2", 2.0 }, { "2e-3", 0.002 }, { " 0.25 ", 0.25 }, { "1.", 1.0 }, { ".5", 0.5 },
        { "1E2", 100.0 }, { "1e308", 1.0e308 },
        { "", std::nullopt }, { " ", std::nullopt }, { "nan", std::nullopt }, { "NaN", std::nullopt },
        { "inf", std::nullopt }, { "-inf", std::nullopt }, { "1e999", std::nullopt }, { "0.5x", std::nullopt },
        { "12 ms", std::nullopt }, { "0x1", std::nullopt }, { "0.5.5", std::nullopt }, { "e5", std::nullopt },
        { "1e", std::nullopt }, { "-", std::nullopt }, { ".", std::nullopt }, { "1,5", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DocumentValues::finiteNumber (c.text), c.expected) << "'" << c.text << "'";

    // Out-of-range numbers are limited to 0..1 (7 gives 1, -5 gives 0), and text that is no number
    // gives the fallback, here 0.5.
    EXPECT_EQ (DocumentValues::normalisedValue ("7", 0.5f), 1.0f);
    EXPECT_EQ (DocumentValues::normalisedValue ("-5", 0.5f), 0.0f);
    EXPECT_EQ (DocumentValues::normalisedValue ("nan", 0.5f), 0.5f);
    EXPECT_EQ (DocumentValues::normalisedValue ("0.125", 0.5f), 0.125f);
}

TEST (DocumentValues, AnySizeBecomesOneTheEditorCanOpenAt)
{
    struct Case { int width, height, expectedWidth, expectedHeight; };
    // Sizes that already fit are kept, including 466 x 400. A width that is too large alone gives
    // 700 x 600, and 960 x 540 keeps its height and narrows to 630, since 540 * 7 / 6 = 630. Tiny,
    // zero and negative sizes, even INT_MIN, become 467 x 400.
    const Case cases[] = {
        { 700, 600, 700, 600 },   { 933, 800, 933, 800 },    { 466, 400, 466, 400 },   { 1050, 900, 1050, 900 },
        { 2000000, 600, 700, 600 }, { 100000, 100000, 1050, 900 }, { 2147483647, 2147483647, 1050, 900 },
        { 1, 1, 467, 400 },       { 0, 0, 467, 400 },        { 467, 400, 467, 400 },        { -2147483647 - 1, -5, 467, 400 }, { 960, 540, 630, 540 },
    };

    for (const auto& c : cases)
    {
        const auto fitted = DocumentValues::editorSizeFor (c.width, c.height);
        EXPECT_EQ (fitted.width, c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ (fitted.height, c.expectedHeight) << c.width << " x " << c.height;
        // Whatever the input, the fitted size must itself pass fitsThePanel, while the raw
        // oversized inputs below do not.
        EXPECT_TRUE (DocumentValues::fitsThePanel (fitted.width, fitted.height)) << c.width << " x " << c.height;
    }

    EXPECT_FALSE (DocumentValues::fitsThePanel (2000000, 600));
    EXPECT_FALSE (DocumentValues::fitsThePanel (2147483647, 2147483647));
}
