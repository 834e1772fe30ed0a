// The private record behind vexa::Appakg and the package record on the wire (module 2):
// String name, Bytes icon, String package, String version, Int32 version code, Byte type,
// Time date, Int32 size, String path, String permissions, Int32 storage.
#pragma once

#include <cstdint>
#include <string>

#include "common/appakg.h"
#include "common/serialize_stream.h"
#include "korlib/data/byte_block.h"

class RecordReader;

namespace vexa {

struct AppakgFields {
    std::wstring name;
    ByteBlock icon;
    std::wstring package;
    std::wstring version;
    std::int32_t versionCode = 0;
    std::uint8_t type = 0;
    SYSTEMTIME date{1900, 1, 0, 1, 0, 0, 0, 0};
    std::uint32_t size = 0;
    std::wstring path;
    std::wstring description;  // PC only
    std::wstring permissions;
    std::int32_t storage = 0;
};

struct AppakgAccess {
    static AppakgFields& Fields(Appakg& package) { return *package.record_; }
    static const AppakgFields& Fields(const Appakg& package) { return *package.record_; }
};

}  // namespace vexa

// The least a package record takes: texts and icon empty.
inline constexpr std::size_t kMinAppakgRecordBytes = 4 * 4 + 4 + 1 + 8 + 4 + 4 + 4 + 4;

std::uint32_t WriteAppakgRecord(vexa::ISerializeStream& stream, const vexa::AppakgFields& package);
// Reads a whole record into `package`, all or none; the description stays. An icon of
// 8 MiB or more is dropped.
bool ReadAppakgRecord(RecordReader& reader, vexa::AppakgFields& package);
