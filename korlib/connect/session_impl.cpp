/*
 * Ties together one phone's push connection, request channels and data systems for the session's
 * lifetime. Data systems are made on first use and kept in slots under dataSystemsMutex_, because
 * the caller's threads and the push reader can both ask for them. Request channels are made
 * through one template that checks the session, joins the new channel to the shared channel set
 * and connects it; that set also decides whether the phone still counts as present. Pushed short
 * messages travel from the push reader through KeepPushedMessage into the short-message system.
 * Teardown therefore has to end the push reader before the data systems are deleted.
 */
#include "korlib/connect/session_impl.h"

#include <cwchar>

#include "common/file_system.h"
#include "common/korlib.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/backup_channels.h"
#include "korlib/connect/bridge_server.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/device_info_system.h"
#include "korlib/connect/file_channels.h"
#include "korlib/connect/link_settings.h"
#include "korlib/connect/phone_shell_quote.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

// The firmware update request: module 19, one text naming the package on the phone.
constexpr std::uint8_t kFirmwareUpdateOperation = 39;
constexpr int kFirmwareUpdateWaitMs = 20000;
constexpr const wchar_t* kInternalSdUpdate = L"/mnt/sdcard/update.zip";
constexpr const wchar_t* kExternalSdUpdate = L"/mnt/sdcard/external_sd/update.zip";

}  // namespace

// The port is read once here, so a later change of the link settings does not move a session that
// already exists. The lambda holds a bare this, so push_ must not deliver messages after the
// session's members are gone; the destructor sees to that.
TSessionImpl::TSessionImpl(std::wstring serial, std::optional<std::string> phoneAddress)
    : serial_(std::move(serial)),
      phoneAddress_(std::move(phoneAddress)),
      channelPort_(ReadLinkSettings().phoneChannelPort),
      push_([this](const PushedShortMessage& message) { return KeepPushedMessage(message); }) {}

TSessionImpl::~TSessionImpl() {
    // The push reader may still hand a message to the short-message system: it ends first.
    push_.Disconnect();
    // The push connection is already down, so IsConnected is false and Close sends no stop
    // broadcasts; what remains for it is to stop the hand-off listener.
    Close();
    std::lock_guard lock(dataSystemsMutex_);
    for (OwnedDataSystem& system : dataSystems_) {
        system.reset();
    }
    deviceInfo_.reset();
}

// The constructor is private, which std::make_unique cannot reach, hence the plain new. A USB
// session has no phone address, and that absence is what IsWifi tests.
std::unique_ptr<TSessionImpl> TSessionImpl::ForUsb(std::wstring serial) {
    return std::unique_ptr<TSessionImpl>(new TSessionImpl(std::move(serial), std::nullopt));
}

// A Wi-Fi session has an empty serial, so operations that address the phone by serial over the
// bridge have nothing to name it with.
std::unique_ptr<TSessionImpl> TSessionImpl::ForWifi(std::string phoneAddress) {
    return std::unique_ptr<TSessionImpl>(new TSessionImpl({}, std::move(phoneAddress)));
}

// For USB the endpoint comes from forward_, so OpenUsb has to open the forward before anything
// asks for this address.
vexa::platform::SocketEndpoint TSessionImpl::PhoneChannel() const {
    return phoneAddress_ ? vexa::platform::SocketEndpoint::Tcp(*phoneAddress_, channelPort_)
                         : forward_.Endpoint();
}

void TSessionImpl::LosePhone() {
    // Acts on the set that IsConnected and CreateChannel consult, so the loss reaches the whole
    // session and not just the transfer that noticed it.
    LoseSessionPhone(*channels_);
}

// --- data systems ---

TDeviceInfoSystemImpl& TSessionImpl::DeviceInfo() {
    // The object is made once and never replaced before destruction, so the returned reference
    // stays valid after the lock is released. The lock covers the making only, not what callers do
    // with the object.
    std::lock_guard lock(dataSystemsMutex_);
    if (!deviceInfo_) {
        deviceInfo_ = std::make_unique<TDeviceInfoSystemImpl>();
    }
    return *deviceInfo_;
}

// Looks into the slot directly instead of calling GetFileSystem: a query for figures must not
// create the file system. All figures are read under one lock, which keeps the slot from being
// filled meanwhile.
std::optional<PhoneStorageFigures> TSessionImpl::StorageFigures() const {
    std::lock_guard lock(dataSystemsMutex_);
    const auto* files = static_cast<const vexa::TFileSystem*>(
        dataSystems_[static_cast<std::size_t>(DataSystemKind::kFile)].get());
    if (!files) {
        return std::nullopt;
    }
    const auto bytes = [](std::int64_t figure) { return static_cast<std::uint64_t>(figure); };
    return PhoneStorageFigures{bytes(files->GetDataPartitionFree()),
                               bytes(files->GetDataPartitionTotal()), files->IsSdCardMounted(),
                               bytes(files->GetSdCardFree())};
}

