#include "outside/mirel/media_folder.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "outside/mirel/file_bytes.h"
#include "platform/base/text_convert.h"

namespace mirel {

namespace {

constexpr std::size_t kMaxNameBytes = 120;
constexpr int kMaxNameAttempts = 1000;

bool IsUsable(const char* value) {
    return value && value[0] == '/';
}

// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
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

std::string SafeFileName(std::string_view wantedName, std::string_view extension) {
    const std::size_t slash = wantedName.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        wantedName.remove_prefix(slash + 1);
    }
    // Through the wide form, so that malformed UTF-8 cannot reach the file system.
    std::wstring wide = vexa::text::Utf8ToWide(wantedName);
    std::erase_if(wide, [](wchar_t c) { return c < 0x20 || c == 0x7F; });
    std::string name = std::string(CutUtf8(vexa::text::WideToUtf8(wide), kMaxNameBytes));
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) {
        return "part" + std::string(extension);
    }
    if (name.find('.', 1) == std::string::npos) {
        name += extension;
    }
    return name;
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
