/*
 * Reads and changes single values of an INI file, with ProfileDocument doing the parsing and this
 * code doing the file access and the copying into caller buffers. Reads load the whole file anew
 * on each call and take no lock. Writes check the names first, then go through UpdateFile, which
 * locks, parses, applies a small change function and replaces the file only when that function
 * reports a change. Names and values cross from wide text to UTF-8 on the way in and back on the
 * way out.
 */
#include "platform/base/private_profile.h"
#include "platform/base/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string_view>

#include "platform/base/atomic_replace.h"
#include "platform/base/profile_document.h"
#include "platform/base/text_convert.h"

namespace vexa::platform {
namespace {

// Reads from the descriptor's current position to the end. Nothing is returned on a read error, so
// a caller can tell a failed read from an empty file.
std::optional<std::string> ReadAll(int fd) {
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n == 0) {
            return bytes;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

// The document in the file; a file that is missing or cannot be read reads as empty.
ProfileDocument LoadDocument(const std::string& path) {
    UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return ProfileDocument::Parse({});
    }
    return ProfileDocument::Parse(ReadAll(file.get()).value_or(std::string()));
}

bool LockExclusive(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Applies `change` to the file under an exclusive lock. The lock is held on the file that
// the path names when the lock is granted: a writer that waited on a file another writer
// has since replaced opens the new one and waits again.
template <typename Change>
bool UpdateFile(const std::string& path, bool createWhenMissing, Change change) {
    // Each replacement by another writer costs a waiting writer one attempt; the bound turns
    // endless contention into a failure.
    constexpr int kMaxAttempts = 1000;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // Opening for writing, although the new content arrives by replacement, makes a file
        // without write permission fail here; a rename alone asks only for rights on the folder.
        const int flags = O_RDWR | O_CLOEXEC | (createWhenMissing ? O_CREAT : 0);
        UniqueFd file(open(path.c_str(), flags, 0666));
        if (file.get() < 0) {
            // A removal passes createWhenMissing as false, and a file that does not exist has
            // nothing to remove, which counts as success.
            return !createWhenMissing && errno == ENOENT;
        }
        if (!LockExclusive(file.get())) {
            return false;
        }
        struct stat locked {};
        struct stat current {};
        if (fstat(file.get(), &locked) != 0) {
            return false;
        }
        if (stat(path.c_str(), &current) != 0 || current.st_ino != locked.st_ino ||
            current.st_dev != locked.st_dev) {
            continue;
        }
        const auto bytes = ReadAll(file.get());
        // Unlike LoadDocument, a failed read must not pass for an empty file here: the write that
        // follows would replace all the existing content with a single key.
        if (!bytes) {
            return false;
        }
        ProfileDocument document = ProfileDocument::Parse(*bytes);
        // False from `change` means the document is already as wanted, so the file is left
        // untouched and the call succeeds.
        if (!change(document)) {
            return true;
        }
        // The lock is released when `file` closes, after the new file is in place.
        return AtomicReplaceFileBytes(path, document.Serialize(), locked.st_mode & 07777);
    }
    return false;
}

// Needs size to be at least 1, since size - 1 would wrap at zero. "hello" with size 4 stores "hel"
// and a null, and returns 3.
DWORD CopyCut(std::wstring_view text, wchar_t* buffer, DWORD size) {
    const DWORD count = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
    std::copy_n(text.data(), count, buffer);
    buffer[count] = L'\0';
    return count;
}

// Needs size to be at least 1. Names "ab" and "cd" make a list of 6 characters, nulls included, so
// size 7 takes it whole. With size 5 the first 3 characters are copied, two nulls follow and 3 is
// returned. Size 1 has room for one null only.
DWORD CopyKeyNames(const ProfileDocument& document, const std::string& section, wchar_t* buffer,
                   DWORD size) {
    std::wstring list;
    for (const std::string& name : document.KeyNames(section)) {
        list += text::Utf8ToWide(name);
        list += L'\0';
    }
    if (list.size() < size) {
        std::copy(list.begin(), list.end(), buffer);
        buffer[list.size()] = L'\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        buffer[0] = L'\0';
        return 0;
    }
    std::copy_n(list.data(), size - 2, buffer);
    buffer[size - 2] = L'\0';
    buffer[size - 1] = L'\0';
    return size - 2;
}

std::string Utf8(const wchar_t* text) {
    return text::WideToUtf8(text);
}

}  // namespace

DWORD GetPrivateProfileString(const wchar_t* section, const wchar_t* key,
                              const wchar_t* defaultValue, wchar_t* buffer, DWORD size,
                              const std::string& path) {
    if (!buffer || size == 0) {
        return 0;
    }
    if (!section) {
        buffer[0] = L'\0';
        return 0;
    }
    const ProfileDocument document = LoadDocument(path);
    if (!key) {
        return CopyKeyNames(document, Utf8(section), buffer, size);
    }
    if (const auto value = document.Find(Utf8(section), Utf8(key))) {
        return CopyCut(text::Utf8ToWide(*value), buffer, size);
    }
    return CopyCut(defaultValue ? std::wstring_view(defaultValue) : std::wstring_view(), buffer,
                   size);
}

UINT GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue,
                          const std::string& path) {
    if (!section || !key) {
        return static_cast<UINT>(defaultValue);
    }
    const auto value = LoadDocument(path).Find(Utf8(section), Utf8(key));
    if (!value || value->empty()) {
        return static_cast<UINT>(defaultValue);
    }
    std::string_view digits = *value;
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+') {
        digits.remove_prefix(1);
    }
    // Unsigned arithmetic wraps without undefined behaviour: "4294967297" gives 1 and "-5" gives
    // 4294967291, which a caller can cast back to -5. Parsing stops at the first other character,
    // so "12ab" gives 12.
    std::uint32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            break;
        }
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return negative ? 0u - number : number;
}

bool WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const std::string& path) {
    if (!section || !key) {
        return false;
    }
    const std::string sectionName = Utf8(section);
    const std::string keyName = Utf8(key);
    if (!value) {
        if (!ProfileDocument::IsWritable(sectionName, keyName, {})) {
            return false;
        }
        return UpdateFile(path, false, [&](ProfileDocument& document) {
            return document.Remove(sectionName, keyName);
        });
    }
    const std::string text = Utf8(value);
    if (!ProfileDocument::IsWritable(sectionName, keyName, text)) {
        return false;
    }
    return UpdateFile(path, true, [&](ProfileDocument& document) {
        // Storing the value that is already there skips the rewrite.
        if (document.Find(sectionName, keyName) == text) {
            return false;
        }
        document.Set(sectionName, keyName, text);
        return true;
    });
}

}  // namespace vexa::platform
