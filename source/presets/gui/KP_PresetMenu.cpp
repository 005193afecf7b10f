/*
 * Builds the preset popup from a fresh scan of the disk each time it opens, and turns a picked
 * item into a selection. A picked preset goes through the list's select and then setText with an
 * asynchronous notification, so the load happens later in the change callback. Opening the folder
 * and restoring factory presets go to callbacks the owner sets.
 */
#include "presets/gui/KP_PresetMenu.h"

namespace orvalis
{

KP_PresetMenu::KP_PresetMenu() : KP_ComboBox ("presetMenu")
{
    setTextWhenNothingSelected ("Default");
}

KP_PresetMenu::~KP_PresetMenu() = default;

void KP_PresetMenu::addItems (juce::PopupMenu& menu, const std::vector<KP_PresetTree::Item>& items) const
{
    for (const auto& item : items)
    {
        if (item.isFolder())
        {
            juce::PopupMenu sub;
            // Sub-menus take the box's look-and-feel, as the top menu does.
            sub.setLookAndFeel (&getLookAndFeel());
            addItems (sub, item.subItems);
            menu.addSubMenu (item.name, sub);
        }
        else
        {
            // Ticked when id - 1 equals currentIndex: currentIndex 2 ticks id 3, and with
            // currentIndex -1 (current file no longer listed) no item is ticked.
            menu.addItem (item.itemId, item.name, true, item.itemId - 1 == list.currentIndex);
        }
    }
}

juce::PopupMenu KP_PresetMenu::createPopup()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    // rescan also finds currentIndex again from the current file, so the tick follows that file
    // after outside changes to the folder.
    const auto tree = list.rescan();
    addItems (menu, tree.items);
    menu.addSeparator();
    menu.addItem (KP_PresetTree::openPresetsFolderItemId, KP_PresetTree::openPresetsFolderText);
    menu.addItem (KP_PresetTree::restoreFactoryItemId, KP_PresetTree::restoreFactoryText);
    return menu;
}

void KP_PresetMenu::showPopup()
{
    // The menu answers later, and the box may be deleted by then; the callback returns early when
    // it is.
    juce::Component::SafePointer<KP_PresetMenu> safeThis (this);

    createPopup().showMenuAsync (juce::PopupMenu::Options()
                                     .withTargetComponent (this)
                                     .withMinimumWidth (getWidth())
                                     .withMaximumNumColumns (1)
                                     .withStandardItemHeight (40)
                                     .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards),
                                 [safeThis] (int result)
                                 {
                                     if (safeThis == nullptr)
                                         return;
                                     safeThis->hidePopup();
                                     safeThis->popupResult (result);
                                 });
}

void KP_PresetMenu::popupResult (int result)
{
    // Ids above 0 are presets (id 5 selects position 4); 0, a dismissed popup, matches no branch
    // and does nothing.
    if (result > 0)
        selectPosition (result - 1);
    else if (result == KP_PresetTree::openPresetsFolderItemId && openFolder != nullptr)
        openFolder (juce::File::isAbsolutePath (list.presetFolder) ? juce::File (list.presetFolder) : juce::File());
    else if (result == KP_PresetTree::restoreFactoryItemId && restoreFactory != nullptr)
        restoreFactory();
}

void KP_PresetMenu::selectPosition (int position)
{
    list.select (position);
    modifiedShown = false;
    // A position outside the list sets the empty text.
    setText (list.getName (position), juce::sendNotificationAsync);
}

void KP_PresetMenu::showCurrentPreset()
{
    modifiedShown = false;
    setText (list.getCurrentName(), juce::sendNotificationAsync);
}

void KP_PresetMenu::setPresetModifiedShown (bool modified)
{
    modifiedShown = modified;
    // With no preset chosen the sound being edited is the default one: "Default*", never
    // a lone "*".
    auto name = list.getCurrentName();
    if (name.isEmpty() && modified)
        name = getTextWhenNothingSelected();
    setText (name + (modified ? "*" : ""), juce::sendNotificationAsync);
}

} // namespace orvalis
