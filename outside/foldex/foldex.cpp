/*
 * Gives a C caller one zip entry as a heap buffer, with its length or a negative code as the
 * result. ZipExtractItem checks the arguments and clears the output, then ReadItem opens the
 * archive, reads within the size limit and copies the bytes. The buffer comes from new[], so it
 * has to go back through ZipFreeBuffer.
 */
#include "outside/foldex/foldex.h"

#include <cstring>
#include <new>
#include <vector>

#include "outside/apsis/apk_archive.h"

namespace {

constexpr int kBadArgument = -1;
constexpr int kNoArchive = -2;
constexpr int kMissing = -3;
constexpr int kTooLarge = -4;
constexpr int kDamaged = -5;

int ReadItem(const char* zipPath, const char* entryName, char** buffer) {
    const auto archive = vexa::apsis::ApkArchive::OpenFile(zipPath);
    if (!archive) {
        return kNoArchive;
    }
    std::vector<std::uint8_t> bytes;
    switch (archive->Read(entryName, kFoldexMaxItemBytes, bytes)) {
        case vexa::apsis::EntryRead::kOk:
            break;
        case vexa::apsis::EntryRead::kMissing:
            return kMissing;
        case vexa::apsis::EntryRead::kTooLarge:
            return kTooLarge;
        case vexa::apsis::EntryRead::kDamaged:
            return kDamaged;
    }
    char* out = new (std::nothrow) char[bytes.size() + 1];
    if (out == nullptr) {
        return kTooLarge;
    }
    // An empty vector may hold a null data pointer, which memcpy must not be given. The buffer
    // then holds just the terminator and the result is 0.
    if (!bytes.empty()) {
        std::memcpy(out, bytes.data(), bytes.size());
    }
    out[bytes.size()] = '\0';
    *buffer = out;
    return static_cast<int>(bytes.size());
}

}  // namespace

extern "C" int ZipExtractItem(const char* zipPath, const char* entryName, char** buffer) {
    if (buffer == nullptr) {
        return kBadArgument;
    }
    *buffer = nullptr;
    if (zipPath == nullptr || entryName == nullptr || *zipPath == '\0' || *entryName == '\0') {
        return kBadArgument;
    }
    // No exception may cross into a C caller. ReadItem sets the output as its last step, so it is
    // still null if something threw.
    try {
        return ReadItem(zipPath, entryName, buffer);
    } catch (...) {
        return kDamaged;
    }
}

extern "C" void ZipFreeBuffer(char* buffer) {
    delete[] buffer;
}
