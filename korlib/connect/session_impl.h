// TSessionImpl: the link to one phone, over USB (by serial) or Wi-Fi (by the phone's IPv4
// address). The connection manager creates it, runs its open sequence and owns it while it
// is current.
//
// Opening over USB makes the companion app ready: the bridge forwards the phone-channel
// port, a broadcast starts the companion's server, the companion APK beside the program
// replaces the installed one when their versions differ, and the push connection opens;
// then the install hand-off listener starts. Over Wi-Fi only the push connection opens.
// The session owns the push connection, the hand-off listener, the device information and
// the data systems, and makes the request connections of the data systems.
//
// The phone counts as gone as soon as one of the session's requests or transfers waits out
// its time without an answer: from then on IsConnected is false, every channel of the
// session still waiting ends as timed out, and no new one opens.
//
// Threads: the open sequences and Close run on the caller's thread; the push connection's
// reader and the hand-off listener run their own and call the registered callbacks there.
// Destroying the session joins both before the data systems go.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/session.h"
#include "korlib/connect/channel_set.h"
#include "korlib/connect/current_session.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/connect/install_handoff.h"
#include "korlib/connect/phone_channel_forward.h"
#include "korlib/connect/push_handler.h"

class CCommandSocket;
class CDownloadSocket;
class CBackupSocket;
class CRestoreSocket;
class CUploadSocket;
class TDeviceInfoSystemImpl;

// The companion app's package.
inline constexpr const wchar_t* kCompanionPackage = L"com.vexa.zunaria.apk";
// The companion APK files beside the program: for phones whose vendor SDK is at least 1.6,
// and for older ones.
inline constexpr const wchar_t* kCompanionSdkApkFile = L"VexaZunari_vexasdk.apk";
inline constexpr const wchar_t* kCompanionApkFile = L"VexaZunari.apk";

// Pause between the second start broadcast and the push connection of a USB open.
inline constexpr int kCompanionStartPauseMs = 100;

class TSessionImpl final : public vexa::TSession {
  public:
    // Where the companion APK is pushed before it is installed.
    static constexpr const wchar_t* kDefaultTempApkPath = L"/data/local/tmp/vexaasst_temp.apk";
    // The same on the SD card, for the manager's second attempt.
    static constexpr const wchar_t* kSdCardTempApkPath = L"/mnt/sdcard/tmp/vexaasst_temp.apk";

    static std::unique_ptr<TSessionImpl> ForUsb(std::wstring serial);
    static std::unique_ptr<TSessionImpl> ForWifi(std::string phoneAddress);
    // Stops the push connection and the hand-off listener (without the stop broadcasts of
    // Close), then deletes the data systems.
    ~TSessionImpl() override;
    TSessionImpl(const TSessionImpl&) = delete;
    TSessionImpl& operator=(const TSessionImpl&) = delete;

    // --- vexa::TSession ---
    bool IsWifi() const override { return phoneAddress_.has_value(); }
    const wchar_t* GetSerialNo() const override { return serial_.c_str(); }
    bool UpdateFirmware(bool externalSd) override;
    vexa::TContactSystem* GetContactSystem() override;
    vexa::TShortMsgSystem* GetShortMsgSystem() override;
    vexa::TMediaMsgSystem* GetMediaMsgSystem() override;
    vexa::TCalendarSystem* GetCalendarSystem() override;
    vexa::TDeviceInfoSystem* GetDeviceInfoSystem() override;
    vexa::TFileSystem* GetFileSystem() override;
    vexa::TAppakgSystem* GetAppakgSystem() override;
    void* Reserved11() override { return nullptr; }
    vexa::TBookmarkSystem* GetBookmarkSystem() override;
    vexa::TSettingSystem* GetSettingSystem() override;
    vexa::TOtherSystem* GetOtherSystem() override;
    vexa::TSummarySystem* GetSummarySystem() override;
    vexa::TCaptureSystem* GetCaptureSystem() override;
    vexa::TCallRecordSystem* GetCallRecordSystem() override;
    vexa::TRingSystem* GetRingSystem() override;
    vexa::TPhotoSystem* GetPhotoSystem() override;
    vexa::TClockSystem* GetClockSystem() override;
    vexa::TWallPaperSystem* GetWallPaperSystem() override;
    void* Reserved22() override { return nullptr; }
    void* Reserved23() override { return nullptr; }
    void* Reserved24() override { return nullptr; }
    vexa::TThemeSystem* GetThemeSystem() override;
    void SetPushCallback(int type, PushCallback callback) override;
    void SetTextPushCallback(TextPushCallback callback, void* user) override;
    bool IsConnected() const override { return push_.IsConnected() && !channels_->Ended(); }
    void Close() override;
    void SetApkFileHandler(ApkFileHandler handler) override { handOffHandlers_.apk = handler; }
    void SetPkgFileHandler(PkgFileHandler handler) override { handOffHandlers_.pkg = handler; }
    int GetPlatformType() override;
    void RemoveDeviceFile(const wchar_t* serial, const wchar_t* path) override;
    const wchar_t* GetTempApkPath() const override { return tempApkPath_.c_str(); }

