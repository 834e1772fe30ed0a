// The simulated phone's backup file: what its backup streams to the PC and what a restore
// brings back. Integers after the first four bytes are big-endian, as on the wire.
//
//   check value   4 bytes, little-endian: the block check of everything after it, by
//                 which the PC tells a saved backup undamaged; a restore arrives with
//                 zeros in its place
//   "VXBK"        4 bytes
//   version       Int32, kBackupFormatVersion
//   sections      Int32 count, then per section its name (Text) and its JSON (Block)
//   CRC-32        Int32: zlib's CRC-32 of everything from "VXBK" up to here, the phone's
//                 own check of a restore
#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::phonesim {

inline constexpr std::int32_t kBackupFormatVersion = 1;

// The backup file of a store document (PhoneStore::Snapshot).
std::string EncodeBackup(const Json::Value& document);
// The store document of a backup file whose first four bytes are ignored; nothing when the
// bytes are damaged or not a backup.
std::optional<Json::Value> DecodeBackup(std::string_view backup);

// The block check of a backup file's data: CRC-32 in its most-significant-bit-first form
// (polynomial 0x04C11DB7) from 0x2F8AD6D6, over blocks of 512 bytes with the register
// complemented after each block.
std::uint32_t BackupCheckValue(std::string_view data);

}  // namespace vexa::phonesim
