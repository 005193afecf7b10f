#pragma once

// The plug-in's state block for a document, byte for byte what the plug-in stores for a host
// (juce::AudioProcessor::copyXmlToBinary, which these build tools do not link): "VC2!", the
// document's length as a little-endian 32-bit number, the document on one line, a zero.
#include <juce_core/juce_core.h>

inline juce::MemoryBlock pluginStateBlockFor (const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356); // "VC2!"
        out.writeInt (0);
        document.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 9);
    block.copyFrom (&length, 4, 4);
    return block;
}
