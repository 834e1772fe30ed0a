// TDeviceInfoSystemImpl: the device information of a session. The session fills it with
// the refresh operations while it opens; each runs its requests on connections of its own
// to the given phone channel, before the push connection stands.
//
// Requests (no body) and their replies:
//   device strings     19/16  six texts: Android version, screen size ("800:480"), device
//                             identifier, device type, firmware version, SIM state
//   platform value     19/54  Int32; status 0xF0 when the phone does not offer it
//   SIM list           19/50  status 0 or 1; per record: 4 bytes unused, name, Byte slot
//   service version    19/10  "OK", then "major.minor"
//   companion version  54/1   the companion app's version name
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/device_info_system.h"
#include "platform/base/socket_endpoint.h"

class CPackageStream;
struct PackageHeader;

// Waits of the requests, in milliseconds.
inline constexpr int kDeviceStringsWaitMs = 20000;
inline constexpr int kPlatformValueWaitMs = 1000;
inline constexpr int kSimListWaitMs = 20000;
inline constexpr int kServiceVersionWaitMs = 2000;
inline constexpr int kCompanionVersionWaitMs = 2000;

// Operations of the requests.
inline constexpr std::uint8_t kServiceVersionOperation = 10;
inline constexpr std::uint8_t kDeviceStringsOperation = 16;
inline constexpr std::uint8_t kSimListOperation = 50;
inline constexpr std::uint8_t kPlatformValueOperation = 54;
inline constexpr std::uint8_t kCompanionVersionOperation = 1;

class TDeviceInfoSystemImpl final : public vexa::TDeviceInfoSystem {
  public:
    TDeviceInfoSystemImpl() = default;

    bool GetServiceVersion(int* major, int* minor) const override;
    const wchar_t* GetDeviceType() const override { return deviceType_.c_str(); }
    const wchar_t* GetAndroidVersion() const override { return androidVersion_.c_str(); }
    const wchar_t* GetFirmwareVersion() const override { return firmwareVersion_.c_str(); }
    const wchar_t* GetDeviceId() const override { return deviceId_.c_str(); }
    bool GetScreenSize(int size[2]) const override;
    bool IsDualSim() const override { return dualSim_; }
    bool IsSimReady() const override { return simReady_; }
    std::wstring GetSimName(int sim) const override;
    int GetSimMask() const override;
    int GetPlatformType() const override;

    // Device strings, platform value and SIM list, each on a connection of its own; the
    // first failure ends the refresh.
    bool RefreshDeviceInfo(const vexa::platform::SocketEndpoint& channel);
    bool RefreshServiceVersion(const vexa::platform::SocketEndpoint& channel);
    bool RefreshCompanionVersion(const vexa::platform::SocketEndpoint& channel);

    const std::wstring& CompanionVersion() const { return companionVersion_; }

  private:
    // One request without body; true with the reply when the wait ended with one.
    bool Request(const vexa::platform::SocketEndpoint& channel, std::uint8_t module,
                 std::uint8_t operation, int waitMs, PackageHeader* header,
                 CPackageStream* reply) const;
    bool RefreshDeviceStrings(const vexa::platform::SocketEndpoint& channel);
    bool RefreshPlatformValue(const vexa::platform::SocketEndpoint& channel);
    bool RefreshSimList(const vexa::platform::SocketEndpoint& channel);

    int serviceMajor_ = 2;
    int serviceMinor_ = 0;
    std::wstring companionVersion_;
    std::int32_t platformValue_ = 0;
    std::wstring androidVersion_;
    std::wstring screenSize_;
    std::wstring deviceId_;
    std::wstring deviceType_;
    std::wstring firmwareVersion_;
    bool dualSim_ = false;
    bool simReady_ = true;
    std::map<std::uint8_t, std::wstring> sims_;  // name by SIM slot number
};
