/*
 * Writes and reads a package's fields as one flat sequence without tags, so both functions must
 * keep the same order and widths. Reading gathers the fields in a local record and moves it over
 * the target at the end, which leaves the target untouched when a field fails.
 */
#include "korlib/data/appakg_record.h"

#include <memory>

#include "korlib/data/local_time.h"
#include "korlib/data/record_reader.h"

std::uint32_t WriteAppakgRecord(vexa::ISerializeStream& stream, const vexa::AppakgFields& package) {
    std::uint32_t written = stream.WriteString(package.name.c_str());
    written += stream.WriteBytes(package.icon.Data(), package.icon.Size());
    written += stream.WriteString(package.package.c_str());
    written += stream.WriteString(package.version.c_str());
    written += stream.WriteInt32(package.versionCode);
    written += stream.WriteByte(package.type);
    written += stream.WriteInt64(MillisecondsOf(package.date));
    // A size above 2147483647 crosses as a negative number and the reader's cast restores it:
    // 3000000000 travels as -1294967296.
    written += stream.WriteInt32(static_cast<std::int32_t>(package.size));
    written += stream.WriteString(package.path.c_str());
    written += stream.WriteString(package.permissions.c_str());
    written += stream.WriteInt32(package.storage);
    return written;
}

bool ReadAppakgRecord(RecordReader& reader, vexa::AppakgFields& package) {
    vexa::AppakgFields read;
    std::unique_ptr<unsigned char[]> icon;
    std::uint32_t iconSize = 0;
    std::int64_t date = 0;
    std::int32_t size = 0;
    // The chain runs left to right and stops at the first failure, so its order is the wire order.
    if (!reader.Text(read.name) || !reader.Bytes(icon, iconSize) || !reader.Text(read.package) ||
        !reader.Text(read.version) || !reader.Int32(read.versionCode) || !reader.Byte(read.type) ||
        !reader.Int64(date) || !reader.Int32(size) || !reader.Text(read.path) ||
        !reader.Text(read.permissions) || !reader.Int32(read.storage)) {
        return false;
    }
    read.icon.AssignPicture(icon.get(), iconSize);
    read.date = LocalTimeOf(date);
    read.size = static_cast<std::uint32_t>(size);
    // The old description must move into the new record first, or the assignment below would wipe
    // it.
    read.description = std::move(package.description);
    package = std::move(read);
    return true;
}
