/*
 * Turns a store document into the bytes of a backup file and back. Encoding builds the archive
 * first, closes it with its CRC-32, and then puts the block check of all that in front. Decoding
 * skips that leading value, tests the CRC-32 and the magic, and only then parses the sections into
 * a fresh document. The first damaged or unexpected part ends decoding with no document, so a
 * caller never sees a partial one.
 */
#include "phonesim/modules/backup_codec.h"

#include <json/reader.h>
#include <json/writer.h>
#include <zlib.h>

#include <array>
#include <memory>

#include "phonesim/wire_codec.h"

namespace vexa::phonesim {
namespace {

constexpr std::string_view kMagic = "VXBK";
constexpr std::size_t kCheckValueSize = 4;
constexpr std::size_t kCrcSize = 4;
constexpr std::size_t kCheckBlockSize = 512;
constexpr std::uint32_t kCheckStart = 0x2F8AD6D6;

// Entry i is the remainder of byte i shifted out through the top of the register. For i = 1 the
// start is 0x01000000, seven plain shifts give 0x80000000, and the eighth drops the top bit and
// leaves 0x04C11DB7.
std::array<std::uint32_t, 256> MakeCheckTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        }
        table[i] = value;
    }
    return table;
}

std::uint32_t Crc32(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::optional<Json::Value> ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::uint32_t BackupCheckValue(std::string_view data) {
    static const std::array<std::uint32_t, 256> table = MakeCheckTable();
    std::uint32_t value = kCheckStart;
    for (std::size_t block = 0; block < data.size(); block += kCheckBlockSize) {
        for (const char byte : data.substr(block, kCheckBlockSize)) {
            value = (value << 8) ^ table[((value >> 24) ^ static_cast<std::uint8_t>(byte)) & 0xFF];
        }
        // The complement also follows a short last block: 513 bytes are complemented twice. Empty
        // data skips the loop and gives kCheckStart.
        value = ~value;
    }
    return value;
}

std::string EncodeBackup(const Json::Value& document) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    WireWriter archive;
    archive.Raw(kMagic)
        .Int32(kBackupFormatVersion)
        .Int32(static_cast<std::int32_t>(document.size()));
    for (const std::string& name : document.getMemberNames()) {
        archive.Text(name).Block(Json::writeString(builder, document[name]));
    }
    // The CRC is computed before its own four bytes are appended, so it covers the magic through
    // the last section. The block check below is taken afterwards and covers the CRC too.
    archive.Int32(static_cast<std::int32_t>(Crc32(archive.bytes())));
    const std::string data = archive.Take();
    const std::uint32_t check = BackupCheckValue(data);
    std::string backup;
    // Lowest byte first, unlike the big-endian writer: 0x2F8AD6D6 goes out as D6 D6 8A 2F.
    for (int shift = 0; shift < 32; shift += 8) {
        backup.push_back(static_cast<char>((check >> shift) & 0xFF));
    }
    return backup + data;
}

std::optional<Json::Value> DecodeBackup(std::string_view backup) {
    // At least 12 bytes are needed. Without this test the subtraction of kCrcSize below could wrap
    // around.
    if (backup.size() < kCheckValueSize + kMagic.size() + kCrcSize) {
        return std::nullopt;
    }
    const std::string_view archive = backup.substr(kCheckValueSize);
    const std::string_view checked = archive.substr(0, archive.size() - kCrcSize);
    std::int32_t crc = 0;
    if (!WireReader(archive.substr(checked.size())).Int32(crc) ||
        static_cast<std::uint32_t>(crc) != Crc32(checked) ||
        checked.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    WireReader reader(checked.substr(kMagic.size()));
    std::int32_t version = 0;
    std::int32_t count = 0;
    if (!reader.Int32(version) || version != kBackupFormatVersion || !reader.Int32(count) ||
        count < 0) {
        return std::nullopt;
    }
    Json::Value document(Json::objectValue);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        std::string json;
        // A repeated section name is refused, since the later section would silently overwrite the
        // earlier one.
        if (!reader.Text(name) || !reader.Block(json) || document.isMember(name)) {
            return std::nullopt;
        }
        std::optional<Json::Value> section = ParseJson(json);
        if (!section) {
            return std::nullopt;
        }
        document[name] = std::move(*section);
    }
    // Bytes left after the announced sections mean that the count and the content disagree, even
    // if the CRC matches.
    if (!reader.AtEnd()) {
        return std::nullopt;
    }
    return document;
}

}  // namespace vexa::phonesim
