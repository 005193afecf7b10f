// The news bell in the editor, fed by a store that a real local server filled.
#include "NewsServer.h"
#include "TempHome.h"

#include "newsfeed/gui/KP_NewsFeedComponent.h"
#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Three items listed newest first, with IDs falling from 30. The first carries the tag
// "hollowtide" and the other two carry "news"; the seen-menu test relies on that split to expect a
// star on the first and grey text on the rest.
const char* const threeItems = R"([
  { "id": 30, "title": "Hollowtide 1.2", "url": "https://orvalis.example/30", "tags": "hollowtide" },
  { "id": 29, "title": "Summer sale", "url": "https://orvalis.example/29", "tags": "news" },
  { "id": 28, "title": "Studio tips", "url": "https://orvalis.example/28", "tags": "news" }
])";

// One popup menu item, reduced to what the tests compare: its text, its item ID, whether it has an
// image, and its colour.
struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool hasIcon = false;
    juce::Colour colour;
};

// Visits the menu's top-level items in order using JUCE's MenuItemIterator. hasIcon is true for
// any image at all, so a star and a dot both count.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.text, item.itemID, item.image != nullptr, item.colour });
    }
    return entries;
}

// Runs the message loop on the calling thread for the given time, so timers, async callbacks and
// an open popup menu all get their turn.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// TempHome gives each test a settings folder of its own. opened collects every address the stubbed
// bell would have sent to a browser.
class NewsBellTest : public ::testing::Test
{
protected:
    TempHome home;
    std::vector<juce::String> opened;

    void stubBrowser (KP_NewsFeedComponent& bell)
    {
        // The chosen item's address is recorded instead of opened; returning true reports it as
        // opened, as the real opener would for an accepted link.
        bell.openLink = [this] (const juce::String& url) { opened.push_back (url); return true; };
    }

    static bool waitForNews (KP_NewsfeedProcessor& store)
    {
        // Pumps in 20 ms slices for up to 15 s. The flag is read once more after the loop, so data
        // that lands in the last slice still counts.
        const auto end = juce::Time::getMillisecondCounter() + 15000;
        while (! store.newDataReady && juce::Time::getMillisecondCounter() < end)
            pumpMessages (20);
        return store.newDataReady;
    }
};
} // namespace

TEST_F (NewsBellTest, FirstRunThenSeenMenuMarksGeneralItemsRead)
{
    NewsServer server (home.folder(), 200, threeItems);
    // Written before the processor is constructed, so the server's address is already in place
    // when the processor's store starts fetching.
    writeNewsServiceFile (home.settingsFolder(), server.address());
    HollowtideAudioProcessor processor;
    ASSERT_TRUE (waitForNews (processor.getNewsfeed()));

    KP_NewsFeedComponent bell;
    stubBrowser (bell);
    bell.setBounds (0, 0, 80, 80);
    // In an 80 px bell the badge is a 26 px square at (40, 4): its left edge is at the middle,
    // just below the top.
    EXPECT_EQ (bell.badge.getBounds(), juce::Rectangle<int> (40, 4, 26, 26));

    bell.updateFromStore (processor.getNewsfeed());
    EXPECT_EQ (bell.badge.count, 3);

    auto entries = entriesOf (bell.createNewsMenu());
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].text, "Hollowtide 1.2");
    // Item IDs start at 1, newest first. ID 0 is what a dismissed menu reports, and menuItemChosen
    // (0) opens nothing.
    EXPECT_EQ (entries[0].id, 1);
    for (const auto& entry : entries)
        EXPECT_TRUE (entry.hasIcon) << entry.text << ": unread items carry a star or a dot";

    // The menu open on screen for two seconds counts as seen.
    juce::Component parent;
    parent.setBounds (0, 0, 200, 200);
    parent.addAndMakeVisible (bell);
    parent.addToDesktop (0);
    parent.setVisible (true);
    bell.showNewsMenu();
    // The menu has to stay on screen for more than two seconds to count as seen; 2300 ms leaves a
    // margin, and the 50 ms after dismissing lets the close be handled.
    pumpMessages (2300);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    EXPECT_TRUE (bell.menuSeen);

    bell.updateFromStore (processor.getNewsfeed());
    EXPECT_EQ (bell.badge.count, 0);

    entries = entriesOf (bell.createNewsMenu());
    ASSERT_EQ (entries.size(), 3u);
    // Item 0 is the one tagged "hollowtide". It stays marked after being seen; the two general
    // items lose their icon and turn grey.
    EXPECT_TRUE (entries[0].hasIcon) << "the item for this plug-in keeps its star";
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_FALSE (entries[i].hasIcon) << entries[i].text;
        EXPECT_EQ (entries[i].colour, juce::Colour (0xffacacac)) << "read general news is grey";
    }

    // The read state is stored: every item in newsfeed.xml carries newsRead="1".
    const auto file = juce::parseXML (home.settingsFolder().getChildFile ("newsfeed.xml"));
    ASSERT_NE (file, nullptr);
    for (auto* item : file->getChildIterator())
        EXPECT_EQ (item->getStringAttribute ("newsRead"), "1");

    // Seeing the menu again in the same editor changes nothing more.
    bell.updateFromStore (processor.getNewsfeed());
    EXPECT_EQ (bell.badge.count, 0);
    parent.removeFromDesktop();
}

TEST_F (NewsBellTest, ChoosingAnItemOpensItsWebLinkOnly)
{
    KP_NewsFeedComponent bell;
    stubBrowser (bell);
    // The first address already carries its tracking query. The second has a scheme other than
    // http or https.
    bell.newsItems = { { 1, "A", "https://orvalis.example/1?utm_source=hollowtide&utm_medium=newsfeed&utm_campaign=plugin_newsfeed", "news", false, false },
                       { 2, "B", "javascript:alert(1)", "news", false, false } };

    EXPECT_TRUE (bell.menuItemChosen (1));
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_TRUE (opened[0].endsWith ("&utm_medium=newsfeed&utm_campaign=plugin_newsfeed"));
    EXPECT_FALSE (bell.menuItemChosen (0)) << "dismissed";

    // The real opener refuses anything but http and https.
    KP_NewsFeedComponent realBell;
    realBell.newsItems = bell.newsItems;
    EXPECT_FALSE (realBell.menuItemChosen (2));
    EXPECT_FALSE (realBell.menuItemChosen (7)) << "beyond the list: an empty address, never opened";
}

TEST_F (NewsBellTest, NoNewsToDisplay)
{
    KP_NewsFeedComponent bell;
    stubBrowser (bell);
    const auto entries = entriesOf (bell.createNewsMenu());
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].text, "No news to display");
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_FALSE (bell.menuItemChosen (1));
    EXPECT_TRUE (opened.empty());
}

TEST_F (NewsBellTest, BadgeDrawsTheCountOnlyWhenPositive)
{
    notificationIcon badge;
    badge.setBounds (0, 0, 26, 26);

    // Takes a 1:1 snapshot of the 26 × 26 badge (676 pixels) and counts the clearly red ones: red
    // above 150, green below 80.
    const auto redPixels = [&badge]
    {
        const auto image = badge.createComponentSnapshot (badge.getLocalBounds(), true, 1.0f);
        int red = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getRed() > 150 && image.getPixelAt (x, y).getGreen() < 80)
                    ++red;
        return red;
    };

    EXPECT_EQ (redPixels(), 0);
    badge.count = 3;
    // A count of 3 must paint more than 200 red pixels, close to a third of the badge. A count of
    // 0 paints none.
    EXPECT_GT (redPixels(), 200);
}
