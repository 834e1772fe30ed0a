// Names and paths that come from outside the program (the phone, a package, a web page, a
// server) made into local paths that cannot leave the folder they are meant for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace vexa::platform {

// The longest file name, in UTF-8 bytes, that a local file system takes.
constexpr std::size_t kMaxLocalNameBytes = 255;

// One path component made from a name supplied from outside: the text after its last "\" or
// "/" (so "..\x.txt" gives "x.txt"). Refused: "", ".", "..", a name holding NUL or another
// control character, and a name longer than kMaxLocalNameBytes in UTF-8. Anything else is
// kept unchanged.
std::optional<std::string> LocalNameFromOutside(std::string_view name);
std::optional<std::wstring> LocalNameFromOutside(std::wstring_view name);

// True for a component that LocalNameFromOutside keeps as it is.
bool IsPlainLocalName(std::string_view name);

// "<root>/<relative>" for a relative path from outside, with "\" read as "/". Refused: an
// empty, absolute or drive-letter ("C:...") path, and components that are empty, ".", ".."
// or no plain name. Components that already exist below the root are looked at one by one
// without following links: an existing symbolic link anywhere on the way refuses the path.
std::optional<std::string> JoinUnder(const std::string& root, std::string_view relative);
std::optional<std::wstring> JoinUnder(const std::wstring& root, std::wstring_view relative);

// Creates the plain name in the open folder with O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600,
// open for writing: an existing file or a planted link fails. Invalid (errno set) on failure.
UniqueFd OpenNewFileNoFollow(int folderFd, const std::string& name);

}  // namespace vexa::platform
