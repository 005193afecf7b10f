#pragma once

#include "editor/lookandfeel/PanelAssets.h"

#include <juce_graphics/juce_graphics.h>

namespace orvalis::panelLayout
{

/** Where everything of the panel lies, in pixels of the 1400 x 1200 design surface (the
    editor scales the whole panel as one picture). The faceplate picture fixes most of
    it: the large knobs, the switches and the LED sit on the places drawn for them, at
    the size of their pictures. */

/** A rectangle that can be worked out at compile time. */
struct Box
{
    int x = 0, y = 0, width = 0, height = 0;

    constexpr int getRight() const noexcept { return x + width; }
    constexpr int getBottom() const noexcept { return y + height; }
    juce::Rectangle<int> toRectangle() const noexcept { return { x, y, width, height }; }
};

inline constexpr int surfaceWidth = panel::designWidth;
inline constexpr int surfaceHeight = panel::designHeight;

//==============================================================================
// The logo at the top left, its menu lying transparently over it. The logo is drawn at
// logoScale of its own size from the menu's top left corner; logoArea holds both.
inline constexpr Box logoMenu { 20, 16, 206, 60 };
inline constexpr float logoScale = 0.24f;
inline constexpr Box logoArea { 15, 10, 225, 70 };

//==============================================================================
// The preset bar: the preset menu centred at the top, with square buttons of its height
// on both sides. "HQ" sits 2 pixels higher than the others, level with their glyphs.
inline constexpr Box presetMenu { surfaceWidth / 2 - 450 / 2, 6, 450, 54 };
inline constexpr int presetButtonSide = presetMenu.height;

constexpr Box squareLeftOf (Box b, int raisedBy = 0)
{
    return { b.x - presetButtonSide, presetMenu.y - raisedBy, presetButtonSide, presetButtonSide };
}

constexpr Box squareRightOf (Box b)
{
    return { b.getRight(), presetMenu.y, presetButtonSide, presetButtonSide };
}

inline constexpr Box prevButton  = squareLeftOf (presetMenu);
inline constexpr Box nextButton  = squareRightOf (presetMenu);
inline constexpr Box saveButton  = squareRightOf (nextButton);
inline constexpr Box delButton   = squareRightOf (saveButton);
inline constexpr Box resetButton = squareLeftOf (prevButton);
inline constexpr Box randButton  = squareLeftOf (resetButton);
inline constexpr Box hqButton    = squareLeftOf (randButton, 2);

/** Everything of the preset bar, from "HQ" to "Delete". */
inline constexpr Box presetBar { hqButton.x, hqButton.y, delButton.getRight() - hqButton.x,
                                 presetMenu.getBottom() - hqButton.y };

/** The news bell overlaps the end of the bar. */
inline constexpr Box newsBell { delButton.getRight() - 20, -8, 80, 80 };

/** The version line under the preset menu. */
inline constexpr Box pluginVersion { surfaceWidth / 2 - 496 / 2, 46, 496, presetButtonSide };

//==============================================================================
// The faceplate picture, centred on the surface, and what is drawn on it.
inline constexpr int faceplateWidth = 1203, faceplateHeight = 1020;
inline constexpr Box faceplate { surfaceWidth / 2 - faceplateWidth / 2, surfaceHeight / 2 - faceplateHeight / 2,
                                 faceplateWidth, faceplateHeight };

/** The large knobs, at the size of one frame of the knob strip. */
inline constexpr int largeKnobWidth = 184, largeKnobHeight = 183;
inline constexpr Box blendSlider    { 1083, 222, largeKnobWidth, largeKnobHeight };
inline constexpr Box feedbackSlider { 1083, 502, largeKnobWidth, largeKnobHeight };
inline constexpr Box delaySlider    { 1083, 801, largeKnobWidth, largeKnobHeight };

/** The power LED, one frame of the LED strip, above the footswitch's shaft. */
inline constexpr Box powerLedAnimation { 286, 606, 48, 47 };

/** The switches, at the size of their pictures. */
inline constexpr Box powerSwitch { 247, 841, 108, 100 };
inline constexpr Box boostSwitch { 574, 89, 218, 82 };
inline constexpr Box modeSwitch  { 1051, 89, 218, 82 };

//==============================================================================
// The bottom strip under the faceplate: one-line captions, each with its small knob or
// toggle centred 6 pixels under it (knobs 2 pixels, toggles 1 pixel left of centre).
inline constexpr int stripLabelY = 1120, stripLabelWidth = 111, stripLabelHeight = 24;
inline constexpr int stripControlSize = 34, stripControlGap = 6, stripToggleSpacing = 30;

constexpr Box stripLabel (int labelX)
{
    return { labelX, stripLabelY, stripLabelWidth, stripLabelHeight };
}

constexpr Box stripControl (int labelX, double leftOfCentre)
{
    return { (int) ((double) labelX + stripLabelWidth / 2.0 - stripControlSize / 2.0 - leftOfCentre),
             stripLabelY + stripLabelHeight + stripControlGap, stripControlSize, stripControlSize };
}

constexpr Box stripKnob (int labelX)   { return stripControl (labelX, 2.0); }
constexpr Box stripToggle (int labelX) { return stripControl (labelX, 1.0); }

// The gain and mix captions around the centre; the ducking, modulation and spread ones
// against the faceplate's right edge (ducking a little apart); the toggles from its left.
inline constexpr int outputGainX = surfaceWidth / 2 - 56;
inline constexpr int inputGainX  = outputGainX - stripLabelWidth;
inline constexpr int mixX        = outputGainX + stripLabelWidth;
inline constexpr int spreadX     = faceplate.getRight() - stripLabelWidth;
inline constexpr int modulationX = spreadX - stripLabelWidth;
inline constexpr int duckingX    = (int) ((double) modulationX - 1.15 * stripLabelWidth);
inline constexpr int delayExtX   = faceplate.x;
inline constexpr int stereoX     = delayExtX + stripLabelWidth + stripToggleSpacing;
inline constexpr int syncX       = stereoX + stripLabelWidth + stripToggleSpacing;

//==============================================================================
/** Every control of the panel by its component name, where it lies on the surface. */
struct Place
{
    const char* name;
    Box box;
};

inline constexpr Place places[] = {
    { "Plugin BG",         faceplate },
    { "logoMenu",          logoMenu },
    { "presetMenu",        presetMenu },
    { "prevButton",        prevButton },
    { "nextButton",        nextButton },
    { "saveButton",        saveButton },
    { "delButton",         delButton },
    { "resetButton",       resetButton },
    { "randButton",        randButton },
    { "hqButton",          hqButton },
    { "pluginVersion",     pluginVersion },
    { "blendSlider",       blendSlider },
    { "feedbackSlider",    feedbackSlider },
    { "delaySlider",       delaySlider },
    { "powerLedAnimation", powerLedAnimation },
    { "powerSwitch",       powerSwitch },
    { "boostSwitch",       boostSwitch },
    { "modeSwitch",        modeSwitch },
    { "inputGainLabel",    stripLabel (inputGainX) },
    { "inputGainKnob",     stripKnob (inputGainX) },
    { "outputGainLabel",   stripLabel (outputGainX) },
    { "outputGainKnob",    stripKnob (outputGainX) },
    { "mixLabel",          stripLabel (mixX) },
    { "mixKnob",           stripKnob (mixX) },
    { "duckingLabel",      stripLabel (duckingX) },
    { "duckingKnob",       stripKnob (duckingX) },
    { "modulationLabel",   stripLabel (modulationX) },
    { "modulationKnob",    stripKnob (modulationX) },
    { "spreadLabel",       stripLabel (spreadX) },
    { "spreadKnob",        stripKnob (spreadX) },
    { "delayExtLabel",     stripLabel (delayExtX) },
    { "delayExtButton",    stripToggle (delayExtX) },
    { "stereoLabel",       stripLabel (stereoX) },
    { "stereoButton",      stripToggle (stereoX) },
    { "syncLabel",         stripLabel (syncX) },
    { "syncButton",        stripToggle (syncX) },
};

} // namespace orvalis::panelLayout
