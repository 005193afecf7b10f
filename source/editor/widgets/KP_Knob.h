#pragma once

#include "contextmenu/KP_ControlContextualMenu.h"
#include "editor/widgets/KnobDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** What every knob of the panel shares: it is bound to one parameter (range 0 to 1, the
    parameter's normalised value, shown and typed in the parameter's own text), turns by
    KnobDrag, never takes the keyboard, opens the parameter's menu on a menu click, and
    ignores a Shift double click (the large knobs use it to open a value field). */
class KP_Knob : public juce::Slider
{
public:
    explicit KP_Knob (juce::AudioProcessorParameter& parameter);
    ~KP_Knob() override;

    bool contextMenuEnabled = true;

    KP_FloatParameterBase& getParameter() const noexcept { return parameter; }
    KP_ControlContextualMenu& getContextMenu() noexcept { return *contextMenu; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;

protected:
    /** True when a press with these keys opens the menu (and the menu is enabled). */
    bool opensContextMenu (const juce::ModifierKeys&) const;
    /** Which presses open the menu: by default the right button or Ctrl-click. */
    virtual bool isContextMenuClick (const juce::ModifierKeys& mods) const { return isMenuClick (mods); }
    /** Called just before the menu opens. */
    virtual void contextMenuOpening() {}
    /** A double click with Shift held. */
    virtual void shiftDoubleClicked() {}

    KP_FloatParameterBase& parameter;

private:
    std::unique_ptr<KP_ControlContextualMenu> contextMenu;
    KnobDrag drag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_Knob)
};

} // namespace orvalis
