// Decoder of compiled (binary) XML, the form of AndroidManifest.xml inside an APK.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "outside/apsis/chunk_reader.h"
#include "outside/apsis/string_pool.h"
#include "outside/apsis/typed_value.h"

namespace vexa::apsis {

struct XmlAttribute {
    std::uint32_t ns = kNoString;    // string index of the namespace URI
    std::uint32_t name = kNoString;  // string index of the attribute name
    std::uint32_t rawValue = kNoString;
    TypedValue value;
};

struct XmlElement {
    std::uint32_t depth = 0;  // 1 for the root element
    std::uint32_t ns = kNoString;
    std::uint32_t name = kNoString;
    std::vector<XmlAttribute> attributes;
};

struct XmlDocument {
    StringPool strings;
    // The resource id of string i, for the attribute names that have one; the compiler puts
    // those names first in the pool.
    std::vector<std::uint32_t> resourceIds;
    std::vector<XmlElement> elements;  // in document order

    // 0 when the string has no resource id.
    std::uint32_t ResourceIdOf(std::uint32_t nameIndex) const {
        return nameIndex < resourceIds.size() ? resourceIds[nameIndex] : 0;
    }
};

// Nothing when the bytes are not one well-formed document: a chunk that does not fit,
// an element or attribute outside its chunk, an end without a start, unclosed elements,
// or elements before the string pool.
std::optional<XmlDocument> DecodeBinaryXml(ByteSpan bytes);

}  // namespace vexa::apsis
