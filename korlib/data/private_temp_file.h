// PrivateTempFile: a file of the process's own in the temporary folder, for data that must
// pass through a file on its way between the phone and a library that reads and writes only
// paths. It is created exclusively (never through an existing file or link) with mode 0600
// under a random name, and removed when the object goes, on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class PrivateTempFile {
  public:
    // A new empty file in $TEMP, else $TMPDIR, else /tmp (the first of them in which one can
    // be created); null when none can be. `suffix` ends the name (".mms").
    static std::unique_ptr<PrivateTempFile> Create(const std::string& suffix);
    ~PrivateTempFile();
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    const std::string& Path() const { return path_; }
    // The path as the wide text that libraries taking wide paths expect.
    std::wstring WidePath() const;

    // Replaces the file's content; false when not every byte could be written.
    bool Write(const std::uint8_t* bytes, std::size_t size);
    // The file's whole content as it is now on disk, also when someone else wrote it through
    // the path; null when it cannot be read or holds more than maxBytes.
    std::optional<std::string> ReadAll(std::size_t maxBytes) const;

  private:
    PrivateTempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::string path_;
    int fd_;
};
