#pragma once

#include "editor/widgets/KP_PopupBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orvalis
{

/** A combo box that never takes the keyboard (so the host keeps it) and can show a help
    bubble below itself after the mouse rests on it for 500 ms. */
class KP_ComboBox : public juce::ComboBox,
                    public juce::Timer
{
public:
    using menuHelpPopupDisplayComponent = KP_PopupBubble;

    explicit KP_ComboBox (const juce::String& nameOfComponent = {});
    ~KP_ComboBox() override;

    juce::String helpText;
    bool smallHelpFont = false;
    juce::Component* popupParent = nullptr;
    bool popupEnabled = true;

    KP_PopupBubble* getPopup() const noexcept { return helpPopup.get(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void timerCallback() override;

private:
    std::unique_ptr<KP_PopupBubble> helpPopup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_ComboBox)
};

} // namespace orvalis
