/*
 * Keeps items as single files in one folder, with the id as the file name before the extension.
 * PathOf is the gate between ids and paths: listing, reading, writing and batches all pass ids
 * through it. The store's own files skip that gate and get a looser name check, which lets hidden
 * names through. PimFolderStore::Write replaces a file at once, while PimWriteBatch stages its
 * files until Commit. Nothing is cached, so each call sees the folder as it is on disk.
 */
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

// The extension is kept with its dot, so that List and PathOf compare and append the same string.
PimFolderStore::PimFolderStore(std::string folder, std::string extension)
    : folder_(std::move(folder)), extension_("." + std::move(extension)) {}

bool PimFolderStore::EnsureFolder() const {
    std::error_code error;
    fs::create_directories(folder_, error);
    // create_directories returns false for a folder that already exists, so its result is ignored
    // and this check decides. A plain file at that path gives false.
    return fs::is_directory(folder_, error);
}

std::vector<PimItemFile> PimFolderStore::List() const {
    std::vector<PimItemFile> items;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        // is_regular_file follows links, so a link to a regular file passes it and needs the
        // second test.
        if (!it->is_regular_file(error) || it->is_symlink(error)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        // A name no longer than the extension, such as ".vcf", would leave an empty id.
        if (name.size() <= extension_.size() ||
            name.compare(name.size() - extension_.size(), extension_.size(), extension_) != 0) {
            continue;
        }
        std::string id = name.substr(0, name.size() - extension_.size());
        // Asking PathOf keeps the list in step with the other calls: whatever is listed has an id
        // that Read and Write accept. This is also where ".hidden.vcf" drops out.
        if (PathOf(id)) {
            items.push_back({std::move(id), it->path().string()});
        }
    }
    std::sort(items.begin(), items.end(),
              [](const PimItemFile& a, const PimItemFile& b) { return a.id < b.id; });
    return items;
}

std::optional<std::string> PimFolderStore::PathOf(std::string_view id) const {
    // The emptiness test must come first, as front() needs a character. Refusing a leading dot
    // covers ".", ".." and hidden names at once. The length limit applies to the whole file name,
    // so ".vcf" takes four bytes from what the id may use.
    if (id.empty() || id.front() == '.' || !platform::IsPlainLocalName(id) ||
        id.find('/') != std::string_view::npos || id.find('\\') != std::string_view::npos ||
        id.size() + extension_.size() > platform::kMaxLocalNameBytes) {
        return std::nullopt;
    }
    return folder_ + "/" + std::string(id) + extension_;
}

namespace {

// The bytes of a regular file (no link) of at most `limit` bytes.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link is refused instead of followed.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::is_regular_file(status)) {
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > limit) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The size is checked again because the file may have grown since file_size. An empty file
    // sets the fail bit on the output stream, not on the input, and so comes back as an empty
    // string.
    if (in.bad() || bytes.str().size() > limit) {
        return std::nullopt;
    }
    return bytes.str();
}

}  // namespace

std::optional<std::string> PimFolderStore::Read(std::string_view id, std::size_t limit) const {
    const auto path = PathOf(id);
    if (!path) {
        return std::nullopt;
    }
    return ReadRegularFile(*path, limit);
}

bool PimFolderStore::Write(std::string_view id, std::string_view bytes) const {
    const auto path = PathOf(id);
    // The order matters: a refused id returns before any folder is made. Mode 0600 lets only the
    // owner read and write the file.
    return path && EnsureFolder() && platform::AtomicReplaceFileBytes(*path, bytes, 0600);
}

std::string PimFolderStore::NewId() const {
    // One generator per thread, seeded on its first use, so that threads do not share its state
    // without a lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        const std::uint64_t high = random();
        const std::uint64_t low = random();
        char text[40];
        // The fixed 4 marks a random (version 4) UUID. Masking with 0x3fff and setting 0x8000
        // gives the variant bits, so that group lies between 8000 and bfff: ffff becomes bfff. The
        // 36 characters and the NUL fit the 40 bytes.
        std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx",
                      static_cast<unsigned>(high >> 32), static_cast<unsigned>(high >> 16) & 0xffff,
                      static_cast<unsigned>(high) & 0xfff,
                      (static_cast<unsigned>(low >> 48) & 0x3fff) | 0x8000,
                      static_cast<unsigned long long>(low & 0xffffffffffffULL));
        std::error_code error;
        // The check reserves nothing: the id counts as taken once an item is written under it. A
        // missing folder is no obstacle, as nothing exists there.
        if (!fs::exists(*PathOf(text), error)) {
            return text;
        }
    }
}

std::optional<std::string> PimFolderStore::ReadOwnFile(std::string_view name,
                                                       std::size_t limit) const {
    if (!platform::IsPlainLocalName(name) || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return ReadRegularFile(folder_ + "/" + std::string(name), limit);
}

// The id and folder checks match PimFolderStore::Write, but the bytes are staged for Commit. The
// batch holds the store by reference, so the store must outlive it.
bool PimWriteBatch::Write(std::string_view id, std::string_view bytes) {
    const auto path = store_.PathOf(id);
    return path && store_.EnsureFolder() && batch_.Stage(*path, bytes);
}

bool PimWriteBatch::WriteOwnFile(std::string_view name, std::string_view bytes) {
    if (!platform::IsPlainLocalName(name) || name.find('/') != std::string_view::npos) {
        return false;
    }
    return store_.EnsureFolder() && batch_.Stage(store_.folder_ + "/" + std::string(name), bytes);
}

bool PimWriteBatch::Commit() {
    return batch_.Commit();
}

std::string DefaultPimFolder(std::string_view kind) {
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    // An unset, empty or relative value falls through to HOME; the XDG convention accepts absolute
    // paths alone.
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/VexaPhoneZunari/pim/" + std::string(kind);
}

}  // namespace vexa::pim
