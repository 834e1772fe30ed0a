/*
 * Writes zip archives through minizip, with full control over the attributes of each entry.
 * WriteUpdatePackage opens the archive, hands the entries in order to AddEntry and closes it;
 * MakeUpdatePackage does the same through a temporary file and returns the bytes. A failure at any
 * step leaves no archive behind.
 */
#include "servicesim/services/update_package.h"

#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vexa::servicesim {
namespace {

// "Version made by": Unix (3) in the high byte, so that readers take the mode bits from the
// high half of the external attributes; format version 2.0 in the low byte.
constexpr uLong kMadeByUnix = (3u << 8) | 20u;

bool AddEntry(zipFile zip, const UpdatePackageEntry& entry) {
    zip_fileinfo info{};
    // A fixed time, noon on 1 January 2025 (months count from 0), keeps the clock out of the
    // archive's bytes.
    info.tmz_date = {0, 0, 12, 1, 0, 2025};
    // The mode fills the high 16 bits and the folder bit sits in the low byte: mode 040755 with
    // the folder attribute gives 0x41ED0010.
    info.external_fa =
        (static_cast<uLong>(entry.unixMode) << 16) | (entry.folderAttribute ? 0x10u : 0u);
    const int method = entry.stored ? 0 : Z_DEFLATED;
    const int level = entry.stored ? 0 : Z_DEFAULT_COMPRESSION;
    // The negative window size asks for raw deflate data, as zip entries need it, and the last
    // argument allows zip64 sizes.
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                method, level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, kMadeByUnix, 0, 1) != ZIP_OK) {
        return false;
    }
    constexpr std::size_t kPiece = 1 << 20;
    bool written = true;
    // minizip takes the length as unsigned int, so large content goes in pieces of 1 MiB. An entry
    // without bytes, such as a folder, skips the loop.
    for (std::size_t at = 0; written && at < entry.bytes.size(); at += kPiece) {
        const std::size_t size = std::min(kPiece, entry.bytes.size() - at);
        written = zipWriteInFileInZip(zip, entry.bytes.data() + at, static_cast<unsigned>(size)) ==
                  ZIP_OK;
    }
    // The close stands first so that it also runs after a failed write.
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

}  // namespace

bool WriteUpdatePackage(const std::string& path, const std::vector<UpdatePackageEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        return false;
    }
    bool written = true;
    for (const UpdatePackageEntry& entry : entries) {
        if (!(written = AddEntry(zip, entry))) {
            break;
        }
    }
    // Closing writes the central directory and releases the handle, so it must run even when an
    // entry failed.
    written = zipClose(zip, nullptr) == ZIP_OK && written;
    if (!written) {
        std::remove(path.c_str());
    }
    return written;
}

std::string MakeUpdatePackage(const std::vector<UpdatePackageEntry>& entries) {
    const char* temp = std::getenv("TMPDIR");
    std::string path = std::string(temp && *temp ? temp : "/tmp") + "/servicesim-update-XXXXXX";
    // mkstemp creates the file and writes its final name into `path`; the descriptor is not
    // needed, as minizip opens the file by name.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    std::string bytes;
    if (WriteUpdatePackage(path, entries)) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        bytes = content.str();
    }
    ::unlink(path.c_str());
    return bytes;
}

}  // namespace vexa::servicesim
