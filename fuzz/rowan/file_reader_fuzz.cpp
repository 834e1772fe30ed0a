// Reads arbitrary bytes as a CSV file: every record comes back within the record limit, and
// a copy made half-way reads the same records as the original.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "outside/rowan/rowan.h"
#include "platform/base/temp_file.h"
#include "platform/base/text_convert.h"

namespace {

// Created on the first call and kept for the whole run, so each input reuses one descriptor and
// one path. A failed creation aborts at once, as no input could be tested without it.
const vexa::platform::ExclusiveTempFile& File() {
    static const std::optional<vexa::platform::ExclusiveTempFile> file =
        vexa::platform::CreateExclusiveTempFile("rowan-fuzz", ".csv");
    if (!file) {
        std::abort();
    }
    return *file;
}

// Drains the reader from wherever it stands, so records taken earlier are not in the result.
std::vector<std::wstring> ReadAll(CCsvFileReaderEx& reader) {
    std::vector<std::wstring> lines;
    std::wstring line;
    while (reader.GetNextLine(line)) {
        if (line.size() > CCsvFileReaderEx::kMaxRecordBytes) {
            std::abort();
        }
        lines.push_back(line);
        LCSV_Parse(line.c_str(), 0);
        LCSV_Release();
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const int fd = File().fd.get();
    // Truncating first matters because the file is shared: a 10-byte input after a 50-byte one
    // would otherwise keep 40 old bytes. An empty input passes, since zero bytes written equals
    // its size.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    CCsvFileReaderEx reader;
    if (!reader.SetFilePath(vexa::text::Utf8ToWide(File().path))) {
        std::abort();
    }
    std::wstring first;
    const bool hasFirst = reader.GetNextLine(first);
    CCsvFileReaderEx copy(reader);
    // The two reads may run in either order, so neither reader may move the other's position.
    if (ReadAll(copy) != ReadAll(reader) || (!hasFirst && size > 3)) {
        std::abort();
    }
    return 0;
}
