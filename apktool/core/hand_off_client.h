// The APK install tool's side of the install hand-off: the package file's path goes to the
// running main program (127.0.0.1, the hand-off port of the link settings) as ANSI-code-page
// text, and one digit comes back: 0 queued, else what the main program is busy with
// (1 uninstalling, 3 no phone, 4 backup or restore, 5 upgrade).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How long the answer may take.
inline constexpr std::uint32_t kHandOffAnswerLimitMs = 10000;

// The main program's answer (0 to 5; another number counts as 0), or nothing when no one
// listens, the path cannot be written in the ANSI code page, or no answer came in time: the
// hand-off did not happen and the tool goes on by itself.
std::optional<int> HandOffApk(const std::wstring& apkPath,
                              std::uint32_t answerLimitMs = kHandOffAnswerLimitMs);
