/*
 * Installs a package file over Wi-Fi in two steps: the upload puts it on the phone, then a command
 * request names that path and waits for the companion's status. A failed upload ends the matter
 * before a request is sent.
 */
#include "korlib/data/appakg_wifi_install.h"

#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/app_operations.h"
#include "korlib/data/command_request.h"
#include "korlib/data/module_table.h"
#include "korlib/data/ok_status.h"

bool InstallFromPhonePathOverWifi(RequestTarget& target, const std::wstring& phonePath) {
    CommandRequest request(target);
    CPackageStream body;
    body.WriteString(phonePath.c_str());
    if (!request.Send(module_app, app_install_from_phone, 1, &body) ||
        request.Wait(ReplyWaitMs(module_app, app_install_from_phone)) != kReplyComplete) {
        return false;
    }
    request.Release();
    return ReadOkStatusAnyCase(request.Reply());
}

bool InstallApkOverWifi(RequestTarget& target, const ApkUpload& upload,
                        const std::wstring& localPath, ProgressCallback callback, void* user) {
    if (!upload) {
        return false;
    }
    std::wstring storedPath;
    if (!upload(localPath, kWifiStagedApkPath, callback, user, storedPath)) {
        return false;
    }
    // The install must use storedPath and not the constant, because the upload may have stored the
    // file under another free name.
    return InstallFromPhonePathOverWifi(target, storedPath);
}
