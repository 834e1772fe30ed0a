// An independent check of a package file of the backup container, for tests: every rule of
// the layout that the file breaks is reported in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::test {

struct CheckedMember {
    std::string name;  // as stored (code-page bytes)
    std::uint32_t size = 0;
    std::vector<std::uint32_t> pieces;  // inflated size of each block
};

struct PackageReport {
    std::vector<std::string> faults;  // empty when the file keeps every rule
    std::vector<std::string> headerTexts;
    std::vector<std::uint32_t> headerBlockLengths;
    std::vector<CheckedMember> members;
};

// Checks magic, CRC, block lengths and limits (20480 each way, texts of 255 and 39 bytes),
// pieces of 10240 bytes with a shorter last one and none for an empty member, plain member
// names, and nothing after the last member. With two header texts (a backup package) also
// the kind list ("k=c" pairs, ascending kinds, no blanks) and the version "2".
PackageReport CheckPackageFile(const std::string& path, std::size_t headerTextCount = 2);

}  // namespace vexa::test
