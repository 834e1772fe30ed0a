// Running whole transfer queues as a worker would, and comparing local trees byte for byte.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/files/model/fs_model.h"

namespace files_test {

// Executes every entry in order; the number of entries that failed.
inline int RunQueue(FsModel& model, const TransportQueue& queue, int replace = 0) {
    int failed = 0;
    for (const tagTransportWork& entry : queue) {
        const bool done = entry.direction == kTransferExport
                              ? model.DownloadItem(nullptr, entry)
                              : model.UploadItem(replace, nullptr, entry);
        failed += done ? 0 : 1;
    }
    return failed;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Empty when both trees hold the same folders and files with the same bytes; else what
// differs first.
inline std::string TreeDifference(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto relativeNames = [](const std::filesystem::path& root) {
        std::set<std::string> names;
        for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
            names.insert(std::filesystem::relative(item.path(), root).string() +
                         (item.is_directory() ? "/" : ""));
        }
        return names;
    };
    const std::set<std::string> namesA = relativeNames(a);
    const std::set<std::string> namesB = relativeNames(b);
    if (namesA != namesB) {
        return "the trees hold different names (" + std::to_string(namesA.size()) + " and " +
               std::to_string(namesB.size()) + ")";
    }
    for (const std::string& name : namesA) {
        if (name.back() != '/' && ReadBytes(a / name) != ReadBytes(b / name)) {
            return "bytes differ in " + name;
        }
    }
    return {};
}

// A file of `size` bytes that differ from place to place.
inline void WritePattern(const std::filesystem::path& path, std::size_t size, unsigned seed) {
    std::filesystem::create_directories(path.parent_path());
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace files_test
