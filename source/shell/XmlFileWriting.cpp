/*
 * Writes an XML element to a temporary file beside the target, then swaps it into place. The
 * target is replaced only after the whole text has been written and flushed without error, and
 * each failure comes back as a juce::Result with a reason.
 */
#include "shell/XmlFileWriting.h"

#include <cerrno>
#include <cstring>

namespace orvalis
{

juce::Result writeXmlFile (const juce::XmlElement& element, const juce::File& file)
{
    if (file == juce::File())
        return juce::Result::fail ("no file was named");

    if (file.isDirectory())
        return juce::Result::fail ("a folder of that name exists");

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("the folder " + file.getParentDirectory().getFullPathName() + " does not exist");

    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return out.getStatus().failed() ? out.getStatus() : juce::Result::fail ("the file could not be created");

        element.writeTo (out, juce::XmlElement::TextFormat());
        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();
    }

    // errno is cleared first so that a stale code from an earlier call is not reported as the
    // reason the replace failed.
    errno = 0;
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (errno != 0 ? juce::String (std::strerror (errno))
                                              : juce::String ("the file could not be replaced"));

    return juce::Result::ok();
}

} // namespace orvalis
