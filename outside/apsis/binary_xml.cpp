/*
 * Turns compiled XML into a flat list of elements in document order, with a depth number in place
 * of a tree. DecodeBinaryXml walks the root's child chunks once; a start chunk raises the shared
 * depth counter and has DecodeStartElement read its attributes, and an end chunk lowers the
 * counter. An element's parent is therefore the nearest earlier one whose depth is one less. Names
 * stay string indexes into the pool, which must have been read before the first element. The
 * decoded pool points into the input bytes, which must outlive the document.
 */
#include "outside/apsis/binary_xml.h"

namespace vexa::apsis {

namespace {

// Element chunks: the chunk header, line number and comment, then the element's own part.
constexpr std::size_t kNodeHeaderSize = 16;
constexpr std::size_t kStartElementSize = 20;  // ns, name, then six 16-bit fields
constexpr std::size_t kEndElementSize = 8;     // ns, name
constexpr std::size_t kAttributeSize = 12 + kTypedValueSize;

std::optional<XmlElement> DecodeStartElement(const Chunk& chunk, std::uint32_t depth) {
    const ByteSpan body = chunk.body();
    if (!Fits(body, 0, kStartElementSize)) {
        return std::nullopt;
    }
    XmlElement element;
    element.depth = depth;
    element.ns = ReadU32(body, 0);
    element.name = ReadU32(body, 4);
    const std::size_t attributeStart = ReadU16(body, 8);
    const std::size_t attributeSize = ReadU16(body, 10);
    const std::size_t attributeCount = ReadU16(body, 12);
    // attributeStart counts from the body, not from the chunk. The stride may exceed
    // kAttributeSize, as the loop steps by attributeSize and ignores the surplus; with a smaller
    // one, reads would run into the next attribute or past the end. With no attributes, start and
    // size are not tested.
    if (attributeCount > 0 && (attributeSize < kAttributeSize ||
                               !Fits(body, attributeStart, attributeSize * attributeCount))) {
        return std::nullopt;
    }
    element.attributes.reserve(attributeCount);
    for (std::size_t i = 0; i < attributeCount; ++i) {
        const std::size_t at = attributeStart + i * attributeSize;
        XmlAttribute attribute;
        attribute.ns = ReadU32(body, at);
        attribute.name = ReadU32(body, at + 4);
        attribute.rawValue = ReadU32(body, at + 8);
        // The typed value begins 12 bytes into the attribute, with its type at byte 3 and its data
        // at byte 4, hence 15 and 16.
        attribute.value.type = body[at + 15];
        attribute.value.data = ReadU32(body, at + 16);
        element.attributes.push_back(attribute);
    }
    return element;
}

}  // namespace

std::optional<XmlDocument> DecodeBinaryXml(ByteSpan bytes) {
    const std::optional<Chunk> root = ReadChunk(bytes, 0);
    if (!root || root->type != kChunkXml) {
        return std::nullopt;
    }
    XmlDocument document;
    bool havePool = false;
    std::uint32_t depth = 0;
    const bool wellFormed = ForEachChunk(root->body(), [&](const Chunk& chunk) {
        switch (chunk.type) {
            case kChunkStringPool: {
                if (havePool) {
                    return false;
                }
                std::optional<StringPool> pool = StringPool::Decode(chunk);
                if (!pool) {
                    return false;
                }
                document.strings = std::move(*pool);
                havePool = true;
                return true;
            }
            case kChunkXmlResourceMap: {
                const ByteSpan ids = chunk.body();
                document.resourceIds.clear();
                document.resourceIds.reserve(ids.size() / 4);
                // A tail shorter than four bytes is dropped: ten bytes give two ids.
                for (std::size_t at = 0; at + 4 <= ids.size(); at += 4) {
                    document.resourceIds.push_back(ReadU32(ids, at));
                }
                return true;
            }
            case kChunkXmlStartElement: {
                if (!havePool || chunk.headerSize < kNodeHeaderSize) {
                    return false;
                }
                std::optional<XmlElement> element = DecodeStartElement(chunk, ++depth);
                if (!element) {
                    return false;
                }
                document.elements.push_back(std::move(*element));
                return true;
            }
            case kChunkXmlEndElement:
                // depth is unsigned, so an end without a start must be refused before the
                // decrement wraps it.
                if (depth == 0 || chunk.headerSize < kNodeHeaderSize ||
                    !Fits(chunk.body(), 0, kEndElementSize)) {
                    return false;
                }
                --depth;
                return true;
            default:
                // Namespaces, text and chunk kinds unknown to this reader carry nothing the
                // manifest reader needs; their size was checked like every other chunk's.
                return true;
        }
    });
    if (!wellFormed || !havePool || depth != 0) {
        return std::nullopt;
    }
    return document;
}

}  // namespace vexa::apsis
