// The news store's read-state bookkeeping against real files. The download is stood in
// for by filling the thread's result directly, so each run is exactly reproducible.
#include "TempHome.h"

#include "newsfeed/KP_NewsfeedProcessor.h"

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Each test gets its own temporary home, so the news file starts absent and no test sees another
// test's writes.
class NewsfeedStoreTest : public ::testing::Test
{
protected:
    // Declared before file because members are built in declaration order, and file's initializer
    // calls home.folder().
    TempHome home;
    juce::File file = home.folder().getChildFile ("Settings/newsfeed.xml");

    // Only the Settings folder is made, not the file, so a test meets no read states unless it
    // writes them itself.
    void SetUp() override { file.getParentDirectory().createDirectory(); }

    // Builds one item per id, in the order given. Even ids get the category "news" and odd ids the
    // other one. The fifth value is always false and the last is true for odd ids, so {9, 8} gives
    // 9 with true and 8 with false.
    static std::vector<NewsItem> items (std::initializer_list<int> ids)
    {
        std::vector<NewsItem> result;
        for (auto id : ids)
            result.push_back ({ id, "Item " + juce::String (id), "https://orvalis.example/" + juce::String (id),
                                id % 2 == 0 ? "news" : "hollowtide", false, id % 2 != 0 });
        return result;
    }

    /** One plug-in start: a store whose download delivered these items. */
    std::unique_ptr<KP_NewsfeedProcessor> run (std::initializer_list<int> ids, const juce::File& where)
    {
        // Each call makes a new store, standing for a fresh plug-in start. Only the file carries
        // state from one call to the next.
        auto store = std::make_unique<KP_NewsfeedProcessor>();
        // Set before the timer callback, because that callback is where the file is read and, on a
        // first run, written.
        store->newsFile = where.getFullPathName();
        store->thread.newsItems = items (ids);
        // With the download marked done, the timer callback takes the items filled in just above,
        // and no network is involved.
        store->thread.downloadDone = true;
        store->timerCallback();
        // Every run is expected to publish the items, whether or not the file could be used.
        EXPECT_TRUE (store->newDataReady);
        return store;
    }

    std::unique_ptr<KP_NewsfeedProcessor> run (std::initializer_list<int> ids) { return run (ids, file); }

    // Writes a NEWSFEED document with one NEWS_ITEM per entry, in the given order. Read flags are
    // written as "1" or "0", and isForThisPlugin is always 0. A failed write ends only this
    // helper, because a fatal assertion in a void helper returns from the helper alone.
    void writeFile (std::initializer_list<std::pair<int, bool>> entries)
    {
        juce::XmlElement root ("NEWSFEED");
        for (const auto& [id, read] : entries)
        {
            auto* e = root.createNewChildElement ("NEWS_ITEM");
            e->setAttribute ("newsID", id);
            e->setAttribute ("newsRead", read ? "1" : "0");
            e->setAttribute ("isForThisPlugin", 0);
        }
        ASSERT_TRUE (root.writeTo (file));
    }

    // Returns newsID and newsRead as raw strings, in document order. A missing or unparsable file
    // gives an empty list, which the tests read as "no entries".
    std::vector<std::pair<juce::String, juce::String>> fileEntries()
    {
        std::vector<std::pair<juce::String, juce::String>> result;
        if (auto root = juce::parseXML (file))
            for (auto* child : root->getChildIterator())
                result.emplace_back (child->getStringAttribute ("newsID"), child->getStringAttribute ("newsRead"));
        return result;
    }
};
} // namespace

TEST_F (NewsfeedStoreTest, FirstAndSecondRun)
{
    // With no file yet, all three delivered items count as unread. The run writes them with read
    // "0" in delivery order, after an XML header that ends in CRLF.
    auto first = run ({ 9, 8, 7 });
    EXPECT_EQ (first->unreadCount, 3);
    EXPECT_TRUE (first->hasUnread);
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (fileEntries(), (std::vector<std::pair<juce::String, juce::String>> { { "9", "0" }, { "8", "0" }, { "7", "0" } }));

    // The second start reads the file the first one wrote, where every flag is still "0".
    auto second = run ({ 9, 8, 7 });
    EXPECT_EQ (second->unreadCount, 3) << "nothing was marked read yet";

    // Marking rewrites each listed item with "1" and clears both the count and the flag.
    second->markAllNewsRead();
    EXPECT_EQ (second->unreadCount, 0);
    EXPECT_FALSE (second->hasUnread);
    EXPECT_EQ (fileEntries(), (std::vector<std::pair<juce::String, juce::String>> { { "9", "1" }, { "8", "1" }, { "7", "1" } }));

    // A third start finds every delivered id marked read in the file.
    EXPECT_EQ (run ({ 9, 8, 7 })->unreadCount, 0);
}

TEST_F (NewsfeedStoreTest, ChangedListCountsTheItemsTheFileDoesNotKnow)
{
    writeFile ({ { 9, true }, { 8, true }, { 7, true } });
    const auto before = file.loadFileAsString();

    // The first id changed (10 against 9), so only ids missing from the file count. 9 and 8 are
    // known and 10 is not, which gives 1.
    auto store = run ({ 10, 9, 8 });
    EXPECT_EQ (store->unreadCount, 1);
    EXPECT_EQ (file.loadFileAsString(), before) << "the file keeps its content until the menu was seen";

    store->markAllNewsRead();
    // The rewrite follows the delivered list: 7 is no longer delivered and is gone, and 10 is
    // added.
    EXPECT_EQ (fileEntries(), (std::vector<std::pair<juce::String, juce::String>> { { "10", "1" }, { "9", "1" }, { "8", "1" } }));
}

