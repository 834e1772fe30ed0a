// The phone shells of the skin: "screenshot/phone_shell.ini" (section "shell_info") gives,
// per shell name, the screen area on the home page's phone screen panel ("<name>_embedded":
// x, y, w, h) and in the shell picture "screenshot/phone_shell_<name>.png" (W, H, x, y, w, h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace vexa::shell {

inline constexpr wchar_t kDefaultShellName[] = L"default";

// The pieces of a value split at ",", each its leading decimal number (after blanks and an
// optional sign), 0 for a piece without one.
std::vector<int> ParseShellNumbers(const std::wstring& value);

// "phone_shell.ini" in the skin's folder "screenshot"; the path is made on first use and
// kept for the rest of the run.
const std::string& PhoneShellIniPath();

// The first four numbers of the value as a rectangle from x, y, w, h (right = x + w, bottom
// = y + h), skipping `skip` numbers first; none when the key is missing or its value has
// fewer than skip + 4 numbers.
std::optional<RECT> ReadShellRect(const std::wstring& key, int skip, const std::string& iniPath);
// The home page's screen area of the shell: "<name>_embedded".
std::optional<RECT> ReadEmbeddedShellRect(const std::wstring& name, const std::string& iniPath);
// The screen area in the shell picture: the key of the name, after W and H.
std::optional<RECT> ReadShellPictureRect(const std::wstring& name, const std::string& iniPath);

// The shell name of a firmware version: the text before its first "_" (empty without one).
// The name becomes part of a file name and an INI key, so a name with anything but ASCII
// letters, digits, ".", "_" and "-", or with "..", or an empty one, gives "default".
std::wstring ShellNameOfFirmware(const std::wstring& firmwareVersion);
bool IsUsableShellName(const std::wstring& name);

// The shell picture of a name in the skin folder.
std::wstring ShellPicturePath(const std::wstring& skinFolder, const std::wstring& name);

}  // namespace vexa::shell
