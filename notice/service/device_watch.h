// The service's watch: USB arrivals from udev and the adb server's device list each lead to
// a count of the maker's attached phones; when exactly one is attached after an arrival,
// the notice program is started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "notice/service/bridge_client.h"
#include "notice/service/usb_event_source.h"

namespace vexa::notice {

// The maker's phones the adb server lists now: state "device" and brand "vexa" in any case.
int CountMakerPhones(const platform::SocketEndpoint& server);

class DeviceWatch {
  public:
    // `usb` may be null (no udev); `launch` starts the notice program.
    DeviceWatch(BridgeEndpoint bridge, std::unique_ptr<UsbEventSource> usb,
                std::function<void()> launch);

    // Watches until `stopDescriptor` becomes readable; looks at it at least once a second.
    void Run(int stopDescriptor);

  private:
    void OnUsbEvent(UsbAction action);
    void OnDeviceList(const DeviceList& devices);
    void ScanAndLaunch(bool arrival);
    void StartServerWhenSilent();
    void ReopenTracker();
    bool StopRequested() const;

    BridgeEndpoint bridge_;
    std::unique_ptr<UsbEventSource> usb_;
    std::function<void()> launch_;
    DeviceTracker tracker_;
    std::set<std::string> readySerials_;
    bool firstList_ = true;
    int stopDescriptor_ = -1;
};

}  // namespace vexa::notice
