#include "shell/documents/XmlFileWriting.h"

#include <cerrno>
#include <cstring>

namespace orvalis
{

namespace
{
    /** Checks the target, then writes through a temporary file beside it and renames that
        over the target once every byte is on disk. */
    template <typename WriteBody>
    juce::Result writeThroughTemporary (const juce::File& file, WriteBody&& writeBody)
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

            writeBody (out);
            out.flush();

            if (out.getStatus().failed())
                return out.getStatus();

            // A short write sets no error of its own: compare what reached the file.
            if (temporary.getFile().getSize() != out.getPosition())
                return juce::Result::fail ("not every byte could be written (the disk may be full)");
        }

        errno = 0;
        if (! temporary.overwriteTargetFileWithTemporary())
            return juce::Result::fail (errno != 0 ? juce::String (std::strerror (errno))
                                                  : juce::String ("the file could not be replaced"));

        return juce::Result::ok();
    }
} // namespace

juce::Result writeXmlFile (const juce::XmlElement& element, const juce::File& file)
{
    return writeThroughTemporary (file, [&element] (juce::OutputStream& out)
                                  { element.writeTo (out, juce::XmlElement::TextFormat()); });
}

juce::Result writeDataFile (const void* data, size_t size, const juce::File& file)
{
    return writeThroughTemporary (file, [data, size] (juce::OutputStream& out) { out.write (data, size); });
}

} // namespace orvalis
