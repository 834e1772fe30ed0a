/*
 * Turns a tree of element specs into Android's binary XML: a document chunk holding a string pool,
 * a resource map and the node chunks. The tree is walked twice, because nodes refer to strings by
 * index and the pool comes before them. XmlStrings makes the first walk and fixes the indexes;
 * WriteElement makes the second and looks them up. Both must agree on which strings are used, or a
 * lookup throws std::out_of_range.
 */
#include "outside/apsis/tools/binary_xml_encoder.h"

#include <map>
#include <utility>

#include "outside/apsis/chunk_reader.h"
#include "outside/apsis/string_pool.h"

namespace vexa::apsis {

namespace {

// The 8-byte chunk header plus the line number and comment index, 4 bytes each.
constexpr std::uint16_t kNodeHeaderSize = 16;
// Namespace and name (8 bytes) plus six 16-bit fields (12) come between the node header and the
// first attribute.
constexpr std::uint16_t kAttributeStart = 20;
// Three string indexes (12 bytes) and an 8-byte typed value.
constexpr std::uint16_t kAttributeSize = 20;
constexpr char kAndroidPrefix[] = "android";

// The pool of a document: attribute names with a resource id first, in the order of the
// resource map, then every other string once.
class XmlStrings {
  public:
    explicit XmlStrings(const XmlElementSpec& root) {
        // Must run before any Add: entry i of the resource map describes string i of the pool, so
        // these names have to fill the front without gaps.
        CollectIdNames(root);
        Add(kAndroidPrefix);
        Add(kAndroidNamespace);
        CollectPlain(root);
    }

    // A name may be in the pool twice, once with an id and once as plain text, so the id decides
    // which index is right. Only attributes of the collected tree can be looked up.
    std::uint32_t Name(const XmlAttributeSpec& attribute) const {
        if (attribute.resourceId != 0) {
            return idNames_.at({attribute.name, attribute.resourceId});
        }
        return plain_.at(attribute.name);
    }
    std::uint32_t Plain(const std::string& text) const { return plain_.at(text); }

    const std::vector<std::string>& strings() const { return strings_; }
    const std::vector<std::uint32_t>& resourceIds() const { return resourceIds_; }

  private:
    void CollectIdNames(const XmlElementSpec& element) {
        for (const XmlAttributeSpec& attribute : element.attributes) {
            if (attribute.resourceId != 0 &&
                idNames_.emplace(std::pair(attribute.name, attribute.resourceId), strings_.size())
                    .second) {
                strings_.push_back(attribute.name);
                resourceIds_.push_back(attribute.resourceId);
            }
        }
        for (const XmlElementSpec& child : element.children) {
            CollectIdNames(child);
        }
    }
    void CollectPlain(const XmlElementSpec& element) {
        Add(element.name);
        for (const XmlAttributeSpec& attribute : element.attributes) {
            if (attribute.resourceId == 0) {
                Add(attribute.name);
            }
            // Must match the string test in WriteElement, which looks up the text of just these
            // attributes.
            if (attribute.type == kValueString) {
                Add(attribute.text);
            }
        }
        for (const XmlElementSpec& child : element.children) {
            CollectPlain(child);
        }
    }
    void Add(const std::string& text) {
        // A repeated text keeps its first index. With three id names in front, the prefix gets 3
        // and the namespace 4.
        if (plain_.emplace(text, strings_.size()).second) {
            strings_.push_back(text);
        }
    }

    std::map<std::pair<std::string, std::uint32_t>, std::uint32_t> idNames_;
    std::map<std::string, std::uint32_t> plain_;
    std::vector<std::string> strings_;
    std::vector<std::uint32_t> resourceIds_;
};

void WriteNodeHeader(ChunkWriter& out, std::uint32_t line) {
    out.U32(line);
    out.U32(kNoString);  // comment
}

// The start and end chunks differ only in type; both repeat the prefix and namespace.
void WriteNamespace(ChunkWriter& out, std::uint16_t type, const XmlStrings& strings) {
    const std::size_t start = out.BeginChunk(type, kNodeHeaderSize);
    WriteNodeHeader(out, 1);
    out.U32(strings.Plain(kAndroidPrefix));
    out.U32(strings.Plain(kAndroidNamespace));
    out.EndChunk(start);
}

void WriteElement(ChunkWriter& out, const XmlElementSpec& element, const XmlStrings& strings,
                  std::uint32_t& line) {
    const std::size_t start = out.BeginChunk(kChunkXmlStartElement, kNodeHeaderSize);
    // The counter is shared through the recursion. A root with one child gets 2 and 5, the child 3
    // and 4.
    WriteNodeHeader(out, line++);
    out.U32(kNoString);
    out.U32(strings.Plain(element.name));
    out.U16(kAttributeStart);
    out.U16(kAttributeSize);
    // Stored in 16 bits, so an element may have at most 65535 attributes.
    out.U16(static_cast<std::uint16_t>(element.attributes.size()));
    out.U16(0);  // id, class and style attribute indexes
    out.U16(0);
    out.U16(0);
    for (const XmlAttributeSpec& attribute : element.attributes) {
        const bool isString = attribute.type == kValueString;
        out.U32(attribute.android ? strings.Plain(kAndroidNamespace) : kNoString);
        out.U32(strings.Name(attribute));
        // A string's index is written twice, here as the raw value and below as the typed data;
        // other types have no raw text.
        out.U32(isString ? strings.Plain(attribute.text) : kNoString);
        out.U16(kTypedValueSize);
        out.U8(0);
        out.U8(attribute.type);
        out.U32(isString ? strings.Plain(attribute.text) : attribute.data);
    }
    out.EndChunk(start);

    // Children follow the closed start chunk instead of sitting inside it; nesting shows only in
    // the order of start and end chunks.
    for (const XmlElementSpec& child : element.children) {
        WriteElement(out, child, strings, line);
    }

    const std::size_t end = out.BeginChunk(kChunkXmlEndElement, kNodeHeaderSize);
    WriteNodeHeader(out, line++);
    out.U32(kNoString);
    out.U32(strings.Plain(element.name));
    out.EndChunk(end);
}

}  // namespace

std::vector<std::uint8_t> EncodeBinaryXml(const XmlElementSpec& root, PoolEncoding encoding) {
    const XmlStrings strings(root);
    ChunkWriter out;
    const std::size_t document = out.BeginChunk(kChunkXml, kChunkHeaderSize);
    WriteStringPool(out, strings.strings(), encoding);

    // Written even when no attribute has an id; it is then just a header.
    const std::size_t map = out.BeginChunk(kChunkXmlResourceMap, kChunkHeaderSize);
    for (const std::uint32_t id : strings.resourceIds()) {
        out.U32(id);
    }
    out.EndChunk(map);

    WriteNamespace(out, kChunkXmlStartNamespace, strings);
    std::uint32_t line = 2;
    WriteElement(out, root, strings, line);
    WriteNamespace(out, kChunkXmlEndNamespace, strings);
    // Closed last so that the document spans all the chunks above, and before Take hands over the
    // bytes.
    out.EndChunk(document);
    return out.Take();
}

}  // namespace vexa::apsis
