#include "apktool/core/direct_install.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apktool/core/install_command.h"
#include "apktool/core/install_output_scanner.h"
#include "apktool/core/storage_query.h"
#include "korlib/connect/bridge_server.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/phone_channel_forward.h"
#include "platform/base/named_object.h"
#include "platform/base/text_convert.h"

namespace {

// Instorix's bridge connections give up sooner than the device library's.
constexpr int kBridgeTimeoutMs = 1000;
constexpr auto kQuietReadPause = std::chrono::milliseconds(50);

InstallReport Failed(int stringId) {
    return {InstallResult::kFailed, stringId};
}

// The phone found for the install, or the result that ends it.
struct PhoneCheck {
    std::optional<std::wstring> serial;
    InstallReport report;
};

// The phone channel reaches the companion through `forward` once the phone is found.
PhoneCheck FindOnePhone(PhoneChannelForward& forward) {
    std::vector<std::wstring> serials;
    {
        BridgeSocket bridge(kBridgeTimeoutMs);
        if (!bridge.Connect() || !bridge.GetDevices(serials) || serials.empty()) {
            return {std::nullopt, {InstallResult::kUnreachable, 0}};
        }
    }
    if (serials.size() > 1) {
        return {std::nullopt, {InstallResult::kSeveralPhones, 0}};
    }
    if (!forward.Open(serials.front())) {
        return {std::nullopt, {InstallResult::kUnreachable, 0}};
    }
    BridgeSocket start(kBridgeTimeoutMs);
    if (!start.Connect() || !start.Broadcast(kStartSocketServerIntent, serials.front())) {
        return {serials.front(), {InstallResult::kUnreachable, 0}};
    }
    return {serials.front(), {InstallResult::kInstalled, 0}};
}

// Removes the package file an earlier or a failed install left on the phone. The bridge
// program runs from its argument array; a file that is not there is no failure.
void RemovePhoneTempFile(const std::wstring& serial) {
    RunBridgeClient({"-s", vexa::text::WideToUtf8(serial), "shell", "rm", "-f",
                     vexa::text::WideToUtf8(kPhoneTempPath)},
                    kPhoneShellCommandLimitMs);
}

std::wstring ChooseOptionsFromPhone(const vexa::platform::SocketEndpoint& phoneChannel) {
    StorageState sdCard;
    if (QueryStorage(phoneChannel, StorageKind::kPhoneStorage)) {
        sdCard = QueryStorage(phoneChannel, StorageKind::kSdCard).value_or(StorageState{});
    }
    const StorageState data =
        QueryStorage(phoneChannel, StorageKind::kDataPartition).value_or(StorageState{});
    return ChooseInstallOptions(sdCard, data);
}

InstallOutcome InstallPushedFile(BridgeSocket& bridge, const std::wstring& serial,
                                 const vexa::platform::SocketEndpoint& phoneChannel) {
    if (!bridge.HostTransportRequest(serial)) {
        return InstallOutcome::kFailed;
    }
    const std::wstring request =
        InstallRequest(ChooseOptionsFromPhone(phoneChannel), kPhoneTempPath);
    if (!bridge.SendRequest(request) || !bridge.ReceiveOkay()) {
        return InstallOutcome::kFailed;
    }
    InstallOutputScanner scanner;
    while (scanner.Outcome() == InstallOutcome::kPending) {
        char byte = 0;
        if (bridge.ReceiveData(1, &byte)) {
            scanner.Feed(std::string_view(&byte, 1));
        } else if (scanner.QuietRead() == InstallOutcome::kPending) {
            std::this_thread::sleep_for(kQuietReadPause);
        }
    }
    return scanner.Outcome();
}

InstallReport InstallOnPhone(const std::wstring& apkPath, const std::wstring& serial,
                             const vexa::platform::SocketEndpoint& phoneChannel) {
    BridgeSocket push(kBridgeTimeoutMs);
    if (!push.Connect()) {
        return Failed(kInstallFailedText);
    }
    RemovePhoneTempFile(serial);
    if (!push.PushFile(nullptr, nullptr, serial, apkPath, kPhoneTempPath, kPushedFileShared)) {
        RemovePhoneTempFile(serial);
        return Failed(kInstallFailedText);
    }
    BridgeSocket install(kBridgeTimeoutMs);
    if (!install.Connect()) {
        RemovePhoneTempFile(serial);
        return Failed(kInstallFailedText);
    }
    switch (InstallPushedFile(install, serial, phoneChannel)) {
        case InstallOutcome::kInstalled:
            return {InstallResult::kInstalled, 0};  // the file stays; the next install removes it
        case InstallOutcome::kDisconnected:
            RemovePhoneTempFile(serial);
            return Failed(kDisconnectedText);
        default:
            RemovePhoneTempFile(serial);
            return Failed(kInstallFailedText);
    }
}

}  // namespace

InstallReport RunDirectInstall(const std::wstring& apkPath) {
    vexa::platform::NamedObject installMutex;
    if (!installMutex.Acquire(vexa::platform::object_names::kInstallMutex, kInstallMutexWaitMs)) {
        return Failed(kInstallFailedText);
    }
    // The server that answers serves other programs too: it is used as it is. One is
    // started only when none answers, and only that one is stopped afterwards.
    BridgeServerControl server;
    if (!BridgeServerAnswers()) {
        server.Restart();
    }
    PhoneChannelForward forward;
    const PhoneCheck phone = FindOnePhone(forward);
    InstallReport report = phone.report;
    if (phone.serial && report.result == InstallResult::kInstalled) {
        report = InstallOnPhone(apkPath, *phone.serial, forward.Endpoint());
    }
    if (phone.serial) {
        BridgeSocket stop(kBridgeTimeoutMs);
        if (stop.Connect()) {
            stop.Broadcast(kStopSocketServerIntentAll, *phone.serial);
        }
    }
    server.StopIfStarted();
    return report;
}
