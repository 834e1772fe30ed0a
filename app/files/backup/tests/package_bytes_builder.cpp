/*
 * Assembles package bytes in memory: the builder appends little-endian fields and length-prefixed
 * zlib blocks to one growing body, and the last step puts the magic and a CRC-32 of that body in
 * front. Declared lengths and counts are not compared with the data, so a test can declare one
 * size and append another. The two header functions return a builder that already holds the
 * leading fields, and members are chained onto it.
 */
#include "app/files/backup/tests/package_bytes_builder.h"

#include <zlib.h>

namespace vexa::backup::test {

namespace {

std::string LittleEndian(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // The low byte goes first whatever the host's byte order: 0x01030610 becomes 10 06 03 01.
        bytes[i] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

}  // namespace

std::string Compressed(const std::string& bytes) {
    std::string out(compressBound(bytes.size()), '\0');
    // On the way in this is the room in the buffer, which compressBound makes enough for the worst
    // case; on the way out it is the bytes used.
    uLongf length = out.size();
    compress(reinterpret_cast<Bytef*>(out.data()), &length,
             reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    out.resize(length);
    return out;
}

PackageBytes& PackageBytes::Field(std::uint32_t value) {
    body_ += LittleEndian(value);
    return *this;
}

PackageBytes& PackageBytes::Block(const std::string& bytes) {
    return RawBlock(Compressed(bytes));
}

PackageBytes& PackageBytes::RawBlock(const std::string& bytes) {
    body_ += LittleEndian(static_cast<std::uint32_t>(bytes.size())) + bytes;
    return *this;
}

PackageBytes& PackageBytes::RepeatedBlock(const std::string& bytes, std::size_t count) {
    const std::string block = Compressed(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        RawBlock(block);
    }
    return *this;
}

PackageBytes& PackageBytes::Raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
}

std::string PackageBytes::Finish() const {
    // The sum covers the body alone, so a test can swap the magic without upsetting it.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body_.data()),
                            static_cast<uInt>(body_.size()));
    return LittleEndian(0x01030610) + LittleEndian(static_cast<std::uint32_t>(crc)) + body_;
}

PackageBytes BackupHeader(std::uint32_t memberCount, const std::string& kinds) {
    PackageBytes bytes;
    bytes.Block(kinds).Block("2").Field(memberCount);
    return bytes;
}

PackageBytes FirmwareHeader(std::uint32_t memberCount, const std::string& text1,
                            const std::string& text2, const std::string& text3,
                            const std::string& text4) {
    PackageBytes bytes;
    for (const std::string* text : {&text1, &text2, &text3, &text4}) {
        // An empty text is a bare length of 0; compressing it would still give a block of several
        // bytes.
        text->empty() ? bytes.Field(0) : bytes.Block(*text);
    }
    return bytes.Field(memberCount);
}

}  // namespace vexa::backup::test