TEST_F (NewsfeedStoreTest, ChangeFurtherDownIsNotSeen)
{
    // Same first id and same length: the file's own flags decide.
    writeFile ({ { 9, true }, { 8, false }, { 7, true } });
    // First id 9 and length 3 match the file, so the list counts as unchanged and the file's flags
    // decide. Only 8 is unread there, giving 1, although 5 and 4 were never seen. The four-item
    // run after it is a change: 9, 8 and 7 are in the file and 6 is not, so the count is again 1.
    EXPECT_EQ (run ({ 9, 5, 4 })->unreadCount, 1);

    // A longer list with the same first id is a change.
    EXPECT_EQ (run ({ 9, 8, 7, 6 })->unreadCount, 1);
}

TEST_F (NewsfeedStoreTest, NoItemsOnAFirstRun)
{
    // An empty delivery still creates the file, with no entries in it.
    auto store = run ({});
    EXPECT_EQ (store->unreadCount, 0);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (fileEntries().empty());
    store->markAllNewsRead(); // nothing unread: nothing written
    EXPECT_TRUE (fileEntries().empty());
}

TEST_F (NewsfeedStoreTest, UnwritableFolderShowsItemsWithoutACount)
{
    // This folder is never made, so the file cannot be written there.
    const auto missing = home.folder().getChildFile ("no-such-folder/newsfeed.xml");
    auto store = run ({ 3, 2, 1 }, missing);
    EXPECT_TRUE (store->newDataReady);
    EXPECT_EQ (store->newsItems.size(), 3u);
    // With no usable file, nothing counts as unread, although the items are still published.
    EXPECT_EQ (store->unreadCount, 0);
    EXPECT_FALSE (store->hasUnread);
    EXPECT_FALSE (missing.exists());
}

TEST_F (NewsfeedStoreTest, DamagedFileHoldsNoEntriesAndIsReplacedOnMarkRead)
{
    // Each damaged content replaces the same file in turn, so every pass starts from that content
    // alone.
    for (const auto* damage : { "", "<NEWSFEED><NEWS_ITEM newsID=\"3\"", "\x01\x02 not xml", "<OTHER/>" })
    {
        file.replaceWithText (damage);
        auto store = run ({ 3, 2 });
        // None of these contents yields a read state, so both delivered items count as unread.
        // Marking read then replaces the file with a whole document.
        EXPECT_TRUE (store->readStates.empty()) << damage;
        EXPECT_EQ (store->unreadCount, 2) << damage;

        store->markAllNewsRead();
        EXPECT_EQ (fileEntries(), (std::vector<std::pair<juce::String, juce::String>> { { "3", "1" }, { "2", "1" } }));
    }
}

TEST_F (NewsfeedStoreTest, ReadStatesFollowTheFileRules)
{
    // Mixed input: lower-case tag names, a read flag of "yes", an item with no attributes, a
    // foreign element and a non-numeric id.
    file.replaceWithText ("<newsfeed><news_item newsID=\"12\" newsRead=\"yes\" isForThisPlugin=\"1\"/>"
                          "<NEWS_ITEM/><OTHER newsID=\"5\"/><NEWS_ITEM newsID=\"x\" newsRead=\"0\"/></newsfeed>");
    KP_NewsfeedProcessor store;
    store.newsFile = file.getFullPathName();
    // Reads the file directly, with no download and no timer callback.
    store.reloadReadStates();

    // Three of the four children are kept: the lower-case item and both NEWS_ITEM elements. OTHER
    // is skipped, so tag names are matched without regard to case.
    ASSERT_EQ (store.readStates.size(), 3u);
    EXPECT_EQ (store.readStates[0].id, 12);
    EXPECT_TRUE (store.readStates[0].read);
    EXPECT_TRUE (store.readStates[0].isForThisPlugin);
    EXPECT_EQ (store.readStates[1].id, 0) << "a missing newsID reads as 0";
    EXPECT_FALSE (store.readStates[1].read);
    // The non-numeric "x" also reads as 0.
    EXPECT_EQ (store.readStates[2].id, 0);
}

TEST_F (NewsfeedStoreTest, TwoInstancesShareTheFile)
{
    // Both plug-ins start before either has written; then each marks its news read in
    // turn. The last writer wins and the file is a whole document after every write.
    auto a = run ({ 5, 4 });
    // The first run found no file and wrote 5 and 4 as unread. This run sees first id 6 against 5,
    // and only 6 is missing from that file, so b counts 1.
    auto b = run ({ 6, 5, 4 });
    EXPECT_EQ (a->unreadCount, 2);
    EXPECT_EQ (b->unreadCount, 1);

    for (int round = 0; round < 20; ++round)
    {
        // Even rounds write with a, odd rounds with b.
        auto& writer = round % 2 == 0 ? *a : *b;
        // Set again before each mark, because marking clears it and marking with nothing unread
        // writes nothing.
        writer.hasUnread = true;
        writer.markAllNewsRead();
        // Each read must parse as a whole document that holds exactly the writer's items, never a
        // mix of the two lists.
        const auto document = juce::parseXML (file);
        ASSERT_NE (document, nullptr) << "round " << round;
        EXPECT_EQ (document->getNumChildElements(), (int) writer.newsItems.size());
    }
    // Round 19 is odd, so b wrote last, and b's first item, 6, leads the file.
    EXPECT_EQ (fileEntries().front().first, "6") << "b wrote last";
}
