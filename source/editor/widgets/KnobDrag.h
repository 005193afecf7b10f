#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

/** How a knob of the panel follows a vertical drag and the mouse wheel. The drag is
    measured in screen pixels, not in the panel's scaled ones, so a full sweep takes the
    same hand movement at every editor size. Shift (or Ctrl) turns ten times finer, and
    may be pressed or released in the middle of a drag. */
class KnobDrag
{
public:
    /** Screen pixels for a sweep from one end to the other. */
    static constexpr double fullSweepPixels = 125.0;
    /** How much finer Shift (or Ctrl) turns a drag or a wheel step. */
    static constexpr double fineFactor = 10.0;

    static bool isFine (const juce::ModifierKeys& mods) noexcept { return mods.isShiftDown() || mods.isCtrlDown(); }

    /** Remembers where a drag starts; end() forgets it. */
    void begin (const juce::MouseEvent& e) { lastScreenY = screenY (e); active = true; }
    void end() noexcept { active = false; }
    bool isActive() const noexcept { return active; }

    /** The knob's value after the mouse moved to e: up turns it clockwise. */
    double valueAfter (juce::Slider& knob, const juce::MouseEvent& e)
    {
        const auto y = screenY (e);
        const auto moved = (double) (lastScreenY - y);
        lastScreenY = y;
        const auto pixels = fullSweepPixels * (isFine (e.mods) ? fineFactor : 1.0);
        const auto proportion = knob.valueToProportionOfLength (knob.getValue()) + moved / pixels;
        return knob.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion));
    }

    /** The wheel movement to hand to the slider: a tenth of it with Shift (or Ctrl). */
    static juce::MouseWheelDetails wheelFor (const juce::MouseEvent& e, juce::MouseWheelDetails wheel)
    {
        if (isFine (e.mods))
        {
            wheel.deltaX /= (float) fineFactor;
            wheel.deltaY /= (float) fineFactor;
        }
        return wheel;
    }

private:
    static float screenY (const juce::MouseEvent& e)
    {
        return e.eventComponent != nullptr ? e.eventComponent->localPointToGlobal (e.position).y : e.position.y;
    }

    float lastScreenY = 0.0f;
    bool active = false;
};

} // namespace orvalis
