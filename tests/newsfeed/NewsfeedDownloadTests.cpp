// The news download against a real HTTP server on 127.0.0.1.
#include "NewsServer.h"
#include "TempHome.h"

#include "newsfeed/KP_NewsfeedProcessor.h"
#include "shell/HollowtideAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
const juce::String credentials = "listener:s3cret!";
const juce::String tag = "hollowtide";

class NewsfeedDownloadTest : public ::testing::Test
{
protected:
    TempHome home;

    juce::File settingsFolder() { return home.settingsFolder(); }

    void writeServiceFile (const juce::String& address, const juce::String& path = "/v1/news")
    {
        settingsFolder().createDirectory();
        juce::XmlElement service ("NEWS_SERVICE");
        service.setAttribute ("address", address);
        service.setAttribute ("path", path);
        service.setAttribute ("credentials", credentials);
        service.setAttribute ("tag", tag);
        ASSERT_TRUE (service.writeTo (settingsFolder().getChildFile ("newsservice.xml")));
    }

    /** Lets the message thread run until the store has taken over the download. */
    static bool waitForNews (KP_NewsfeedProcessor& store, int timeoutMs = 15000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! store.newDataReady && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return store.newDataReady;
    }

    juce::File newsFile() { return settingsFolder().getChildFile ("newsfeed.xml"); }
};

const char* const goodBody = R"([
  { "id": 7, "title": "Hollowtide 1.2 is out", "url": "https://orvalis.example/news/7", "tags": "hollowtide", "extra": true },
  { "id": 6, "title": "Spring sale", "url": "https://orvalis.example/news/6", "tags": "news" },
  { "id": 5, "title": "Another product", "url": "https://orvalis.example/news/5", "tags": "otherproduct" },
  { "id": 4, "title": "Featured", "url": "https://orvalis.example/news/4", "tags": "featured" },
  { "id": 3, "title": "Lower case tag", "url": "https://orvalis.example/news/3", "tags": "News" },
  17
])";
} // namespace

TEST_F (NewsfeedDownloadTest, GoodResponseThroughTheProcessor)
{
    NewsServer server (home.folder(), 200, goodBody);
    ASSERT_GT (server.port, 0);
    writeServiceFile (server.address() + "/");

    HollowtideAudioProcessor processor;
    auto& store = processor.getNewsfeed();
    ASSERT_TRUE (waitForNews (store));

    ASSERT_EQ (store.newsItems.size(), 2u);
    const auto& first = store.newsItems[0];
    EXPECT_EQ (first.id, 7);
    EXPECT_EQ (first.title, "Hollowtide 1.2 is out");
    EXPECT_EQ (first.url, "https://orvalis.example/news/7?utm_source=hollowtide&utm_medium=newsfeed&utm_campaign=plugin_newsfeed");
    EXPECT_TRUE (first.isForThisPlugin);
    EXPECT_FALSE (first.read);
    EXPECT_EQ (store.newsItems[1].id, 6);
    EXPECT_FALSE (store.newsItems[1].isForThisPlugin);
    EXPECT_EQ (store.unreadCount, 2);
    EXPECT_TRUE (store.hasUnread);

    // Exactly one request, formed as the service expects.
    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ (request["method"].toString(), "GET");
    EXPECT_EQ (request["path"].toString(), "/v1/news") << "one slash between address and path";
    const auto headers = request["headers"];
    EXPECT_EQ (headers["Content-Type"].toString(), "application/json");
    EXPECT_EQ (headers["User-Agent"].toString(), "Hollowtide/1.1.1");
    EXPECT_EQ (headers["Authorization"].toString(), "Basic bGlzdGVuZXI6czNjcmV0IQ==");

    // The local file records both, unread.
    const auto file = juce::parseXML (newsFile());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getTagName(), "NEWSFEED");
    ASSERT_EQ (file->getNumChildElements(), 2);
    EXPECT_EQ (file->getChildElement (0)->getStringAttribute ("newsID"), "7");
    EXPECT_EQ (file->getChildElement (0)->getStringAttribute ("newsRead"), "0");
    EXPECT_EQ (file->getChildElement (0)->getStringAttribute ("isForThisPlugin"), "1");

    // The secret is in no file the plug-in wrote.
    for (const auto& f : home.makerFolder().findChildFiles (juce::File::findFiles, true))
        if (f.getFileName() != "newsservice.xml")
            EXPECT_FALSE (f.loadFileAsString().contains ("s3cret")) << f.getFullPathName();
}

