#pragma once

#include "editor/widgets/KP_ComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace orvalis
{

/** The maker's logo at the top left of the panel, with a menu lying transparently over
    it: web links, About, Settings and the window size. */
class KP_LogoMenu : public juce::Component,
                    private juce::ComboBox::Listener
{
public:
    KP_LogoMenu();
    ~KP_LogoMenu() override;

    void resized() override;

    /** Menu item ids. */
    enum Item
    {
        website = 1, manual = 2, about = 4, settings = 5,
        youTube = 100, facebookPage = 101, facebookGroup = 102, userArea = 103,
        sizeSmall = 203, sizeDefault = 204, sizeBig = 205
    };

    /** The web address an item opens, or nullptr. */
    static const char* urlFor (int itemId);

    /** Acts on a menu item id (web links, About, Settings, Size). */
    void handleMenuItem (int itemId);

    /** What the items do; the panel provides them. Each may be empty, which makes its
        item do nothing; without openUrl a link opens in the default browser. */
    struct Hooks
    {
        std::function<void (int width, int height)> setEditorSize;
        std::function<void()> showAbout, showSettings;
        std::function<void (const juce::URL&)> openUrl;
    };
    Hooks hooks;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void buildMenu();

    std::unique_ptr<juce::Drawable> logo;
    KP_ComboBox menu { "logoMenu" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_LogoMenu)
};

} // namespace orvalis
