// The private folder that holds the pictures and sounds of one loaded message.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/work_folder.h"

namespace mirel {

// The folder for temporary files: $TEMP, else $TMPDIR, else /tmp (a variable counts when it
// holds an absolute path).
std::string TemporaryFolder();

class MediaFolder {
  public:
    // A new private work folder "mirel-..." of mode 0700 in TemporaryFolder(), removed with
    // its files when the object goes; null when it cannot be made.
    static std::unique_ptr<MediaFolder> Create();

    const std::string& path() const { return folder_.path(); }

    // Writes a new file (mode 0600) and returns its path, named SafeFileName(wantedName,
    // extension); a taken name gets a number in front ("1_a.jpg"). Null on failure.
    std::optional<std::string> AddFile(std::string_view wantedName, std::string_view extension,
                                       std::string_view bytes);

  private:
    explicit MediaFolder(vexa::platform::WorkFolder folder) : folder_(std::move(folder)) {}

    vexa::platform::WorkFolder folder_;
};

}  // namespace mirel
