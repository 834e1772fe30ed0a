/*
 * Indexes the type chunks of a resource table once and answers id look-ups by scanning them.
 * Decode keeps the table's string pool and, through DecodePackage and DecodeType, one TypeChunk
 * for each type chunk, which is a type in one configuration. Lookup then asks EntryValue for the
 * same entry in each chunk of the matching package and type, so one id can yield several values.
 * TypeChunk and the pool hold spans into the bytes given to Decode, which must stay alive and in
 * place as long as the table is used.
 */
#include "outside/apsis/resource_table.h"

namespace vexa::apsis {

namespace {

constexpr std::size_t kTableHeaderSize = 12;
// Header of a package: chunk header, id, 128 UTF-16 units of name, then four offsets.
constexpr std::size_t kPackageHeaderSize = 12 + 256 + 16;
// Header of a type chunk: chunk header, id, flags, reserved, entry count, entries start,
// then the configuration, whose first field is its own size.
constexpr std::size_t kTypeHeaderSize = 20;
// Offsets from the start of the configuration, its size field included.
constexpr std::size_t kConfigLanguage = 8;
constexpr std::size_t kConfigCountry = 10;
constexpr std::size_t kConfigDensity = 14;

constexpr std::uint8_t kTypeFlagSparse = 0x01;
constexpr std::uint8_t kTypeFlagOffset16 = 0x02;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::uint16_t kNoEntry16 = 0xFFFF;

constexpr std::uint16_t kEntryFlagComplex = 0x0001;
constexpr std::uint16_t kEntryFlagCompact = 0x0008;
constexpr std::size_t kEntryHeaderSize = 8;  // size, flags, key

}  // namespace

std::optional<ResourceTable> ResourceTable::Decode(ByteSpan bytes) {
    const std::optional<Chunk> root = ReadChunk(bytes, 0, kTableHeaderSize);
    if (!root || root->type != kChunkTable) {
        return std::nullopt;
    }
    ResourceTable table;
    bool havePool = false;
    const bool wellFormed = ForEachChunk(root->body(), [&](const Chunk& chunk) {
        // The first pool at this level holds the string values; a further one is skipped. Pools
        // inside a package are not seen here, because only DecodePackage walks its children.
        if (chunk.type == kChunkStringPool && !havePool) {
            std::optional<StringPool> pool = StringPool::Decode(chunk);
            havePool = pool.has_value();
            if (havePool) {
                table.strings_ = std::move(*pool);
            }
            return havePool;
        }
        if (chunk.type == kChunkTablePackage) {
            return DecodePackage(chunk, table.types_);
        }
        return true;
    });
    if (!wellFormed || !havePool) {
        return std::nullopt;
    }
    return table;
}

bool ResourceTable::DecodePackage(const Chunk& chunk, std::vector<TypeChunk>& types) {
    if (chunk.headerSize < kPackageHeaderSize) {
        return false;
    }
    const std::uint32_t id = ReadU32(chunk.bytes, 8);
    // A resource id has one byte for the package, so a larger number could not be looked up and
    // would be cut by the cast below.
    if (id > 0xFF) {
        return false;
    }
    // The type and key name pools sit among the package's chunks; names are not needed.
    return ForEachChunk(chunk.body(), [&](const Chunk& child) {
        if (child.type != kChunkTableType) {
            return true;
        }
        std::optional<TypeChunk> type = DecodeType(child, static_cast<std::uint8_t>(id));
        if (!type) {
            return false;
        }
        types.push_back(*type);
        return true;
    });
}

std::optional<ResourceTable::TypeChunk> ResourceTable::DecodeType(const Chunk& chunk,
                                                                  std::uint8_t packageId) {
    const ByteSpan bytes = chunk.bytes;
    // The extra four bytes are the configuration's size field, read below at offset 20.
    if (chunk.headerSize < kTypeHeaderSize + 4) {
        return std::nullopt;
    }
    TypeChunk type;
    type.packageId = packageId;
    type.typeId = bytes[8];
    type.flags = bytes[9];
    type.entryCount = ReadU32(bytes, 12);
    const std::uint32_t entriesStart = ReadU32(bytes, 16);
    const std::uint32_t configSize = ReadU32(bytes, kTypeHeaderSize);
    if (type.typeId == 0 || configSize > chunk.headerSize - kTypeHeaderSize) {
        return std::nullopt;
    }
    const ByteSpan config = bytes.subspan(kTypeHeaderSize, configSize);
    // The country bytes end at 12, so this check covers the language at 8 as well. A shorter
    // configuration leaves the default zeros.
    if (Fits(config, kConfigCountry, 2)) {
        type.configuration.language[0] = static_cast<char>(config[kConfigLanguage]);
        type.configuration.language[1] = static_cast<char>(config[kConfigLanguage + 1]);
        type.configuration.country[0] = static_cast<char>(config[kConfigCountry]);
        type.configuration.country[1] = static_cast<char>(config[kConfigCountry + 1]);
    }
    if (Fits(config, kConfigDensity, 2)) {
        type.configuration.density = ReadU16(config, kConfigDensity);
    }
    const std::size_t offsetWidth = (type.flags & kTypeFlagOffset16) ? 2 : 4;
    // The data must start behind the whole offset array: an 84-byte header with ten four-byte
    // offsets needs an entriesStart of at least 124. A start at the chunk's very end is accepted
    // and leaves entries empty.
    if (!Fits(bytes, chunk.headerSize, std::uint64_t{offsetWidth} * type.entryCount) ||
        entriesStart < chunk.headerSize + offsetWidth * type.entryCount ||
        entriesStart > bytes.size()) {
        return std::nullopt;
    }
    type.offsets = bytes.subspan(chunk.headerSize, offsetWidth * type.entryCount);
    type.entries = bytes.subspan(entriesStart);
    return type;
}

// The simple value of an entry; absent when the configuration has no such entry or holds a
// complex (bag) entry there.
ResourceTable::EntryState ResourceTable::EntryValue(const TypeChunk& type, std::uint32_t entry,
                                                    TypedValue& value) {
    std::optional<std::size_t> offset;
    if (type.flags & kTypeFlagSparse) {
        // Sorted pairs of 16-bit entry index and offset divided by four.
        for (std::size_t at = 0; at + 4 <= type.offsets.size(); at += 4) {
            // entryCount counts the pairs here, so entry is not compared with it. The pair (5, 3)
            // puts entry 5 at byte 12.
            if (ReadU16(type.offsets, at) == entry) {
                offset = std::size_t{ReadU16(type.offsets, at + 2)} * 4;
                break;
            }
        }
    } else if (type.flags & kTypeFlagOffset16) {
        if (entry < type.entryCount && ReadU16(type.offsets, 2 * entry) != kNoEntry16) {
            // A stored 3 means byte 12; the scaling lets 16 bits reach byte 262136.
            offset = std::size_t{ReadU16(type.offsets, 2 * entry)} * 4;
        }
    } else if (entry < type.entryCount && ReadU32(type.offsets, 4 * entry) != kNoEntry) {
        offset = ReadU32(type.offsets, 4 * entry);
    }
    if (!offset) {
        return EntryState::kAbsent;
    }
    const ByteSpan entries = type.entries;
    if (!Fits(entries, *offset, kEntryHeaderSize)) {
        return EntryState::kDamaged;
    }
    const std::uint16_t size = ReadU16(entries, *offset);
    const std::uint16_t flags = ReadU16(entries, *offset + 2);
    // Tested before size is used, since in this form that field is the key. Flags 0x0308 give type
    // 0x03, and the data was covered by the eight-byte check above.
    if (flags & kEntryFlagCompact) {
        // Compact form: the key in the size field, the type in the high byte of the flags.
        value = {static_cast<std::uint8_t>(flags >> 8), ReadU32(entries, *offset + 4)};
        return EntryState::kFound;
    }
    if (flags & kEntryFlagComplex) {
        return EntryState::kAbsent;
    }
    // The value starts after the header's stated size: an entry at 12 with size 8 has its value at
    // 20, its type at 23 and its data at 24.
    const std::size_t valueAt = *offset + size;
    if (size < kEntryHeaderSize || !Fits(entries, valueAt, kTypedValueSize)) {
        return EntryState::kDamaged;
    }
    value = {entries[valueAt + 3], ReadU32(entries, valueAt + 4)};
    return EntryState::kFound;
}

std::optional<std::vector<ResourceValue>> ResourceTable::Lookup(std::uint32_t id) const {
    // 0x7F010002 splits into package 0x7F, type 0x01 and entry 2; the casts drop the higher bytes.
    const auto packageId = static_cast<std::uint8_t>(id >> 24);
    const auto typeId = static_cast<std::uint8_t>(id >> 16);
    const std::uint32_t entry = id & 0xFFFF;
    std::vector<ResourceValue> values;
    for (const TypeChunk& type : types_) {
        if (type.packageId != packageId || type.typeId != typeId) {
            continue;
        }
        ResourceValue found = type.configuration;
        const EntryState state = EntryValue(type, entry, found.value);
        // One damaged configuration voids the answer, while an absent one is passed over.
        if (state == EntryState::kDamaged) {
            return std::nullopt;
        }
        if (state == EntryState::kFound) {
            values.push_back(found);
        }
    }
    return values;
}

}  // namespace vexa::apsis
