#pragma once

#include <juce_core/juce_core.h>

namespace orvalis
{

/** Writes element as a document with a default text format into a temporary file beside
    file and then renames it over file, so a reader sees either the old or the new file,
    never half of one. Unlike juce::XmlElement::writeTo, a failure comes back with its
    reason ("No space left on device", "Read-only file system", ...). */
juce::Result writeXmlFile (const juce::XmlElement& element, const juce::File& file);

/** The same for raw bytes: file holds all of them or keeps what it held before. */
juce::Result writeDataFile (const void* data, size_t size, const juce::File& file);

} // namespace orvalis
