// Feeds arbitrary bytes to the backup record file readers; byte 0 chooses the kind. Whatever
// reads back whole is written again, read again and written a third time: the two writes
// must be the same bytes, so reading and writing agree on every field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/files/backup/backup_records.h"
#include "app/files/backup/mms_record.h"

namespace {

// Runs one record kind per input through a read, write, read, write cycle. The entry point picks
// the kind and hands RoundTrip a pair of small functions that hide how each kind is read and
// written, so ReadFile and WriteFile serve them all. Input that does not read back whole ends the
// run quietly, while a broken promise after that point aborts, which the fuzzer records as a
// crash.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The count comes from the input, so objects are made one at a time as records are read, and
// nothing is reserved for it up front. On false the vector may hold the records read before the
// bad one. Bytes after the last record are left unread and do not fail the read.
template <typename Object, typename Read>
bool ReadFile(CPackageStream& stream, std::size_t minRecord, Read read,
              std::vector<std::unique_ptr<Object>>& objects) {
    std::uint32_t count = 0;
    if (!vexa::backup::ReadRecordCount(stream, minRecord, count)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        auto object = std::make_unique<Object>();
        if (!read(stream, *object)) {
            return false;
        }
        objects.push_back(std::move(object));
    }
    return true;
}

// Puts the count in front as 32 bits, the form ReadFile expects, and copies the bytes out because
// the stream ends with this function.
template <typename Object, typename Write>
std::string WriteFile(const std::vector<std::unique_ptr<Object>>& objects, Write write) {
    CPackageStream stream;
    stream.WriteInt32(static_cast<std::int32_t>(objects.size()));
    for (const auto& object : objects) {
        write(stream, *object);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLength());
}

template <typename Object, typename Read, typename Write>
void RoundTrip(const std::uint8_t* data, std::size_t size, std::size_t minRecord, Read read,
               Write write) {
    CPackageStream input;
    input.Write(data, size);
    input.SeekToBegin();
    std::vector<std::unique_ptr<Object>> first;
    if (!ReadFile<Object>(input, minRecord, read, first)) {
        return;
    }
    // The first writing is not compared with the input, which may differ from it and still be
    // valid: one record followed by three spare bytes reads well, but the spare bytes are not
    // written again. Only the harness's own output has to be reproduced exactly.
    const std::string written = WriteFile(first, write);
    CPackageStream again;
    again.Write(written.data(), written.size());
    again.SeekToBegin();
    std::vector<std::unique_ptr<Object>> second;
    Check(ReadFile<Object>(again, minRecord, read, second));
    // Spare bytes are allowed in the input but not here: a writer that puts out more than its
    // reader takes stops at this check.
    Check(again.GetPosition() == again.GetLength());
    Check(WriteFile(second, write) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The remainder spreads all 256 values over the five kinds, so byte 7 gives 2, the settings.
    // The byte is then skipped, and the record count starts at the next one.
    const std::uint8_t kind = data[0] % 5;
    ++data;
    --size;
    switch (kind) {
        case 0:
            RoundTrip<vexa::Bookmark>(
                data, size, vexa::backup::kMinBookmarkRecord,
                [](CPackageStream& s, vexa::Bookmark& o) { return CWebMarkExport().Read(s, o); },
                [](CPackageStream& s, const vexa::Bookmark& o) { CWebMarkExport().Write(s, o); });
            break;
        case 1:
            RoundTrip<vexa::Calendar>(
                data, size, vexa::backup::kMinCalendarRecord,
                [](CPackageStream& s, vexa::Calendar& o) { return CCalendarExport().Read(s, o); },
                [](CPackageStream& s, const vexa::Calendar& o) { CCalendarExport().Write(s, o); });
            break;
        case 2:
            RoundTrip<vexa::Preference>(
                data, size, vexa::backup::kMinSettingRecord,
                [](CPackageStream& s, vexa::Preference& o) {
                    return CSysSettingExport().Read(s, o);
                },
                [](CPackageStream& s, const vexa::Preference& o) {
                    CSysSettingExport().Write(s, o);
                });
            break;
        case 3:
            RoundTrip<vexa::Clock>(
                data, size, vexa::backup::kMinClockRecord,
                [](CPackageStream& s, vexa::Clock& o) { return CClockExport().Read(s, o); },
                [](CPackageStream& s, const vexa::Clock& o) { CClockExport().Write(s, o); });
            break;
        // Takes remainder 4, the only one left.
        default:
            RoundTrip<vexa::MMS>(
                data, size, vexa::backup::kMinMmsRecord,
                [](CPackageStream& s, vexa::MMS& o) { return vexa::backup::ReadMmsRecord(s, o); },
                [](CPackageStream& s, const vexa::MMS& o) {
                    // The writer takes the box as a separate argument, so the message's own box is
                    // passed to keep both writings alike.
                    vexa::backup::WriteMmsRecord(s, o, o.GetBox());
                });
            break;
    }
    return 0;
}
