/*
 * Serialises a resource table through a ChunkWriter: table header, pool of string values, then one
 * package holding type names, key names and, for each type id, a spec chunk followed by one chunk
 * per configuration. Both pools stand before the entries that index into them, so the constructor
 * gathers the strings first and WriteEntry later just looks the indexes up. Sizes and offsets not
 * known in advance are written as zero and patched, or the part is built in a separate
 * ChunkWriter. Offsets in the package header count from the start of the package chunk.
 */
#include "outside/apsis/tools/resource_table_encoder.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "outside/apsis/chunk_reader.h"

namespace vexa::apsis {

namespace {

constexpr std::uint16_t kTableHeaderSize = 12;
// 8 bytes of chunk header, 4 of id, 256 of name and five 4-byte fields make 288. What WritePackage
// writes before the first pool must add up to this.
constexpr std::uint16_t kPackageHeaderSize = 288;
constexpr std::uint16_t kTypeSpecHeaderSize = 16;
constexpr std::uint32_t kConfigSize = 64;
// 20 bytes stand before the configuration: the chunk header (8), id, flags and padding (4), slot
// count (4) and entries offset (4). The sum is 84.
constexpr std::uint16_t kTypeHeaderSize = 20 + kConfigSize;
constexpr std::uint8_t kFlagSparse = 0x01;
constexpr std::uint8_t kFlagOffset16 = 0x02;
constexpr std::uint16_t kEntryFlagCompact = 0x0008;
constexpr char kPackageName[] = "com.vexa.test";

using Configuration = std::tuple<std::string, std::string, std::uint16_t>;

Configuration ConfigurationOf(const ResourceValueSpec& value) {
    return {value.language, value.country, value.density};
}

std::string KeyName(const ResourceSpec& resource) {
    return "res_" + std::to_string(resource.typeId) + "_" + std::to_string(resource.entry);
}

// Holds the output and the two string lists of one table. layout_ is a reference, so the spec must
// outlive the writer; Write moves the buffer out and so serves one call.
class TableWriter {
  public:
    explicit TableWriter(const ResourceTableSpec& layout) : layout_(layout) {
        // typeCount_ becomes the highest type id, not the number of ids used: ids 1 and 3 give 3,
        // and type 2 is still written, with no entries.
        for (const ResourceSpec& resource : layout.resources) {
            typeCount_ = std::max(typeCount_, resource.typeId);
            AddUnique(keys_, KeyName(resource));
            for (const ResourceValueSpec& value : resource.values) {
                if (value.type == kValueString) {
                    AddUnique(values_, value.text);
                }
            }
        }
    }

    std::vector<std::uint8_t> Write() {
        const std::size_t table = out_.BeginChunk(kChunkTable, kTableHeaderSize);
        out_.U32(1);  // packages
        WriteStringPool(out_, values_, layout_.encoding);
        WritePackage();
        out_.EndChunk(table);
        return out_.Take();
    }

  private:
    static std::uint32_t AddUnique(std::vector<std::string>& strings, const std::string& text) {
        const auto found = std::find(strings.begin(), strings.end(), text);
        if (found != strings.end()) {
            return static_cast<std::uint32_t>(found - strings.begin());
        }
        strings.push_back(text);
        return static_cast<std::uint32_t>(strings.size() - 1);
    }

    void WritePackage() {
        const std::size_t package = out_.BeginChunk(kChunkTablePackage, kPackageHeaderSize);
        out_.U32(kTestPackageId);
        const std::string_view name(kPackageName);
        for (std::size_t i = 0; i < 128; ++i) {
            out_.U16(i < name.size() ? static_cast<std::uint16_t>(name[i]) : 0);
        }
        const std::size_t offsetsAt = out_.size();
        for (int i = 0; i < 5; ++i) {
            out_.U32(0);  // type names, last public type, key names, last public key, id offset
        }
        std::vector<std::string> typeNames;
        // id is an int, so the loop also ends when typeCount_ is 255, which a std::uint8_t counter
        // could never pass.
        for (int id = 1; id <= typeCount_; ++id) {
            typeNames.push_back("type" + std::to_string(id));
        }
        // Each offset is patched just before its pool is written, while out_.size() is still the
        // place where that pool starts. The fifth field stays zero.
        out_.PatchU32(offsetsAt, static_cast<std::uint32_t>(out_.size() - package));
        out_.PatchU32(offsetsAt + 4, typeCount_);
        WriteStringPool(out_, typeNames, layout_.encoding);
        out_.PatchU32(offsetsAt + 8, static_cast<std::uint32_t>(out_.size() - package));
        out_.PatchU32(offsetsAt + 12, static_cast<std::uint32_t>(keys_.size()));
        WriteStringPool(out_, keys_, layout_.encoding);
        for (int id = 1; id <= typeCount_; ++id) {
            WriteType(static_cast<std::uint8_t>(id));
        }
        out_.EndChunk(package);
    }

    void WriteType(std::uint8_t typeId) {
        std::uint32_t entryCount = 0;
        std::vector<Configuration> configurations;
        for (const ResourceSpec& resource : layout_.resources) {
            if (resource.typeId != typeId) {
                continue;
            }
            // Slots are addressed by entry index, so the highest one decides: entries 0 and 4 give
            // 5 slots, three of them without a value.
            entryCount = std::max<std::uint32_t>(entryCount, resource.entry + 1u);
            for (const ResourceValueSpec& value : resource.values) {
                if (std::find(configurations.begin(), configurations.end(),
                              ConfigurationOf(value)) == configurations.end()) {
                    configurations.push_back(ConfigurationOf(value));
                }
            }
        }
        const std::size_t typeSpec = out_.BeginChunk(kChunkTableTypeSpec, kTypeSpecHeaderSize);
        out_.U8(typeId);
        out_.U8(0);
        out_.U16(0);
        out_.U32(entryCount);
        for (std::uint32_t i = 0; i < entryCount; ++i) {
            out_.U32(0);
        }
        out_.EndChunk(typeSpec);
        for (const Configuration& configuration : configurations) {
            WriteTypeChunk(typeId, entryCount, configuration);
        }
    }