TEST_F (NewsfeedDownloadTest, ResponsesThatGiveNoItems)
{
    struct Case { const char* description; int status; const char* body; };
    const Case cases[] = {
        { "status 404 with an array", 404, R"([{ "id": 1, "tags": "news" }])" },
        { "a JSON object", 200, R"({ "id": 1, "tags": "news" })" },
        { "malformed JSON", 200, R"([{ "id": 1, "tags": "news" )" },
        { "not JSON at all", 200, "<html>news</html>" },
        { "a JSON string", 200, "\"news\"" },
        { "empty body", 200, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        newsFile().deleteFile();
        NewsServer server (home.folder(), c.status, c.body);
        writeServiceFile (server.address());

        HollowtideAudioProcessor processor;
        ASSERT_TRUE (waitForNews (processor.getNewsfeed()));
        EXPECT_TRUE (processor.getNewsfeed().newsItems.empty());
        EXPECT_EQ (processor.getNewsfeed().unreadCount, 0);
        EXPECT_EQ (server.requests().size(), 1u);

        const auto file = juce::parseXML (newsFile());
        ASSERT_NE (file, nullptr) << "the first run creates an empty file";
        EXPECT_EQ (file->getNumChildElements(), 0);
    }
}

TEST_F (NewsfeedDownloadTest, WrongCredentialsGiveNoItems)
{
    NewsServer server (home.folder(), 200, goodBody);
    settingsFolder().createDirectory();
    juce::XmlElement service ("NEWS_SERVICE");
    service.setAttribute ("address", server.address());
    service.setAttribute ("path", "v1/news");
    service.setAttribute ("credentials", "listener:wrong");
    service.setAttribute ("tag", tag);
    service.writeTo (settingsFolder().getChildFile ("newsservice.xml"));

    HollowtideAudioProcessor processor;
    ASSERT_TRUE (waitForNews (processor.getNewsfeed()));
    EXPECT_TRUE (processor.getNewsfeed().newsItems.empty());
}

TEST_F (NewsfeedDownloadTest, AHangingServerNeverHoldsTheHost)
{
    NewsServer server (home.folder(), 200, goodBody, true);
    writeServiceFile (server.address());

    auto processor = std::make_unique<HollowtideAudioProcessor>();

    // Wait until the request is really in flight.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (server.requests().empty() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (20);
    ASSERT_EQ (server.requests().size(), 1u);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    std::cout << "destroying the processor during a hanging request took " << elapsedMs << " ms" << std::endl;
    EXPECT_LT (elapsedMs, 3000.0) << "the request notices at once that its thread was asked to stop";
}

TEST_F (NewsfeedDownloadTest, NoServerListening)
{
    int closedPort = 0;
    {
        NewsServer server (home.folder(), 200, goodBody);
        closedPort = server.port;
    }
    writeServiceFile ("http://127.0.0.1:" + juce::String (closedPort));

    HollowtideAudioProcessor processor;
    ASSERT_TRUE (waitForNews (processor.getNewsfeed()));
    EXPECT_TRUE (processor.getNewsfeed().newsItems.empty());
    EXPECT_EQ (processor.getNewsfeed().unreadCount, 0);
}

TEST_F (NewsfeedDownloadTest, NoRequestWithoutACompleteSafeSettingOrWhenSwitchedOff)
{
    NewsServer server (home.folder(), 200, goodBody);

    struct Case { const char* description; std::function<void()> arrange; bool storeStarts; };
    const Case cases[] = {
        { "no service file", [&] { settingsFolder().getChildFile ("newsservice.xml").deleteFile(); }, true },
        { "incomplete file", [&] {
              settingsFolder().getChildFile ("newsservice.xml").replaceWithText (
                  "<NEWS_SERVICE address=\"" + server.address() + "\" path=\"v1/news\" tag=\"hollowtide\"/>"); }, true },
        { "not XML", [&] { settingsFolder().getChildFile ("newsservice.xml").replaceWithText ("address=" + server.address()); }, true },
        { "Basic over plain http to another machine", [&] { writeServiceFile ("http://192.0.2.1:" + juce::String (server.port)); }, true },
        { "news switched off in the settings", [&] {
              writeServiceFile (server.address());
              settingsFolder().getChildFile ("Hollowtide.ovs").replaceWithText (
                  "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\" newsfeedDisabled=\"1\"/>"); }, false },
        { "switched off, then the settings file damaged by hand", [&] {
              writeServiceFile (server.address());
              settingsFolder().getChildFile ("Hollowtide.ovs").replaceWithText (
                  "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\" newsfeedDisabled=\"1\""
                  " presetsPath=\"/Tom & Jerry/\"/>"); }, false },
        { "the chosen settings folder cannot be reached", [&] {
              writeServiceFile (server.address());
              settingsFolder().getChildFile ("Hollowtide.ovs").replaceWithText (
                  "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                  " settingsPath=\"" + home.folder().getFullPathName() + "/gone/\"/>"); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        settingsFolder().createDirectory();
        c.arrange();

        HollowtideAudioProcessor processor;
        auto& store = processor.getNewsfeed();
        if (c.storeStarts)
        {
            ASSERT_TRUE (waitForNews (store, 5000));
            EXPECT_TRUE (store.newsItems.empty());
        }
        else
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1200);
            EXPECT_FALSE (store.newDataReady);
            EXPECT_FALSE (store.thread.isThreadRunning());
        }
        EXPECT_TRUE (server.requests().empty());
    }
}

TEST_F (NewsfeedDownloadTest, ServiceFileInAChosenSettingsFolderIsUsed)
{
    NewsServer server (home.folder(), 200, goodBody);
    const auto chosen = home.folder().getChildFile ("My Settings");
    chosen.createDirectory();

    // The settings were moved in the settings window in an earlier session.
    {
        HollowtideAudioProcessor processor;
        processor.getSettings().settingsPath = chosen.getFullPathName() + "/";
        processor.getSettings().saveSettings();
    }

    juce::XmlElement service ("NEWS_SERVICE");
    service.setAttribute ("address", server.address());
    service.setAttribute ("path", "/v1/news");
    service.setAttribute ("credentials", credentials);
    service.setAttribute ("tag", tag);
    ASSERT_TRUE (service.writeTo (chosen.getChildFile ("newsservice.xml")));

    HollowtideAudioProcessor processor;
    ASSERT_TRUE (waitForNews (processor.getNewsfeed()));
    EXPECT_EQ (processor.getNewsfeed().newsItems.size(), 2u);
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_TRUE (chosen.getChildFile ("newsfeed.xml").existsAsFile()) << "the local news file lives there too";
}

TEST (NewsServiceConfig, AddressesAndTransport)
{
    struct Case { const char* address; const char* path; const char* request; bool safe; };
    const Case cases[] = {
        { "https://news.orvalis.example", "v1/news", "https://news.orvalis.example/v1/news", true },
        { "https://news.orvalis.example/", "/v1/news", "https://news.orvalis.example/v1/news", true },
        { "https://news.orvalis.example/api", "/v1", "https://news.orvalis.example/api/v1", true },
        { "http://127.0.0.1:8080", "news", "http://127.0.0.1:8080/news", true },
        { "http://localhost", "news", "http://localhost/news", true },
        { "http://[::1]:81/", "news", "http://[::1]:81/news", true },
        { "http://news.orvalis.example", "news", "http://news.orvalis.example/news", false },
        { "http://127.0.0.1.attacker.example", "news", "http://127.0.0.1.attacker.example/news", false },
        { "http://user@192.168.0.2", "news", "http://user@192.168.0.2/news", false },
        { "ftp://127.0.0.1", "news", "ftp://127.0.0.1/news", false },
        { "https://", "news", "https://news", false },
    };

    for (const auto& c : cases)
    {
        NewsServiceConfig config { c.address, c.path, "a:b", "tag" };
        EXPECT_EQ (config.requestAddress(), c.request) << c.address;
        EXPECT_EQ (config.isTransportSafe(), c.safe) << c.address;
    }

    const auto headers = NewsServiceConfig { "https://x", "y", "Aladdin:open sesame", "t" }.requestHeaders();
    EXPECT_TRUE (headers.contains ("Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n")) << headers;
}

TEST (NewsServiceConfig, OnlyWebLinksOpen)
{
    struct Case { const char* url; bool opens; };
    const Case cases[] = {
        { "https://orvalis.example/news/7?utm_source=x", true },
        { "http://orvalis.example/", true },
        { "HTTPS://orvalis.example/", true },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "ftp://orvalis.example/file", false },
        { "smb://server/share", false },
        { "/usr/bin/xterm", false },
        { "", false },
        { "https://", false },
        { "https://orvalis.example/a b", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isOpenableNewsLink (c.url), c.opens) << c.url;

    EXPECT_FALSE (KP_NewsfeedProcessor::openLink ("file:///etc/passwd"));
}
