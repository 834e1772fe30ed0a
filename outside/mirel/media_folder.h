// The private folder that holds the pictures and sounds of one loaded message.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel {

// The folder for temporary files: $TEMP, else $TMPDIR, else /tmp (a variable counts when it
// holds an absolute path).
std::string TemporaryFolder();

class MediaFolder {
  public:
    // A new folder "mirel-XXXXXX" of mode 0700 in TemporaryFolder(); null when it cannot be made.
    static std::unique_ptr<MediaFolder> Create();
    // Removes the files it made and the folder.
    ~MediaFolder();
    MediaFolder(const MediaFolder&) = delete;
    MediaFolder& operator=(const MediaFolder&) = delete;

    const std::string& path() const { return path_; }

    // Writes a new file (mode 0600) and returns its path, named SafeFileName(wantedName,
    // extension); a taken name gets a number in front ("1_a.jpg"). Null on failure.
    std::optional<std::string> AddFile(std::string_view wantedName, std::string_view extension,
                                       std::string_view bytes);

  private:
    explicit MediaFolder(std::string path) : path_(std::move(path)) {}

    std::string path_;
    std::vector<std::string> files_;
};

}  // namespace mirel
