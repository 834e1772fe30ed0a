// Look-ups in the compiled resource table ("resources.arsc") of an APK: the values a
// resource id takes in each configuration (language, screen density, ...).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "outside/apsis/chunk_reader.h"
#include "outside/apsis/string_pool.h"
#include "outside/apsis/typed_value.h"

namespace vexa::apsis {

// One value of a resource, with the parts of its configuration that the reader chooses by.
struct ResourceValue {
    TypedValue value;  // a string value indexes ResourceTable::strings()
    char language[2] = {0, 0};
    char country[2] = {0, 0};
    std::uint16_t density = 0;  // 0 when the configuration names none
};

class ResourceTable {
  public:
    // Nothing when the table or one of its packages or type chunks is damaged.
    static std::optional<ResourceTable> Decode(ByteSpan bytes);

    const StringPool& strings() const { return strings_; }

    // The simple values of resource id 0xPPTTEEEE in every configuration, in table order;
    // empty when the id is unknown. Nothing when an entry of the resource is damaged.
    std::optional<std::vector<ResourceValue>> Lookup(std::uint32_t id) const;

  private:
    struct TypeChunk {
        std::uint8_t packageId = 0;
        std::uint8_t typeId = 0;
        std::uint8_t flags = 0;
        std::uint32_t entryCount = 0;
        ByteSpan offsets;  // the entry offset array
        ByteSpan entries;  // from the first entry to the chunk's end
        ResourceValue configuration;
    };

    static bool DecodePackage(const Chunk& chunk, std::vector<TypeChunk>& types);
    static std::optional<TypeChunk> DecodeType(const Chunk& chunk, std::uint8_t packageId);
    enum class EntryState { kAbsent, kFound, kDamaged };
    static EntryState EntryValue(const TypeChunk& type, std::uint32_t entry, TypedValue& value);

    StringPool strings_;
    std::vector<TypeChunk> types_;
};

}  // namespace vexa::apsis
