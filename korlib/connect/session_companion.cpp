// The companion app of a USB session: which APK beside the program suits the phone,
// whether the installed one is current, and its replacement.
#include <sys/stat.h>

#include <cwchar>

#include "common/korlib.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/companion_install_code.h"
#include "korlib/connect/device_info_system.h"
#include "korlib/connect/session_impl.h"
#include "outside/apsis/apsis.h"
#include "outside/jotter/jotter.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"

namespace {

// Follows symbolic links, since stat does, so a link to an APK counts as a file; a directory or a
// missing path gives false.
bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The version name the APK's manifest gives; empty when the file cannot be parsed.
std::wstring ApkVersionName(const std::wstring& path) {
    // An unreadable APK and one without a version name both come back as an empty string, which
    // IsCompanionCurrent takes as failure.
    ApkInfo* info = libApsis_ParseFile(path.c_str());
    std::wstring version = info ? info->GetVersionName() : L"";
    // version is a string of its own by now, so it stays valid once the parsed info is freed.
    libApsis_FreeInfo(info);
    return version;
}

}  // namespace

// Sets path only on success. Each failure is logged here, so OpenUsb just stops; only a missing
// APK file also sets the last error.
bool TSessionImpl::FindCompanionApk(std::wstring& path) {
    int major = 0;
    int minor = 0;
    BridgeSocket bridge;
    if (!bridge.Connect()) {
        LOG_Error("[TSessionImpl] BridgeSocket.Connect() failed. %s:%d", __FILE__, __LINE__);
    }
    // A failed Connect above only logs; this test is what ends the method, and IsOpen keeps
    // GetSdkVersion from being asked without a connection.
    if (!bridge.IsOpen() || !bridge.GetSdkVersion(serial_, &major, &minor)) {
        LOG_Error("[TSessionImpl] get vexa sdk version failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    // The minor number counts only for major 1: 1.5 gives false, 1.6 and 2.0 give true, and 0.9
    // gives false.
    const bool sdkAtLeast16 = (major == 1 && minor >= 6) || major >= 2;
    const std::string file = vexa::platform::ProgramFile(
        vexa::text::WideToUtf8(sdkAtLeast16 ? kCompanionSdkApkFile : kCompanionApkFile));
    if (!IsRegularFile(file)) {
        korSetLastError(err_file_not_found);
        LOG_Error("[TSessionImpl] %s not found. %s:%d", file.c_str(), __FILE__, __LINE__);
        return false;
    }
    path = vexa::text::Utf8ToWide(file);
    return true;
}

// The return value and *current answer different questions: false means that the local APK's
// version could not be read, and *current is then left untouched. An outdated companion gives true
// with *current false.
bool TSessionImpl::IsCompanionCurrent(const std::wstring& localPath, bool* current) {
    const std::wstring localVersion = ApkVersionName(localPath);
    if (localVersion.empty()) {
        LOG_Error("[TSessionImpl] get version of \"%s\" failed.%s:%d",
                  vexa::text::WideToUtf8(localPath).c_str(), __FILE__, __LINE__);
        return false;
    }
    TDeviceInfoSystemImpl& info = DeviceInfo();
    // Asks the phone again before comparing, so that the decision does not rest on a version
    // remembered from before.
    info.RefreshCompanionVersion(PhoneChannel());
    if (current) {
        *current = wcscasecmp(localVersion.c_str(), info.CompanionVersion().c_str()) == 0;
    }
    return true;
}

bool TSessionImpl::UninstallCompanion() {
    BridgeSocket bridge;
    if (!bridge.Connect() || !bridge.UninstallPackage(kCompanionPackage, serial_)) {
        LOG_Error("[TSessionImpl] uninstall com.vexa.zunaria.apk failed. %s:%d", __FILE__,
                  __LINE__);
        return false;
    }
    return true;
}

// Each of the three stages opens its own BridgeSocket and has its own code for a failed connect,
// so the result tells which stage broke off.
int TSessionImpl::InstallCompanion(const std::wstring& localPath) {
    {
        BridgeSocket uninstall;
        if (!uninstall.Connect()) {
            return kCompanionInstallNoBridge;
        }
        // The result is ignored on purpose of the sequence: a phone without the companion must
        // still get one.
        uninstall.UninstallPackage(kCompanionPackage, serial_);
    }
    {
        BridgeSocket push;
        if (!push.Connect()) {
            return kCompanionInstallNoPushBridge;
        }
        // Clears a file left at the temporary path by an earlier attempt before the new one is
        // pushed.
        RemoveDeviceFile(serial_.c_str(), tempApkPath_.c_str());
        // Only the shell user may change the staged file, so that no app on the phone can
        // swap it before the package manager reads it.
        if (!push.PushFile(nullptr, nullptr, serial_, localPath, tempApkPath_,
                           kPushedFileOwnerWritable)) {
            LOG_Error("[TSessionImpl] Put the VexaZunari.apk File To Device failed. %s:%d",
                      __FILE__, __LINE__);
            RemoveDeviceFile(serial_.c_str(), tempApkPath_.c_str());
            return kCompanionInstallPushFailed;
        }
    }
    BridgeSocket install;
    if (!install.Connect()) {
        // From the push on, every way out removes the staged APK, so no copy stays on the phone.
        RemoveDeviceFile(serial_.c_str(), tempApkPath_.c_str());
        return kCompanionInstallNoInstallBridge;
    }
    int onSd = 0;
    std::wstring failureText;
    const bool installed = install.InstallPackage(serial_, tempApkPath_, &onSd, true, failureText);
    RemoveDeviceFile(serial_.c_str(), tempApkPath_.c_str());
    // failureText is turned into a code only when the installation failed; 0 is reserved for
    // success, which OpenUsb relies on.
    return installed ? 0 : CompanionInstallCode(failureText);
}
