/*
 * Finds, checks and reads media files in the simulated phone's tree, and writes new ones. A
 * listing looks in the same named folder of the phone storage and of the SD card, and the
 * membership check is built on that listing, so the two agree on what counts as a media file.
 * Reads go through one helper that either demands that the whole file fits or takes just its
 * beginning. Failures show as empty or false results rather than as errors.
 */
#include "phonesim/modules/media_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>

#include "phonesim/modules/file_tree.h"

namespace vexa::phonesim {

namespace {

// The size test keeps the start of the comparison inside the name. tolower needs a value in the
// unsigned char range, hence the casts for bytes above 127. An empty suffix matches every name.
bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// The phone storage comes before the card, and an area in another state than "mounted" is left
// out. Report also sums the area's files, so each call walks both areas on disk.
std::vector<std::string> MediaFolders(const PhoneFileTree& tree, std::string_view folder) {
    std::vector<std::string> folders;
    for (const StorageKind kind : {StorageKind::kPhoneStorage, StorageKind::kSdCard}) {
        const StorageReport report = tree.Report(kind);
        if (report.state == "mounted") {
            folders.push_back(report.root + "/" + std::string(folder));
        }
    }
    return folders;
}

}  // namespace

std::vector<MediaFile> ListMediaFiles(const PhoneFileTree& tree, std::string_view folder,
                                      std::string_view suffix) {
    std::vector<MediaFile> files;
    for (const std::string& path : MediaFolders(tree, folder)) {
        std::vector<adb::DirectoryEntry> entries;
        // A folder that is missing or cannot be listed is passed over; the other area's files
        // still count.
        if (tree.Files().List(path, &entries) != 0) {
            continue;
        }
        // Sorted by byte value within one folder, so "B.mp3" comes before "a.mp3" and all phone
        // files before the card's.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const adb::DirectoryEntry& entry : entries) {
            if (S_ISREG(entry.status.st_mode) && entry.name.front() != '.' &&
                EndsWithIgnoringCase(entry.name, suffix)) {
                files.push_back(
                    {path + "/" + entry.name, static_cast<std::uint64_t>(entry.status.st_size)});
            }
        }
    }
    return files;
}

// Makes the listing anew and compares whole paths, so only a path spelled exactly as
// ListMediaFiles gives it passes; files in subfolders do not.
bool IsMediaFile(const PhoneFileTree& tree, std::string_view folder, std::string_view phonePath,
                 std::string_view suffix) {
    const std::vector<MediaFile> files = ListMediaFiles(tree, folder, suffix);
    return std::any_of(files.begin(), files.end(),
                       [phonePath](const MediaFile& file) { return file.path == phonePath; });
}

bool IsRegularFile(const PhoneFileTree& tree, std::string_view phonePath) {
    struct stat status {};
    return tree.Files().Stat(phonePath, &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

// Up to `limit` bytes from the start of a regular file; with `whole`, nothing unless the
// file holds at most `limit` bytes.
std::string ReadFileBytes(const PhoneFileTree& tree, std::string_view phonePath, std::size_t limit,
                          bool whole) {
    platform::UniqueFd file;
    struct stat status {};
    if (tree.Files().OpenForReading(phonePath, &file) != 0 || fstat(file.get(), &status) != 0 ||
        !S_ISREG(status.st_mode)) {
        return {};
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // For a file of 25 bytes and a limit of 10, `whole` gives nothing, while without it the first
    // 10 bytes are read.
    if (whole && size > limit) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, limit)), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The file ended sooner than its size said, or the read failed; the bytes so far are
        // dropped rather than returned as if complete.
        if (n <= 0) {
            return {};
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace

// An empty result can mean an empty file, one over maxBytes or one that cannot be read; the caller
// cannot tell which.
std::string ReadSmallFile(const PhoneFileTree& tree, std::string_view phonePath,
                          std::size_t maxBytes) {
    return ReadFileBytes(tree, phonePath, maxBytes, true);
}

std::string ReadFileHead(const PhoneFileTree& tree, std::string_view phonePath, std::size_t count) {
    return ReadFileBytes(tree, phonePath, count, false);
}

// Tests the opening bytes and not the name: the eight-byte PNG signature or the three bytes that
// start a JPEG. Shorter input is no picture, and a passing file may still be damaged further on.
bool IsPicture(std::string_view bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xFF\xD8\xFF");
}

// The bytes go into a NewFile that takes its place at the path only on Commit, so a failed write
// leaves the path missing. The caller gets no word of a failure.
void WriteFileIfMissing(const PhoneFileTree& tree, const std::string& phonePath,
                        std::string_view bytes) {
    struct stat status {};
    adb::NewFile file;
    if (tree.Files().Stat(phonePath, &status) == 0 ||
        tree.Files().CreateFile(phonePath, 0100644, &file) != 0) {
        return;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(file.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the unfinished file goes with `file`
        }
        done += static_cast<std::size_t>(n);
    }
    file.Commit(time(nullptr));
}

}  // namespace vexa::phonesim
