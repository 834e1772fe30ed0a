/*
 * Gives the media of one message a private folder on disk and puts files into it under names that
 * are cleaned first. Create() picks the base folder from the environment and wraps the work folder
 * made there. AddFile() then opens files relative to that folder's descriptor and hands back full
 * paths.
 */
#include "outside/mirel/media_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "outside/mirel/clean_text.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/safe_paths.h"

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
    auto folder = vexa::platform::PrivateWorkFolder("mirel", TemporaryFolder());
    if (!folder) {
        return nullptr;
    }
    return std::unique_ptr<MediaFolder>(new MediaFolder(std::move(*folder)));
}

std::optional<std::string> MediaFolder::AddFile(std::string_view wantedName,
                                                std::string_view extension,
                                                std::string_view bytes) {
    const std::string name = SafeFileName(wantedName, extension);
    // A taken name moves on to the next number: "a.jpg", then "1_a.jpg", up to "999_a.jpg", after
    // which the result is null.
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const std::string numbered = (attempt == 0 ? "" : std::to_string(attempt) + "_") + name;
        vexa::platform::UniqueFd file = vexa::platform::OpenNewFileNoFollow(folder_.fd(), numbered);
        if (!file.valid()) {
            // Only a name collision is worth another try; other errors would meet the next name as
            // well.
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        // A failed close counts as a failed write, and the incomplete file is removed so that its
        // name is free again.
        if (!vexa::platform::WriteAllBytes(file.get(), bytes) || !file.Close()) {
            ::unlinkat(folder_.fd(), numbered.c_str(), 0);
            return std::nullopt;
        }
        return path() + "/" + numbered;
    }
    return std::nullopt;
}

}  // namespace mirel
