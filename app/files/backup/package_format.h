// The package container shared by backup packages (".bkg") and firmware packages (".pkg"):
// magic, CRC-32 of everything after it, a few compressed header texts, then members whose
// data is stored as independent zlib blocks of at most 10240 bytes each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa::backup {

inline constexpr std::uint32_t kPackageMagic = 0x01030610;
// Offset of the first byte that the CRC covers.
inline constexpr std::size_t kCrcStart = 8;
// Bytes of member data compressed into one block.
inline constexpr std::size_t kPieceSize = 10240;
// Upper bound of every compressed block and of what it inflates to.
inline constexpr std::size_t kMaxBlockSize = 20480;
// Reads of the CRC pass.
inline constexpr std::size_t kCrcReadSize = 4096;

// Results of the readers.
inline constexpr int kPackageOk = 0;
inline constexpr int kPackageBadMagic = -10;
inline constexpr int kPackageBadCrc = -11;
// A member block that does not inflate to a complete stream.
inline constexpr int kPackageBadBlock = -999;
// Anything else that breaks the container's rules or cannot be written: an over-long block or
// text, a file that ends inside the structure, pieces that do not add up to the member size,
// a name that is no plain name, a member file that cannot be created.
inline constexpr int kPackageMalformed = -12;
// A member that the unpack guard refused: larger than the free space of the target, or
// inflating far beyond what its packed bytes sanely hold (a package bomb).
inline constexpr int kPackageTooLarge = -13;
// The unpack was cancelled.
inline constexpr int kPackageCancelled = -14;

// What differs between the two kinds of package: the number of header texts and the byte
// limit of each, how many members a reader keeps (0: no limit), and whether a stored member
// name must already be a plain name (else the reader keeps the text after its last "/" or
// "\").
struct PackageLayout {
    std::size_t headerTextCount;
    std::array<std::size_t, 4> headerTextLimits;
    std::size_t maxMembers;
    bool plainNamesOnly = false;
};

inline constexpr PackageLayout kBackupPackageLayout{2, {255, 39, 0, 0}, 0};
// Firmware packages come from outside: a name with a folder in it is refused, not shortened.
inline constexpr PackageLayout kFirmwarePackageLayout{4, {255, 39, 39, 39}, 32, true};

// Called after every piece of a member is packed or unpacked (the writer also calls it once
// with size 0 for an empty member) with the member count, the member's index from 0, its size
// and the bytes of it done so far.
using PackageProgress = void (*)(void* context, std::uint32_t memberCount, std::uint32_t index,
                                 std::uint32_t size, std::uint32_t done);

}  // namespace vexa::backup
