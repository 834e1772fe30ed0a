// Writes a compiled resource table ("resources.arsc") of one package, so that tests and the
// simulator can make APKs whose manifest refers to resources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/apsis/tools/string_pool_encoder.h"
#include "outside/apsis/typed_value.h"

namespace vexa::apsis {

inline constexpr std::uint8_t kTestPackageId = 0x7F;

constexpr std::uint32_t TestResourceId(std::uint8_t typeId, std::uint16_t entry) {
    return (std::uint32_t{kTestPackageId} << 24) | (std::uint32_t{typeId} << 16) | entry;
}

// One value of a resource in one configuration.
struct ResourceValueSpec {
    std::string language;  // two letters, or empty for any
    std::string country;   // two letters, or empty for any
    std::uint16_t density = 0;
    std::uint8_t type = kValueString;
    std::uint32_t data = 0;  // the value of every type but a string
    std::string text;        // the value of a string
};

struct ResourceSpec {
    std::uint8_t typeId = 1;  // from 1
    std::uint16_t entry = 0;
    std::vector<ResourceValueSpec> values;
};

// How a type chunk finds its entries: an offset per entry (32 or 16 bits), or only the
// entries present, as sorted index and offset pairs.
enum class EntryLayout { kDense, kOffset16, kSparse };

struct ResourceTableSpec {
    std::vector<ResourceSpec> resources;
    PoolEncoding encoding = PoolEncoding::kUtf8;
    EntryLayout layout = EntryLayout::kDense;
    bool compactEntries = false;  // entries of eight bytes, key and value packed together
};

std::vector<std::uint8_t> EncodeResourceTable(const ResourceTableSpec& layout);

}  // namespace vexa::apsis
