#include "outside/mirel/media_folder.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "outside/mirel/clean_text.h"
#include "outside/mirel/file_bytes.h"

namespace mirel {

namespace {

constexpr int kMaxNameAttempts = 1000;

bool IsUsable(const char* value) {
    return value && value[0] == '/';
}

}  // namespace

std::string TemporaryFolder() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (IsUsable(value)) {
            return value;
        }
    }
    return "/tmp";
}

std::unique_ptr<MediaFolder> MediaFolder::Create() {
    std::string pattern = TemporaryFolder() + "/mirel-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        return nullptr;
    }
    return std::unique_ptr<MediaFolder>(new MediaFolder(std::move(pattern)));
}

MediaFolder::~MediaFolder() {
    for (const std::string& file : files_) {
        ::unlink(file.c_str());
    }
    ::rmdir(path_.c_str());
}

std::optional<std::string> MediaFolder::AddFile(std::string_view wantedName,
                                                std::string_view extension,
                                                std::string_view bytes) {
    const std::string name = SafeFileName(wantedName, extension);
    files_.reserve(files_.size() + 1);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string path = path_ + "/" + (attempt == 0 ? "" : std::to_string(attempt) + "_") + name;
        if (WriteNewFileBytes(path, bytes)) {
            files_.push_back(std::move(path));  // room was reserved: the file is always listed
            return files_.back();
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace mirel
