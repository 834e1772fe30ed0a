// Instorix's own texts by their numbers, and the texts it builds from a package file: the
// details, the size, the tip after a hand-off and the answer to a drop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The text of a string number; empty for a number Instorix does not use.
std::wstring InstorixString(int id);

inline constexpr int kIdsDropHint = 561;
inline constexpr int kIdsPressInstall = 562;
inline constexpr int kIdsInstalling = 563;
inline constexpr int kIdsInstalled = 564;
inline constexpr int kIdsUnreachable = 565;
inline constexpr int kIdsUninstalling = 566;
inline constexpr int kIdsMainWindowClass = 567;
inline constexpr int kIdsBrokenApk = 576;
inline constexpr int kIdsPermissionColumn = 580;
inline constexpr int kIdsSeveralFiles = 582;
inline constexpr int kIdsWrongExtension = 583;
inline constexpr int kIdsQueued = 585;
inline constexpr int kIdsUpgrading = 587;
inline constexpr int kIdsBackingUp = 588;
inline constexpr int kIdsSeveralPhones = 589;

inline constexpr const wchar_t* kInstorixCaption = L"VEXA手机祖纳Apk安装器";
inline constexpr const wchar_t* kStartMainProgramText = L"启动VEXA手机祖纳";

// The file size as shown: above 1,024,000 bytes in MB with one decimal, above 1024 in whole
// KB, else in bytes.
std::wstring SizeText(std::uint32_t bytes);

// The details: the name without surrounding blanks, the version, and the size when known.
std::wstring DetailsText(const std::wstring& name, const std::wstring& version,
                         const std::optional<std::uint32_t>& size);

// The tip that follows the main program's answer to a hand-off.
std::wstring HandOffTip(int answer);

// What a drop of files gives: the one ".apk" file to open, or the message to show.
struct DropVerdict {
    std::optional<std::wstring> path;
    std::wstring message;
};
DropVerdict CheckDrop(const std::vector<std::wstring>& files);