// The lock is taken twice, with the making in between. A slot once filled is never replaced while
// the session lives, so callers may keep the pointer until then. If the maker yields nothing, the
// slot stays empty and the next call tries again.
void* TSessionImpl::DataSystem(DataSystemKind kind) {
    OwnedDataSystem& slot = dataSystems_[static_cast<std::size_t>(kind)];
    {
        std::lock_guard lock(dataSystemsMutex_);
        if (slot) {
            return slot.get();
        }
    }
    // Made outside the lock, so that a maker may reach other systems of the session; when
    // two threads race, the first one stored wins.
    OwnedDataSystem made = MakeDataSystem(kind, DataSystemContext{IsWifi()});
    // Looks at the slot again, since another thread may have filled it meanwhile. Example: threads
    // A and B both find it empty and both make a system; A stores first, B then returns A's
    // object. B's own is destroyed on return, after this lock is released, because made was
    // declared before it.
    std::lock_guard lock(dataSystemsMutex_);
    if (!slot) {
        slot = std::move(made);
    }
    return slot.get();
}

// The accessors from here on differ only in the type; DataSystemOf maps it to a slot through
// kDataSystemKindOf and casts the untyped pointer back, so type and kind must match there.
vexa::TContactSystem* TSessionImpl::GetContactSystem() {
    return DataSystemOf<vexa::TContactSystem>();
}
vexa::TShortMsgSystem* TSessionImpl::GetShortMsgSystem() {
    return DataSystemOf<vexa::TShortMsgSystem>();
}
vexa::TMediaMsgSystem* TSessionImpl::GetMediaMsgSystem() {
    return DataSystemOf<vexa::TMediaMsgSystem>();
}
vexa::TCalendarSystem* TSessionImpl::GetCalendarSystem() {
    return DataSystemOf<vexa::TCalendarSystem>();
}
// Device information lives in its own member, not in a slot of dataSystems_, because korlib needs
// the implementation type to refresh it. This accessor never returns null.
vexa::TDeviceInfoSystem* TSessionImpl::GetDeviceInfoSystem() {
    return &DeviceInfo();
}
vexa::TFileSystem* TSessionImpl::GetFileSystem() {
    return DataSystemOf<vexa::TFileSystem>();
}
vexa::TAppakgSystem* TSessionImpl::GetAppakgSystem() {
    return DataSystemOf<vexa::TAppakgSystem>();
}
vexa::TBookmarkSystem* TSessionImpl::GetBookmarkSystem() {
    return DataSystemOf<vexa::TBookmarkSystem>();
}
vexa::TSettingSystem* TSessionImpl::GetSettingSystem() {
    return DataSystemOf<vexa::TSettingSystem>();
}
vexa::TOtherSystem* TSessionImpl::GetOtherSystem() {
    return DataSystemOf<vexa::TOtherSystem>();
}
vexa::TSummarySystem* TSessionImpl::GetSummarySystem() {
    return DataSystemOf<vexa::TSummarySystem>();
}
vexa::TCaptureSystem* TSessionImpl::GetCaptureSystem() {
    return DataSystemOf<vexa::TCaptureSystem>();
}
vexa::TCallRecordSystem* TSessionImpl::GetCallRecordSystem() {
    return DataSystemOf<vexa::TCallRecordSystem>();
}
vexa::TRingSystem* TSessionImpl::GetRingSystem() {
    return DataSystemOf<vexa::TRingSystem>();
}
vexa::TPhotoSystem* TSessionImpl::GetPhotoSystem() {
    return DataSystemOf<vexa::TPhotoSystem>();
}
vexa::TClockSystem* TSessionImpl::GetClockSystem() {
    return DataSystemOf<vexa::TClockSystem>();
}
vexa::TWallPaperSystem* TSessionImpl::GetWallPaperSystem() {
    return DataSystemOf<vexa::TWallPaperSystem>();
}
vexa::TThemeSystem* TSessionImpl::GetThemeSystem() {
    return DataSystemOf<vexa::TThemeSystem>();
}

// Called through the lambda given to push_, on the push reader's thread. The first pushed message
// may thus create the short-message system; null makes the push handler drop the message.
vexa::ShortMsg* TSessionImpl::KeepPushedMessage(const PushedShortMessage& message) {
    vexa::TShortMsgSystem* messages = GetShortMsgSystem();
    return messages ? KeepPushedShortMessage(*messages, message) : nullptr;
}

// --- push callbacks ---

void TSessionImpl::SetPushCallback(int type, PushCallback callback) {
    // Any other type is ignored without an error. A null callback is passed on like any other
    // value.
    if (type == vexa::kPushCallEvents) {
        push_.SetCallEventCallback(callback);
    } else if (type == vexa::kPushNewMessages) {
        push_.SetNewMessageCallback(callback);
    }
}

void TSessionImpl::SetTextPushCallback(TextPushCallback callback, void* user) {
    push_.SetTextCallback(callback, user);
}

// --- connections ---

