#pragma once

#include "contextmenu/KP_ControlContextualMenu.h"
#include "editor/widgets/KnobDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** What every knob of the panel shares: it is bound to one parameter (range 0 to 1, the
    parameter's normalised value, shown and typed in the parameter's own text), turns by
    KnobDrag, never takes the keyboard (except while its value field is open), opens the
    parameter's menu on a menu click, and opens a value field on a Shift double click. */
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

    /** Opens a text field over the knob, showing the value's text, that takes a typed
        value: in the units the knob shows, with or without them. Return applies it (the
        untouched text keeps the value exactly as it is); text that holds no value puts the
        current value back into the field. Escape or leaving the field changes nothing. */
    void showValueEditor();
    /** The value field, once opened (it lies over the knob, in the knob's parent). */
    juce::TextEditor* getValueEditor() const noexcept { return valueEditor.get(); }

protected:
    /** True when a press with these keys opens the menu (and the menu is enabled). */
    bool opensContextMenu (const juce::ModifierKeys&) const;
    /** Which presses open the menu: by default the right button or Ctrl-click. */
    virtual bool isContextMenuClick (const juce::ModifierKeys& mods) const { return isMenuClick (mods); }
    /** Called just before the menu opens. */
    virtual void contextMenuOpening() {}
    /** A double click with Shift held: opens the value field. */
    virtual void shiftDoubleClicked() { showValueEditor(); }
    bool isEditingValue() const { return valueEditor != nullptr && valueEditor->isVisible(); }

    KP_FloatParameterBase& parameter;

private:
    void applyTypedValue();

    std::unique_ptr<KP_ControlContextualMenu> contextMenu;
    KnobDrag drag;
    std::unique_ptr<juce::TextEditor> valueEditor;
    juce::String shownText;  // what the value field opened with

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_Knob)
};

} // namespace orvalis
