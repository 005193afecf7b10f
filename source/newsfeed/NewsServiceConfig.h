#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvalis
{

/** Where the news service lives and how to log in: read from "newsservice.xml" in the
    settings folder, never built into the program. The credentials stay in this object:
    they are never logged, shown or written anywhere.

        <NEWS_SERVICE address="https://news.example.com" path="v1/news"
                      credentials="user:password" tag="hollowtide"/>
*/
struct NewsServiceConfig
{
    juce::String address;     // base address, http(s)://host[:port][/prefix]
    juce::String path;        // request path below the address
    juce::String credentials; // "user:password" for HTTP Basic authorization
    juce::String tag;         // this product's tag at the service

    static constexpr const char* fileName = "newsservice.xml";

    /** Reads the file; a missing, unreadable or incomplete file gives no service. */
    static std::optional<NewsServiceConfig> load (const juce::File& file);

    /** All four values are present. */
    bool isComplete() const;

    /** Basic credentials travel only over https, or to this machine itself. */
    bool isTransportSafe() const;

    /** The address and the path joined with exactly one "/". */
    juce::String requestAddress() const;

    /** The request headers: content type, user agent and Basic authorization. */
    juce::String requestHeaders() const;
};

/** True for addresses a browser may be asked to open: http and https only. */
bool isOpenableNewsLink (const juce::String& url);

} // namespace orvalis
