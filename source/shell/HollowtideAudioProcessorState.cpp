// The one document format the plug-in saves: host project state and preset files.
#include "shell/HollowtideAudioProcessor.h"

#include "shell/documents/DocumentBounds.h"
#include "shell/documents/DocumentValues.h"
#include "shell/documents/XmlFileWriting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace
{
/** A parameter value as the documents store it: the shortest text that reads back as the
    same float ("0.42" for the float nearest 0.42, whose double prints as
    0.4199999868869781), with ".0" on whole numbers, whatever the host's locale. A value
    set to a round number then reads round in the file and in every host. */
juce::String valueText (float value)
{
    char text[64] = {};
    const auto written = std::to_chars (text, text + sizeof (text) - 3, value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return juce::String ((double) value);

    auto* end = written.ptr;
    if (std::isfinite (value) && std::find (text, end, '.') == end)
    {
        *end++ = '.';
        *end++ = '0';
    }
    return juce::String (text, (size_t) (end - text));
}
} // namespace

std::unique_ptr<juce::XmlElement> HollowtideAudioProcessor::parseDocument (const juce::String& text)
{
    // JUCE's parser forgives a document that simply stops (a truncated file or block)
    // and returns the element read so far; applying that would reset every parameter
    // it no longer mentions. A whole document ends with its closing '>'.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    return orvalis::DocumentBounds::parseXml (text);
}

int HollowtideAudioProcessor::getVersionNumber (int index)
{
    const auto pieces = juce::StringArray::fromTokens (versionString, ".", "");
    return juce::isPositiveAndBelow (index, pieces.size()) ? std::atoi (pieces[index].toRawUTF8()) : 0;
}

// The host calls these two with its project in hand: nothing thrown here (memory running
// out) may reach it. A state that cannot be made is empty; one that cannot be applied is
// left as it was applied so far.
void HollowtideAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        juce::XmlElement element (stateTag);
        writeStateToXml (element);
        copyXmlToBinary (element, destData);
    }
    catch (...)
    {
        destData.reset();
    }
}

void HollowtideAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    try
    {
        applyHostState (data, sizeInBytes);
    }
    catch (...)
    {
    }
}

void HollowtideAudioProcessor::applyHostState (const void* data, int sizeInBytes)
{
    lastHostRestoreCarriedHq = false;

    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356) // "VC2!"
        return;

    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (count <= 0)
        return;

    const auto length = juce::jmin (count, sizeInBytes - 8);

    // A hostile block may end inside a multi-byte UTF-8 sequence; decoding it from a
    // zero-padded copy keeps every read inside our own memory.
    juce::HeapBlock<char> text ((size_t) length + 4, true);
    std::memcpy (text.get(), bytes + 8, (size_t) length);

    if (auto element = parseDocument (juce::String::fromUTF8 (text.get(), length)))
    {
        const juce::ScopedValueSetter<bool> restoring (restoringHostState, true);
        readStateFromXml (*element);
        ++hostRestoreCount;
    }
}

void HollowtideAudioProcessor::writeStateToXml (juce::XmlElement& element)
{
    element.setAttribute ("presetName", presetSession->getName());
    element.setAttribute ("majorVersion", getVersionNumber (0));
    element.setAttribute ("minorVersion", getVersionNumber (1));
    element.setAttribute ("revisionVersion", getVersionNumber (2));

    for (const auto& info : orvalis::parameterCatalogue)
        if (info.savedInPresets)
            element.setAttribute (juce::String (info.name).removeCharacters (" "),
                                  valueText (parameter (info.key).getValue()));

    // The host part: HQ and the editor size the instance holds now, restored or set, also
    // when a host saves a project it has restored but not yet prepared.
    if (! savingPresetFile)
    {
        element.setAttribute ("newCurrentWidth", editorSize.width);
        element.setAttribute ("newCurrentHeight", editorSize.height);
        element.setAttribute ("isHQ", (double) parameter (orvalis::ParamId::hq).getValue());
    }

    // The "*" is part of what a project or the app restores. Written only when set, so an
    // unmodified sound keeps the document older versions wrote.
    if (! savingPresetFile && presetSession->isModified())
        element.setAttribute ("presetModified", 1);
}

void HollowtideAudioProcessor::readStateFromXml (const juce::XmlElement& element)
{
    if (! element.hasTagName (stateTag))
        return;

    // A name is a line in the preset bar, not a document.
    presetSession->setName (element.getStringAttribute ("presetName").substring (0, maximumPresetNameLength));

    // A host restore names the preset the sound comes from and whether it was changed; a
    // preset the host applies from its own menu is unchanged.
    if (restoringHostState)
    {
        presetSession->setModified (element.getBoolAttribute ("presetModified", false));
        lastHostRestoreCarriedHq = element.hasAttribute ("isHQ");
    }

    // Only a host restore carries the editor size and HQ; a preset file, however soon after
    // one, leaves them alone.
    if (restoringHostState && ! savingPresetFile)
    {
        // A size is taken whole or not at all (a size that is no size, zero or negative,
        // leaves the editor's as it is), inside the editor's limits and at its proportions:
        // one no window could have would be saved back into the project.
        const auto width = orvalis::DocumentValues::finiteNumber (element.getStringAttribute ("newCurrentWidth"));
        const auto height = orvalis::DocumentValues::finiteNumber (element.getStringAttribute ("newCurrentHeight"));
        if (width.has_value() && height.has_value() && *width >= 1.0 && *height >= 1.0)
        {
            const auto toInt = [] (double v) { return (int) juce::jmin (1.0e9, v); };
            const auto fitted = orvalis::DocumentValues::editorSizeFor (toInt (*width), toInt (*height));
            editorSize = { fitted.width, fitted.height };
        }

        // Notifying, so that a wrapper that mirrors parameters to its host (LV2) sees the
        // restored value; the VST3 wrapper ignores notifications during a restore.
        parameter (orvalis::ParamId::hq).setValueNotifyingHost (
            orvalis::DocumentValues::normalisedValue (element.getStringAttribute ("isHQ"), 0.0f));
    }

    for (const auto& info : orvalis::parameterCatalogue)
    {
        auto& p = parameter (info.key);
        if (p.isLocked() || ! info.savedInPresets)
            continue;

        // Brought into the parameter's range; a value that is not a number (or is missing)
        // gives the parameter's default.
        const auto attribute = juce::String (info.name).removeCharacters (" ");
        p.setValueNotifyingHost (orvalis::DocumentValues::normalisedValue (element.getStringAttribute (attribute),
                                                                           p.getDefaultValue()));
    }
}

void HollowtideAudioProcessor::loadPresetFile (const juce::File& file)
{
    const auto text = orvalis::DocumentBounds::readTextFile (file);
    if (! text.has_value())
        return;

    if (auto element = parseDocument (*text); element != nullptr && element->hasTagName (stateTag))
        readStateFromXml (*element);
}

juce::Result HollowtideAudioProcessor::savePresetFile (const juce::File& file)
{
    const auto previousName = presetSession->getName();
    presetSession->setName (file.getFileNameWithoutExtension());

    juce::XmlElement document (stateTag);
    {
        const juce::ScopedValueSetter<bool> saving (savingPresetFile, true);
        writeStateToXml (document);
    }

    const auto result = orvalis::writeXmlFile (document, file);
    if (result.failed())
        presetSession->setName (previousName);

    return result;
}
