#pragma once

#include "newsfeed/NewsItem.h"
#include "newsfeed/NewsServiceConfig.h"

#include <atomic>
#include <optional>
#include <vector>

namespace orvalis
{

/** Asks the news service once, on its own thread, so a slow or absent network never
    delays the host. Without a complete, safe service setting it makes no request and
    finishes at once with no items, exactly like a failed request. */
class KP_NewsfeedThread final : public juce::Thread
{
public:
    KP_NewsfeedThread();
    /** Cancels a request in flight and waits for the thread (at most 14 s, in practice
        about a second). Message thread. */
    ~KP_NewsfeedThread() override;

    void run() override;

    /** Set before the thread starts. */
    void setService (std::optional<NewsServiceConfig> serviceToUse);

    /** Parses a response body into the items kept for this product. */
    static std::vector<NewsItem> parseResponse (int statusCode, const juce::String& body, const juce::String& newsTag);

    juce::String newsTag;
    /** Written by the thread before it sets downloadDone; read by the store after. */
    std::vector<NewsItem> newsItems;
    std::atomic<bool> downloadDone { false };

private:
    void download();

    std::optional<NewsServiceConfig> service;
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KP_NewsfeedThread)
};

} // namespace orvalis