    void WriteConfiguration(const Configuration& configuration) {
        const auto& [language, country, density] = configuration;
        // A writer of its own lets size() count from the start of the configuration. The fields
        // take 16 bytes, and zeros fill the other 48.
        ChunkWriter config;
        config.U32(kConfigSize);
        config.U32(0);  // mobile country and network codes
        for (std::size_t i = 0; i < 2; ++i) {
            config.U8(i < language.size() ? static_cast<std::uint8_t>(language[i]) : 0);
        }
        for (std::size_t i = 0; i < 2; ++i) {
            config.U8(i < country.size() ? static_cast<std::uint8_t>(country[i]) : 0);
        }
        config.U16(0);  // orientation, touch screen
        config.U16(density);
        while (config.size() < kConfigSize) {
            config.U8(0);
        }
        out_.Bytes(config.Take());
    }

    void WriteEntry(ChunkWriter& entries, const ResourceSpec& resource,
                    const ResourceValueSpec& value) {
        // The constructor has already added this name, and the text below. AddUnique must find
        // them here: both pools are written by now, and a new string would be missing from the
        // output.
        const std::uint32_t key = AddUnique(keys_, KeyName(resource));
        const std::uint32_t data =
            value.type == kValueString ? AddUnique(values_, value.text) : value.data;
        if (layout_.compactEntries) {
            entries.U16(static_cast<std::uint16_t>(key));
            // The type shares the flags word, in its high byte: type 0x10 gives 0x1008. The key
            // has 16 bits here, against 32 in the full entry.
            entries.U16(static_cast<std::uint16_t>(kEntryFlagCompact | (value.type << 8)));
            entries.U32(data);
            return;
        }
        entries.U16(8);  // entry header size
        entries.U16(0);
        entries.U32(key);
        entries.U16(kTypedValueSize);
        entries.U8(0);
        entries.U8(value.type);
        entries.U32(data);
    }

    void WriteTypeChunk(std::uint8_t typeId, std::uint32_t entryCount,
                        const Configuration& configuration) {
        // The entries of this configuration, by entry index.
        std::map<std::uint16_t, std::size_t> offsets;
        ChunkWriter entries;
        for (const ResourceSpec& resource : layout_.resources) {
            if (resource.typeId != typeId) {
                continue;
            }
            for (const ResourceValueSpec& value : resource.values) {
                // The first value for an entry and configuration wins; a later duplicate is passed
                // over.
                if (ConfigurationOf(value) == configuration && !offsets.contains(resource.entry)) {
                    offsets[resource.entry] = entries.size();
                    WriteEntry(entries, resource, value);
                }
            }
        }
        std::uint8_t flags = 0;
        std::uint32_t slots = entryCount;
        std::size_t slotWidth = 4;
        if (layout_.layout == EntryLayout::kSparse) {
            flags = kFlagSparse;
            slots = static_cast<std::uint32_t>(offsets.size());
        } else if (layout_.layout == EntryLayout::kOffset16) {
            flags = kFlagOffset16;
            slotWidth = 2;
        }
        const std::size_t chunk = out_.BeginChunk(kChunkTableType, kTypeHeaderSize);
        out_.U8(typeId);
        out_.U8(flags);
        out_.U16(0);
        out_.U32(slots);
        // Rounded up to a multiple of 4 so that the entries start aligned: three 2-byte slots take
        // 6 bytes and become 8, which puts the entries at 84 + 8 = 92.
        const std::size_t slotsBytes = (slotWidth * slots + 3) / 4 * 4;
        out_.U32(static_cast<std::uint32_t>(kTypeHeaderSize + slotsBytes));
        WriteConfiguration(configuration);
        const std::size_t slotsAt = out_.size();
        if (layout_.layout == EntryLayout::kSparse) {
            for (const auto& [entry, offset] : offsets) {
                out_.U16(entry);
                // Entries are 8 or 16 bytes long, so the offset divides by 4 without loss: 16 is
                // stored as 4. Walking the map gives the ascending indexes that a sparse lookup
                // needs.
                out_.U16(static_cast<std::uint16_t>(offset / 4));
            }
        } else {
            for (std::uint16_t entry = 0; entry < entryCount; ++entry) {
                // An entry without a value in this configuration keeps its slot, filled with ones,
                // so that later slots stay at their index.
                const auto found = offsets.find(entry);
                if (slotWidth == 2) {
                    out_.U16(found == offsets.end()
                                 ? 0xFFFF
                                 : static_cast<std::uint16_t>(found->second / 4));
                } else {
                    out_.U32(found == offsets.end() ? 0xFFFFFFFF
                                                    : static_cast<std::uint32_t>(found->second));
                }
            }
        }
        while (out_.size() < slotsAt + slotsBytes) {
            out_.U8(0);
        }
        out_.Bytes(entries.Take());
        out_.EndChunk(chunk);
    }

    const ResourceTableSpec& layout_;
    ChunkWriter out_;
    std::uint8_t typeCount_ = 0;
    std::vector<std::string> keys_;
    std::vector<std::string> values_;
};

}  // namespace

std::vector<std::uint8_t> EncodeResourceTable(const ResourceTableSpec& layout) {
    return TableWriter(layout).Write();
}

}  // namespace vexa::apsis
