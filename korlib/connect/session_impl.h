// TSessionImpl: the link to one phone, over USB (by serial) or Wi-Fi (by the phone's IPv4
// address). The connection manager creates it, runs its open sequence and owns it while it
// is current; korlib's own loops reach it through the manager.
//
// What is here is what the manager and the debug-bridge client rely on. The open
// sequences, the push connection, the install hand-off listener and the data systems join
// this class; until they do, opening fails and a session is never connected.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/session.h"
#include "korlib/connect/current_session.h"

class TSessionImpl final : public vexa::TSession {
  public:
    // Where the companion APK is pushed before it is installed.
    static constexpr const wchar_t* kDefaultTempApkPath = L"/data/local/tmp/vexaasst_temp.apk";
    // The same on the SD card, for the manager's second attempt.
    static constexpr const wchar_t* kSdCardTempApkPath = L"/mnt/sdcard/tmp/vexaasst_temp.apk";

    static std::unique_ptr<TSessionImpl> ForUsb(std::wstring serial);
    static std::unique_ptr<TSessionImpl> ForWifi(std::string phoneAddress);
    ~TSessionImpl() override;

    // The USB open sequence; *error receives the companion install code when that install
    // failed.
    bool OpenUsb(int* error);
    // The Wi-Fi open sequence.
    bool OpenWifi();

    bool IsWifi() const { return phoneAddress_.has_value(); }
    const std::wstring& GetSerialNo() const { return serial_; }
    const std::wstring& GetTempApkPath() const { return tempApkPath_; }
    void SetTempApkPath(std::wstring path) { tempApkPath_ = std::move(path); }
    // True while the push connection to the phone stands.
    bool IsConnected() const { return false; }
    // The phone's storage as its file system reports it; nothing while it cannot tell.
    std::optional<PhoneStorageFigures> StorageFigures() const { return std::nullopt; }

  private:
    TSessionImpl(std::wstring serial, std::optional<std::string> phoneAddress);

    std::wstring serial_;
    std::optional<std::string> phoneAddress_;
    std::wstring tempApkPath_ = kDefaultTempApkPath;
};
