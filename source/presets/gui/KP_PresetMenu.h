#pragma once

#include "editor/widgets/KP_ComboBox.h"
#include "presets/KP_PresetList.h"

#include <functional>

namespace orvalis
{

/** The box in the middle of the preset bar: shows the current preset's name (with "*"
    while it is modified) and, when clicked, the preset library as nested sub-menus built
    from the disk at that moment, then "Open presets folder". Its own item list stays
    empty: a chosen preset is shown by setting the box's text, and the change
    notification makes the panel load it. Keys never change the preset. */
class KP_PresetMenu final : public KP_ComboBox
{
public:
    KP_PresetMenu();
    ~KP_PresetMenu() override;

    void showPopup() override;
    bool keyPressed (const juce::KeyPress&) override { return false; }

    /** The popup as it would be shown, after rescanning the folder. */
    juce::PopupMenu createPopup();

    /** Acts on a popup result: a preset (id = position + 1) is selected, -1 opens the
        presets folder, -2 restores the factory presets, 0 does nothing. */
    void popupResult (int result);

    /** Shows list position i (asynchronous notification, so the panel loads it when the
        text changes). A position outside the list shows the empty text. */
    void selectPosition (int position);

    /** Shows the list's current preset by name, without "*" (asynchronous notification);
        used for a preset that is not at a list position, such as one saved outside the
        library. */
    void showCurrentPreset();

    /** Shows the current name with "*" after it while modified. */
    void setPresetModifiedShown (bool modified);
    bool isModifiedShown() const noexcept { return modifiedShown; }

    KP_PresetList list;
    /** "Open presets folder" and "Restore factory presets": the preset bar provides them. */
    std::function<void (const juce::File&)> openFolder;
    std::function<void()> restoreFactory;

private:
    void addItems (juce::PopupMenu&, const std::vector<KP_PresetTree::Item>&) const;

    bool modifiedShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_PresetMenu)
};

} // namespace orvalis
