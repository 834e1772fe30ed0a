// Instorix's own install of a package file, for when no running main program takes it:
// through the debug-bridge server of the link settings (the one that runs, or one started
// for this install and stopped after it), on the one attached phone, to the storage that
// has room. One install at a time on the PC (the named object "Instorix.exe").
#pragma once

#include <cstdint>
#include <string>

// What the window shows after an install.
enum class InstallResult {
    kInstalled = 0,
    kUnreachable = 1,  // no phone, or the phone's companion could not be started
    kFailed = 2,       // with the string number to show
    kSeveralPhones = 3,
};

struct InstallReport {
    InstallResult result = InstallResult::kUnreachable;
    int stringId = 0;  // with kFailed: kInstallFailedText or kDisconnectedText
};

inline constexpr int kInstallFailedText = 570;
inline constexpr int kDisconnectedText = 590;

// Where the package file waits on the phone.
inline constexpr const wchar_t* kPhoneTempPath = L"/data/local/tmp/temp_Name_Vexa.apk";

// How long an install waits for another Instorix's install before it gives up.
inline constexpr std::uint32_t kInstallMutexWaitMs = 10 * 60 * 1000;

// Runs the whole install of the local file; blocks until it is over.
InstallReport RunDirectInstall(const std::wstring& apkPath);
