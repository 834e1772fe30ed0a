// Package install and uninstall through the phone's package manager ("pm"), read from its
// output one byte at a time until it gives its verdict.
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/current_session.h"
#include "korlib/connect/install_place.h"
#include "korlib/connect/package_manager_output.h"
#include "korlib/connect/package_name.h"
#include "korlib/connect/phone_shell_quote.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

// Quiet spells (each one receive time-out long) after which an install gives up: the
// companion's install at once after this many, any other when the package manager has not
// named the package yet.
constexpr int kCompanionInstallTries = 50;
constexpr int kUnstartedInstallTries = 10;
constexpr auto kRetryPause = std::chrono::milliseconds(50);
// Package manager output beyond this is not kept.
constexpr std::size_t kMaxPackageManagerOutput = 64 * 1024;

constexpr const wchar_t* kUnknownInstallFailure = L"INSTALL_FAILED_UNKNOWN";

enum class ByteRead { kByte, kQuiet, kEnded };

// One byte of output, a quiet spell (the receive time-out passed) or the end of the stream
// (closed, reset or broken).
ByteRead ReadOutputByte(int socket, char* byte) {
    for (;;) {
        const ssize_t n = socket < 0 ? 0 : recv(socket, byte, 1, 0);
        if (n == 1) {
            return ByteRead::kByte;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return ByteRead::kQuiet;
        }
        return ByteRead::kEnded;
    }
}

void Keep(std::string& output, char byte) {
    if (output.size() < kMaxPackageManagerOutput) {
        output += byte;
    }
}

}  // namespace

bool BridgeSocket::InstallFunction(const std::wstring& request, std::wstring& failureText,
                                   const std::wstring& serial, bool companion) {
    if (!HostTransportRequest(serial)) {
        failureText = kUnknownInstallFailure;
        LOG_Error("[InstallFunction] HostTransportRequest FAILED. %s:%d", __FILE__, __LINE__);
        return false;
    }
    if (!SendRequest(request)) {
        failureText = kUnknownInstallFailure;
        LOG_Error("[InstallFunction] SendRequest FAILED. %s:%d", __FILE__, __LINE__);
        return false;
    }
    if (!ReceiveOkay()) {
        DrainInput();
        failureText = kUnknownInstallFailure;
        LOG_Error("[InstallFunction] ReceiveOkay FAILED. %s:%d", __FILE__, __LINE__);
        return false;
    }
    std::string output;
    int tries = 0;
    for (;;) {
        char byte;
        const ByteRead read = ReadOutputByte(socket_, &byte);
        if (read == ByteRead::kByte) {
            Keep(output, byte);
            InstallOutputVerdict verdict = ReadInstallOutput(output);
            if (verdict.result == PackageManagerResult::kSuccess) {
                return true;
            }
            if (verdict.result == PackageManagerResult::kFailure) {
                failureText = std::move(verdict.failureText);
                LOG_Error("[InstallFunction] mobile Install FAILED(%s). %s:%d",
                          vexa::text::WideToUtf8(failureText).c_str(), __FILE__, __LINE__);
                return false;
            }
            continue;
        }
        if (read == ByteRead::kEnded) {
            // Nothing more can come: the output so far is all there is, and it gave no verdict.
            LOG_Error("[InstallFunction] output ended without a verdict. %s:%d", __FILE__,
                      __LINE__);
            return false;
        }
        ++tries;
        if (companion && tries > kCompanionInstallTries) {
            LOG_Error("[InstallFunction] companion install time out. %s:%d", __FILE__, __LINE__);
            return false;
        }
        if (!InstallOutputNamesPackage(output) && tries > kUnstartedInstallTries) {
            LOG_Error("[InstallFunction] mobile Install time out. %s:%d", __FILE__, __LINE__);
            return false;
        }
        if (!companion && !CurrentSessionIsConnected()) {
            LOG_Error("[InstallFunction] mobile disconnect. %s:%d", __FILE__, __LINE__);
            return false;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

bool BridgeSocket::InstallOnce(const std::wstring& serial, const std::wstring& phonePath,
                               bool onSdCard, bool companion, std::wstring& failureText) {
    const std::wstring request = std::wstring(L"shell:pm install -r ") +
                                 (onSdCard ? L"-s " : L"-f ") + QuoteForPhoneShell(phonePath);
    return InstallFunction(request, failureText, serial, companion);
}

bool BridgeSocket::InstallWithRetry(const std::wstring& serial, const std::wstring& phonePath,
                                    int* onSd, bool companion, std::wstring& failureText,
                                    bool sdCardFirst) {
    const std::optional<PhoneStorageFigures> figures = CurrentSessionStorage();
    const InstallPlace place =
        sdCardFirst ? ChooseSdCardFirst(figures) : ChooseMemoryFirst(figures);
    if (onSd && sdCardFirst != (place == InstallPlace::kSdCard)) {
        *onSd = place == InstallPlace::kSdCard ? 1 : 0;
    }
    if (InstallOnce(serial, phonePath, place == InstallPlace::kSdCard, companion, failureText)) {
        return true;
    }
    if (failureText.empty()) {
        return false;  // no verdict: the phone was not heard, a second try would not be either
    }
    const std::optional<InstallPlace> retry = RetryPlace(sdCardFirst, CurrentSessionStorage());
    if (!retry) {
        return false;
    }
    if (onSd) {
        *onSd = *retry == InstallPlace::kSdCard ? 1 : 0;
    }
    if (!Connect()) {
        return false;
    }
    return InstallOnce(serial, phonePath, *retry == InstallPlace::kSdCard, companion, failureText);
}

bool BridgeSocket::InstallPackage(const std::wstring& serial, const std::wstring& phonePath,
                                  int* onSd, bool companion, std::wstring& failureText) {
    return InstallWithRetry(serial, phonePath, onSd, companion, failureText, false);
}

bool BridgeSocket::InstallPackageToSdCard(const std::wstring& serial, const std::wstring& phonePath,
                                          int* onSd, bool companion, std::wstring& failureText) {
    return InstallWithRetry(serial, phonePath, onSd, companion, failureText, true);
}

bool BridgeSocket::UninstallPackage(const std::wstring& package, const std::wstring& serial) {
    if (!IsValidPackageName(package)) {
        LOG_Error("[BridgeSocket] \"%s\" is no package name.%s:%d",
                  vexa::text::WideToUtf8(package).c_str(), __FILE__, __LINE__);
        return false;
    }
    if (!HostTransportRequest(serial) || !SendRequest(L"shell:pm uninstall " + package)) {
        return false;
    }
    if (!ReceiveOkay()) {
        DrainInput();
        return false;
    }
    std::string output;
    for (;;) {
        char byte;
        const ByteRead read = ReadOutputByte(socket_, &byte);
        if (read == ByteRead::kByte) {
            Keep(output, byte);
            const PackageManagerResult result = ReadUninstallOutput(output);
            if (result != PackageManagerResult::kPending) {
                return result == PackageManagerResult::kSuccess;
            }
            continue;
        }
        // The package manager's verdict is the only sign of success: an output that ended
        // without one, or a wait with no session left to wait for, is a failure.
        if (read == ByteRead::kEnded || !CurrentSessionIsConnected()) {
            LOG_Error("[BridgeSocket] uninstall of %s gave no verdict.%s:%d",
                      vexa::text::WideToUtf8(package).c_str(), __FILE__, __LINE__);
            return false;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}
