// The local file operations of the task centre.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexa::task {

// The file name after the last "\" or "/", cut before its first ".".
std::wstring TaskFileTitle(const std::wstring& path);
// The file's length; nothing when it cannot be opened.
std::optional<std::uint64_t> TaskFileLength(const std::wstring& path);
bool TaskFileExists(const std::wstring& path);
// Moves the file to target, or when something exists there to the first free
// "title(n).ext"; the path actually written, nothing when the move failed.
std::optional<std::wstring> MoveToUniqueName(const std::wstring& source,
                                             const std::wstring& target);

}  // namespace vexa::task
