// Builds package files byte by byte for the reader tests, including ones that break the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexa::backup::test {

class PackageBytes {
  public:
    PackageBytes& Field(std::uint32_t value);
    // A length field and the zlib block of the bytes.
    PackageBytes& Block(const std::string& bytes);
    // A length field and the bytes as they are.
    PackageBytes& RawBlock(const std::string& bytes);
    // `count` blocks of the same bytes, compressed once.
    PackageBytes& RepeatedBlock(const std::string& bytes, std::size_t count);
    PackageBytes& Raw(const std::string& bytes);
    // Magic, the CRC of the body, then the body.
    std::string Finish() const;

  private:
    std::string body_;
};

std::string Compressed(const std::string& bytes);

// The header of a backup package: kind list and version, then the member count.
PackageBytes BackupHeader(std::uint32_t memberCount, const std::string& kinds = "0=1");

// The header of a firmware package: four texts (an empty one stored with length 0), then the
// member count.
PackageBytes FirmwareHeader(std::uint32_t memberCount, const std::string& text1 = "Z1",
                            const std::string& text2 = "", const std::string& text3 = "",
                            const std::string& text4 = "");

}  // namespace vexa::backup::test
