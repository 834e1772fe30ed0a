#include "outside/pimstore/pim_folder_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/base/atomic_replace.h"
#include "platform/base/safe_paths.h"

namespace vexa::pim {

namespace fs = std::filesystem;

PimFolderStore::PimFolderStore(std::string folder, std::string extension)
    : folder_(std::move(folder)), extension_("." + std::move(extension)) {}

bool PimFolderStore::EnsureFolder() const {
    std::error_code error;
    fs::create_directories(folder_, error);
    return fs::is_directory(folder_, error);
}

std::vector<PimItemFile> PimFolderStore::List() const {
    std::vector<PimItemFile> items;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        if (name.size() <= extension_.size() ||
            name.compare(name.size() - extension_.size(), extension_.size(), extension_) != 0) {
            continue;
        }
        std::string id = name.substr(0, name.size() - extension_.size());
        if (PathOf(id)) {
            items.push_back({std::move(id), it->path().string()});
        }
    }
    std::sort(items.begin(), items.end(),
              [](const PimItemFile& a, const PimItemFile& b) { return a.id < b.id; });
    return items;
}

std::optional<std::string> PimFolderStore::PathOf(std::string_view id) const {
    if (id.empty() || id.front() == '.' || !platform::IsPlainLocalName(id) ||
        id.find('/') != std::string_view::npos || id.find('\\') != std::string_view::npos ||
        id.size() + extension_.size() > platform::kMaxLocalNameBytes) {
        return std::nullopt;
    }
    return folder_ + "/" + std::string(id) + extension_;
}

std::optional<std::string> PimFolderStore::Read(std::string_view id) const {
    const auto path = PathOf(id);
    if (!path) {
        return std::nullopt;
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes.str();
}

bool PimFolderStore::Write(std::string_view id, std::string_view bytes) const {
    const auto path = PathOf(id);
    return path && EnsureFolder() && platform::AtomicReplaceFileBytes(*path, bytes, 0600);
}

std::string PimFolderStore::NewId() const {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        const std::uint64_t high = random();
        const std::uint64_t low = random();
        char text[40];
        std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx",
                      static_cast<unsigned>(high >> 32), static_cast<unsigned>(high >> 16) & 0xffff,
                      static_cast<unsigned>(high) & 0xfff,
                      (static_cast<unsigned>(low >> 48) & 0x3fff) | 0x8000,
                      static_cast<unsigned long long>(low & 0xffffffffffffULL));
        std::error_code error;
        if (!fs::exists(*PathOf(text), error)) {
            return text;
        }
    }
}

std::string DefaultPimFolder(std::string_view kind) {
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/VexaPhoneZunari/pim/" + std::string(kind);
}

}  // namespace vexa::pim
