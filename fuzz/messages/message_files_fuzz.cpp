// Feeds arbitrary bytes to the readers of the message files a user may pick for an import:
// with a first byte of 0 the rest is a ".Mms" file, read record by record as the import does;
// otherwise it is an SMS CSV file read into messages. No reader may leave the bytes it was
// given, and a ".Mms" record that was read writes itself back to the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/files/backup/mms_record.h"
#include "app/messages/files/message_import.h"
#include "app/messages/files/sms_csv_cells.h"
#include "app/messages/files/sms_csv_file.h"
#include "common/mms.h"
#include "common/package_stream.h"
#include "korlib/data/record_reader.h"
#include "platform/base/temp_file.h"
#include "platform/base/text_convert.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const vexa::platform::ExclusiveTempFile& File() {
    static const std::optional<vexa::platform::ExclusiveTempFile> file =
        vexa::platform::CreateExclusiveTempFile("message-files-fuzz", ".csv");
    Check(file.has_value());
    return *file;
}

void ReadMmsFile(const std::uint8_t* data, std::size_t size) {
    CPackageStream stream;
    stream.Write(data, size);
    stream.SeekToBegin();
    std::int32_t count = 0;
    if (!RecordReader(stream).Int32(count)) {
        return;
    }
    for (std::uint32_t left = static_cast<std::uint32_t>(count); left > 0; --left) {
        const std::size_t start = stream.GetPosition();
        vexa::MMS message;
        if (!vexa::messages::ReadMmsFileRecord(stream, left, message)) {
            break;
        }
        Check(stream.GetPosition() <= size);
        CPackageStream again;
        vexa::backup::WriteMmsRecord(again, message, message.GetBox());
        // The id is cleared on reading; the rest of the record must come back unchanged.
        const std::size_t length = stream.GetPosition() - start;
        Check(again.GetLength() == length);
        Check(std::equal(again.GetBuffer(), again.GetBuffer() + length - 10, data + start));
        message.Unpack();
    }
}

void ReadSmsCsvFile(const std::uint8_t* data, std::size_t size) {
    const int fd = File().fd.get();
    Check(ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    CMsgImAndExport file;
    if (!file.ImportMsg(vexa::text::Utf8ToWide(File().path))) {
        Check(file.GetMsgCount() == 0);
        return;
    }
    for (int index = 0; index < file.GetMsgCount(); ++index) {
        vexa::ShortMsg message;
        Check(file.GetMsgItem(&message, index));
        vexa::messages::ParseSmsTime(message.GetMessageW());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    if (data[0] == 0) {
        ReadMmsFile(data + 1, size - 1);
    } else {
        ReadSmsCsvFile(data + 1, size - 1);
    }
    return 0;
}
