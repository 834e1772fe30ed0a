// Installs over Wi-Fi: the companion app installs a package file that lies on the phone.
#pragma once

#include <string>

#include "common/korlib_callbacks.h"
#include "korlib/data/app_session_link.h"

class RequestTarget;

// Where a package file from the PC is uploaded before the companion installs it.
inline constexpr const wchar_t* kWifiStagedApkPath =
    L"/data/data/com.vexa.zunaria.apk/tmp/vexaasst_temp.apk";

// Asks the companion app to install the package file at the phone path (module 2, op 2);
// true when it answered "OK" in any letter case. A failed send sets err_socket_send_failed.
bool InstallFromPhonePathOverWifi(RequestTarget& target, const std::wstring& phonePath);

// Uploads the local package file with `upload` to kWifiStagedApkPath (progress through
// the callback) and installs it from where the upload stored it. False without an upload,
// when the upload fails or the phone refuses the install.
bool InstallApkOverWifi(RequestTarget& target, const ApkUpload& upload,
                        const std::wstring& localPath, ProgressCallback callback, void* user);
