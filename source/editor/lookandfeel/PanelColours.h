#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis::panelColours
{

/** Every colour the panel draws with, by what it is for. The faceplate itself is a
    picture; these are the colours of what is drawn over it. */

inline const juce::Colour accent { 0xfff0e9de }; // cream: text, glyphs, knob rings, lit toggles
inline const juce::Colour grey   { 0xff3f3f3f }; // the ground of menus, bubbles and text fields
inline const juce::Colour dark   { 0xff171819 }; // knob discs, unlit toggles, the panel without its picture

/** Menus, bubbles and text fields lie over the panel a touch see-through: the accent and
    the grey at this alpha. */
inline constexpr juce::uint8 popupAlpha = 0xf2;
inline const juce::Colour popupGround = grey.withAlpha (popupAlpha);
inline const juce::Colour popupAccent = accent.withAlpha (popupAlpha);

inline const juce::Colour textFieldHighlight { 0xffdedddd };
inline const juce::Colour textFieldOutline   { 0xff313030 };
inline const juce::Colour menuSeparatorShade { 0x33000000 };
inline const juce::Colour menuSeparatorLight { 0x66ffffff };

inline const juce::Colour toggleOutline     = accent.withAlpha ((juce::uint8) 0xb3); // a little dimmed
inline const juce::Colour oversamplingOff   = accent.withAlpha ((juce::uint8) 0x80); // "HQ" while off
inline const juce::Colour aboutShade        { 0x33000000 }; // over the panel behind the about box
inline const juce::Colour aboutGround       { 0xff393a3c };
inline const juce::Colour resizerLight      { 0xffe8e0cb };
inline const juce::Colour resizerDark       { 0xff2b302c };

/** The small knobs' pointer: their fill colour at this alpha. */
inline constexpr juce::uint8 knobPointerAlpha = 0xe6;

/** Gives a look and feel the panel's menu, bubble and text-field colours. Every look
    and feel that can draw a menu or a bubble of the panel starts from these, so a menu
    looks the same whichever control opened it. */
void applyPopupColours (juce::LookAndFeel&);

} // namespace orvalis::panelColours