    // --- what korlib itself uses ---

    // The USB open sequence; *error receives the companion install code when that install
    // failed.
    bool OpenUsb(int* error);
    // The Wi-Fi open sequence.
    bool OpenWifi();

    void SetTempApkPath(std::wstring path) { tempApkPath_ = std::move(path); }
    // A new request connection to the phone, connected; null while the session is not
    // connected or when the connect fails. Freed with ReleaseCommandSocket.
    CCommandSocket* CreateCommandSocket();
    // Bulk channels for one file download or upload, connected; null as for
    // CreateCommandSocket. Freed with ReleaseDownloadSocket and ReleaseUploadSocket.
    CDownloadSocket* CreateDownloadSocket();
    CUploadSocket* CreateUploadSocket();
    // Bulk channels for the phone's backup stream and for a restore; freed with
    // ReleaseBackupSocket and ReleaseRestoreSocket.
    CBackupSocket* CreateBackupSocket();
    CRestoreSocket* CreateRestoreSocket();
    // The phone stopped answering a transfer that went around the session's channels (a
    // debug-bridge transfer): the session is lost as when a request times out.
    void LosePhone();
    // The phone's storage as its file system last reported it; nothing before the file
    // system was made.
    std::optional<PhoneStorageFigures> StorageFigures() const;

    // The companion APK beside the program that suits the phone's vendor SDK version.
    bool FindCompanionApk(std::wstring& path);
    // *current: whether the installed companion's version name equals the local APK's
    // (without regard to case). False when either version cannot be read.
    bool IsCompanionCurrent(const std::wstring& localPath, bool* current);
    bool UninstallCompanion();
    // Uninstalls the companion, pushes the APK to the temporary path and installs it from
    // there; 0 or the install code (see companion_install_code.h).
    int InstallCompanion(const std::wstring& localPath);

  private:
    TSessionImpl(std::wstring serial, std::optional<std::string> phoneAddress);

    // The forward's socket file for USB, the phone's address and port for Wi-Fi.
    vexa::platform::SocketEndpoint PhoneChannel() const;
    // A channel of type T for the session's address, connected, or null.
    template <typename T>
    T* CreateChannel(void (*release)(T*));
    TDeviceInfoSystemImpl& DeviceInfo();
    // The data system of the kind, made on first use; null when it cannot be made.
    void* DataSystem(DataSystemKind kind);
    template <typename System>
    System* DataSystemOf() {
        return static_cast<System*>(DataSystem(kDataSystemKindOf<System>));
    }
    // The new message handed to the short-message system; null without one.
    vexa::ShortMsg* KeepPushedMessage(const PushedShortMessage& message);
    bool BroadcastOnNewConnection(const wchar_t* intent);
    bool OpenHandOffListener();
    void StopHandOffListener();

    const std::wstring serial_;
    const std::optional<std::string> phoneAddress_;
    const std::uint16_t channelPort_;
    std::wstring tempApkPath_ = kDefaultTempApkPath;

    PhoneChannelForward forward_;  // USB only
    // Every channel the session made, ended at once when the phone stops answering.
    const std::shared_ptr<ChannelSet> channels_ = std::make_shared<ChannelSet>();

    mutable std::mutex dataSystemsMutex_;  // the push thread may make the short-message system
    std::unique_ptr<TDeviceInfoSystemImpl> deviceInfo_;
    std::array<OwnedDataSystem, kDataSystemKinds> dataSystems_;

    // Declared after what their threads use, so that they stop first on destruction.
    HandOffHandlers handOffHandlers_;
    InstallHandOffListener handOff_{handOffHandlers_};
    PushHandler push_;
};
