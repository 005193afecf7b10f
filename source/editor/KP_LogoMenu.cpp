/*
 * Shows the logo with a transparent combo box laid over it, so clicking the logo opens a menu. A
 * choice reaches comboBoxChanged, which passes the id to handleMenuItem and then resets the
 * selection to none. handleMenuItem opens the item's web address through the openUrl hook or the
 * default browser, or else calls the matching hook for About, Settings or a size. The owner fills
 * the hooks after construction.
 */
#include "editor/KP_LogoMenu.h"

#include "editor/lookandfeel/PanelAssets.h"
#include "editor/PanelLayout.h"
#include "editor/lookandfeel/PanelColours.h"

namespace orvalis
{

KP_LogoMenu::KP_LogoMenu()
{
    setName ("logoArea");
    // Clicks go through to children only: the menu takes them, the logo area itself does not.
    setInterceptsMouseClicks (false, true);

    logo = panel::createLogo();
    if (logo != nullptr)
    {
        logo->setName ("logo");
        // The logo's black fills are recoloured to the panel's accent.
        logo->replaceColour (juce::Colours::black, panelColours::accent);
        logo->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*logo);
    }

    menu.hoverHelp.enabled = false;
    for (auto id : { juce::ComboBox::backgroundColourId, juce::ComboBox::outlineColourId,
                     juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        menu.setColour (id, juce::Colours::transparentBlack);
    menu.setColour (juce::ComboBox::textColourId, panelColours::accent);
    menu.addListener (this);
    addAndMakeVisible (menu);

    buildMenu();
}

KP_LogoMenu::~KP_LogoMenu() = default;

void KP_LogoMenu::resized()
{
    const auto origin = juce::Point<int> (panelLayout::logoArea.x, panelLayout::logoArea.y);
    // The layout's boxes are in panel coordinates; subtracting the logo area's origin makes them
    // local to this component.
    const auto menuBounds = panelLayout::logoMenu.toRectangle() - origin;

    if (logo != nullptr)
    {
        const auto natural = logo->getDrawableBounds();
        // The logo is fitted, centred and in proportion, into a box of its natural size times
        // logoScale whose top-left is the menu's top-left, so the menu lies over it.
        logo->setTransformToFit (juce::Rectangle<float> ((float) menuBounds.getX(), (float) menuBounds.getY(),
                                                         natural.getWidth() * panelLayout::logoScale,
                                                         natural.getHeight() * panelLayout::logoScale),
                                 juce::RectanglePlacement::centred);
    }
    menu.setBounds (menuBounds);
}

void KP_LogoMenu::buildMenu()
{
    auto* root = menu.getRootMenu();
    root->addItem (website, "Visit Orvalis Website");
    root->addItem (manual, "Open Online Manual");
    root->addSeparator();

    juce::PopupMenu online;
    online.addItem (youTube, "Orvalis YouTube");
    online.addItem (facebookPage, "Facebook Page");
    online.addItem (facebookGroup, "Facebook User Group");
    online.addItem (userArea, "Orvalis User Area");
    root->addSubMenu ("Orvalis Online", online);
    root->addSeparator();
    root->addItem (about, "About");
    root->addSeparator();
    root->addItem (settings, "Settings");
    root->addSeparator();

    juce::PopupMenu size;
    size.addItem (sizeSmall, "Small");
    size.addItem (sizeDefault, "Default");
    size.addItem (sizeBig, "Big");
    root->addSubMenu ("Size", size);
}

const char* KP_LogoMenu::urlFor (int itemId)
{
    switch (itemId)
    {
        case website:       return "https://orvalis.com";
        case manual:        return "https://orvalis.com/manuals/Hollowtide_Manual.pdf";
        case youTube:       return "https://www.youtube.com/@orvalis";
        case facebookPage:  return "https://www.facebook.com/orvalis";
        case facebookGroup: return "https://www.facebook.com/groups/orvalis.users";
        case userArea:      return "https://orvalis.com/account";
        default:            return nullptr;
    }
}

void KP_LogoMenu::comboBoxChanged (juce::ComboBox*)
{
    const int id = menu.getSelectedId();
    // Id 0 is no selection; it also arrives back here after the asynchronous reset below, and must
    // do nothing.
    if (id == 0)
        return;

    handleMenuItem (id);
    // Clearing the selection lets the same item be picked again; otherwise choosing the item
    // already selected would not count as a change.
    menu.setSelectedId (0, juce::sendNotificationAsync);
}

void KP_LogoMenu::handleMenuItem (int itemId)
{
    if (auto* url = urlFor (itemId))
    {
        if (hooks.openUrl)
            hooks.openUrl (juce::URL (url));
        else
            juce::URL (url).launchInDefaultBrowser();
        return;
    }

    switch (itemId)
    {
        case about:       if (hooks.showAbout) hooks.showAbout(); break;
        case settings:    if (hooks.showSettings) hooks.showSettings(); break;
        case sizeSmall:   if (hooks.setEditorSize) hooks.setEditorSize (466, 400); break;
        case sizeDefault: if (hooks.setEditorSize) hooks.setEditorSize (700, 600); break;
        case sizeBig:     if (hooks.setEditorSize) hooks.setEditorSize (1050, 900); break;
        default: break;
    }
}

} // namespace orvalis
