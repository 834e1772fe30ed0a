// Small ".theme" archives for tests: entries deflated or stored, written with minizip.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace vexa::themes::test {

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool stored = false;
};

// Writes the archive to path; false when minizip refused.
inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return false;
    }
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                       nullptr, entry.stored ? 0 : Z_DEFLATED,
                                       entry.stored ? 0 : Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.bytes.data(),
                                       static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// A theme description with this summary element text (UTF-8).
inline std::string ThemeInfo(const std::string& summary) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VexaSmartPhoneThemeInfo><Summary>" +
           summary + "</Summary></VexaSmartPhoneThemeInfo>\n";
}

// Bytes that stand for a picture: only their identity matters to the reader.
inline std::string FakeJpeg() {
    return std::string("\xFF\xD8\xFF\xE0jpeg-bytes", 14);
}
inline std::string FakePng() {
    return std::string("\x89PNG\r\n\x1A\npng-bytes", 17);
}

}  // namespace vexa::themes::test
