#pragma once

#include <juce_core/juce_core.h>

namespace orvalis
{

/** One news item as the maker's news service sends it. */
struct NewsItem
{
    int id = 0;
    juce::String title;
    juce::String url;   // with the tracking query appended
    juce::String tags;
    bool read = false;
    bool isForThisPlugin = false;
};

/** What the local news file remembers of an item. */
struct NewsReadState
{
    int id = 0;
    bool read = false;
    bool isForThisPlugin = false;
};

} // namespace orvalis
