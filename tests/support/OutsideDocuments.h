#pragma once

#include <juce_core/juce_core.h>

/** Documents as they may arrive from outside: a shared preset, a project's state, a
    damaged settings file, a news service's answer. Each kind wraps the same content, so
    the one that is whole and reasonable applies and every other kind must change nothing.
    Used by the in-process tests and the tests of the shipped bundles alike. */
namespace OutsideDocuments
{
enum class Kind { valid, deeplyNested, oversized, truncated };

inline const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::valid:        return "Valid";
        case Kind::deeplyNested: return "DeeplyNested";
        case Kind::oversized:    return "Oversized";
        case Kind::truncated:    return "Truncated";
    }
    return "";
}

constexpr Kind allKinds[] = { Kind::valid, Kind::deeplyNested, Kind::oversized, Kind::truncated };

/** Far deeper than any stack takes (each level costs the recursive parser well over
    100 bytes), yet under a megabyte, so that only the nesting can be the reason to refuse. */
constexpr int deepLevels = 120000;
/** Larger than any size limit a document of ours needs (1 MiB for XML, 4 MiB for JSON). */
constexpr int oversizePadding = 6 * 1024 * 1024;

/** An XML document: one element with the given tag and attribute text. */
inline juce::String xml (Kind kind, const juce::String& tag, const juce::String& attributes)
{
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    switch (kind)
    {
        case Kind::valid:
            return header + "<" + tag + " " + attributes + "/>\n";

        case Kind::deeplyNested:
        {
            juce::MemoryOutputStream text;
            text << header << "<" << tag << " " << attributes << ">";
            for (int i = 0; i < deepLevels; ++i)
                text << "<a>";
            for (int i = 0; i < deepLevels; ++i)
                text << "</a>";
            text << "</" << tag << ">\n";
            return text.toString();
        }

        case Kind::oversized:
            return header + "<" + tag + " " + attributes + " padding=\"" + juce::String::repeatedString ("x", oversizePadding) + "\"/>\n";

        case Kind::truncated:
        {
            // Cut off inside the last attribute's value.
            const auto whole = header + "<" + tag + " " + attributes + "/>\n";
            return whole.substring (0, whole.lastIndexOfChar ('"') - 1);
        }
    }
    return {};
}

/** A JSON document: an array holding the given element text. */
inline juce::String json (Kind kind, const juce::String& element)
{
    switch (kind)
    {
        case Kind::valid:
            return "[" + element + "]";

        case Kind::deeplyNested:
            return "[" + element + ", " + juce::String::repeatedString ("[", deepLevels)
                 + juce::String::repeatedString ("]", deepLevels) + "]";

        case Kind::oversized:
            return "[" + element + juce::String::repeatedString (" ", oversizePadding) + "]";

        case Kind::truncated:
        {
            const auto whole = "[" + element + "]";
            return whole.substring (0, whole.length() - 3);
        }
    }
    return {};
}
} // namespace OutsideDocuments