template <typename T>
T* TSessionImpl::CreateChannel(void (*release)(T*)) {
    // Tested before IsConnected, which is false for an ended set too: in the other order a lost
    // phone would return null without the timeout code. A session that is merely not connected
    // leaves the last error as it was.
    if (channels_->Ended()) {
        korSetLastError(err_reply_timeout);  // the phone stopped answering earlier
        return nullptr;
    }
    if (!IsConnected()) {
        return nullptr;
    }
    auto* channel = new T(PhoneChannel());
    // Joined before Connect, so that the channel already belongs to the session's set while it is
    // connecting.
    channel->JoinSession(channels_);
    if (!channel->Connect()) {
        // The channel is freed with the function that suits its type, the same one the caller
        // would use for a channel it received.
        release(channel);
        return nullptr;
    }
    return channel;
}

CCommandSocket* TSessionImpl::CreateCommandSocket() {
    return CreateChannel(&ReleaseCommandSocket);
}

CDownloadSocket* TSessionImpl::CreateDownloadSocket() {
    return CreateChannel(&ReleaseDownloadSocket);
}

CUploadSocket* TSessionImpl::CreateUploadSocket() {
    return CreateChannel(&ReleaseUploadSocket);
}

CBackupSocket* TSessionImpl::CreateBackupSocket() {
    return CreateChannel(&ReleaseBackupSocket);
}

CRestoreSocket* TSessionImpl::CreateRestoreSocket() {
    return CreateChannel(&ReleaseRestoreSocket);
}

// Opens a bridge connection for this one broadcast. False means that either the connect or the
// broadcast failed; the two are not told apart.
bool TSessionImpl::BroadcastOnNewConnection(const wchar_t* intent) {
    BridgeSocket bridge;
    return bridge.Connect() && bridge.Broadcast(intent, serial_);
}

void TSessionImpl::Close() {
    // The stop broadcasts need a serial and a companion that is running, so Wi-Fi sessions and
    // sessions not connected skip them. They go out before push_.Disconnect, after which this test
    // would be false.
    if (IsConnected() && !IsWifi()) {
        BroadcastOnNewConnection(kStopFtpServerIntent);
        BroadcastOnNewConnection(kStopSocketServerIntent);
    }
    // Runs whatever the state, since both open sequences call Close first, even on a session that
    // was never opened.
    push_.Disconnect();
    StopHandOffListener();
}

// Only opens the listener; handing files over begins with handOff_.Start, which OpenUsb calls as
// its last step.
bool TSessionImpl::OpenHandOffListener() {
    return handOff_.Open(ReadLinkSettings().installHandOffPort);
}

void TSessionImpl::StopHandOffListener() {
    handOff_.Stop();
}

// --- phone operations ---

bool TSessionImpl::UpdateFirmware(bool externalSd) {
    GetFileSystem();
    // The deleter releases the channel on each of the returns below; a null channel is not passed
    // to it.
    const std::unique_ptr<CCommandSocket, void (*)(CCommandSocket*)> socket(CreateCommandSocket(),
                                                                            ReleaseCommandSocket);
    if (!socket) {
        return false;
    }
    CPackageStream body;
    body.WriteString(externalSd ? kExternalSdUpdate : kInternalSdUpdate);
    if (!socket->SendPackage(&body, kFirmwareUpdateOperation, module_system, 1)) {
        return false;
    }
    PackageHeader header;
    CPackageStream reply;
    // Only a complete reply within 20 seconds is read; every other outcome of the wait counts as a
    // failed update.
    if (socket->WaitReply(&header, &reply, kFirmwareUpdateWaitMs) != kReplyComplete) {
        return false;
    }
    // Case does not matter here, so "okay" is accepted as well; any other text means failure.
    return wcscasecmp(reply.ReadString(), L"OKAY") == 0;
}

// Yields 0 for "qcom" and also when the bridge cannot be reached, so 0 does not prove the
// hardware. Everything else gives 3, including a property that stays empty, as the result of
// GetProperty is not looked at. The comparison is case-sensitive.
int TSessionImpl::GetPlatformType() {
    BridgeSocket bridge;
    if (!bridge.Connect()) {
        return 0;
    }
    std::wstring hardware;
    bridge.GetProperty(serial_, L"ro.hardware", hardware);
    return hardware == L"qcom" ? 0 : 3;
}

void TSessionImpl::RemoveDeviceFile(const wchar_t* serial, const wchar_t* path) {
    if (!serial || !path) {
        return;
    }
    // The path reaches the phone's shell as one quoted word, whatever it holds. The exit
    // code is not looked at and no code is set: a command that overruns its limit is ended
    // and logged only.
    const int lastError = korGetLastError();
    RunBridgeClient({"-s", vexa::text::WideToUtf8(serial), "shell", "rm",
                     vexa::text::WideToUtf8(QuoteForPhoneShell(path))},
                    kPhoneShellCommandLimitMs);
    // Puts back the code from before the removal, so that InstallCompanion can clean up after a
    // failed push without losing the error that push left.
    korSetLastError(lastError);
}
