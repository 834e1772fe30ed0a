// The notice program's look at the phone: one pass of the main program's device check, the
// session with the single attached phone, and the main program's firmware check with the
// project alias applied.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common/connection_manager.h"

namespace vexa::notice {

// What the firmware notice shows.
struct FirmwareNoticeRecord {
    std::wstring version;      // offered version
    std::wstring sizeMb;       // decimal megabytes
    std::wstring secondOffer;  // release date of the offer
    std::wstring description;  // update description, "\n" between lines
    std::wstring phoneFirmware;
};

// False for the models that never get the firmware notice ("K512", "R286").
bool IsSingleDeviceAllowed(const vexa::DeviceRecord& record);

class NotavoPhone {
  public:
    explicit NotavoPhone(vexa::IConnectionManager& manager) : manager_(manager) {}

    // One device check; with exactly one allowed phone of the maker, connects it.
    bool CheckSinglePhone();
    // The main program's firmware check on the current phone's firmware; true when a newer
    // one is offered, with the record filled.
    bool CheckFirmware();
    void CloseCurrentPhone();

    std::size_t PhoneCount();
    const std::wstring& DeviceType() const { return deviceType_; }
    const std::wstring& FirmwareVersion() const { return firmwareVersion_; }
    const FirmwareNoticeRecord& Notice() const { return notice_; }

  private:
    void ConnectSinglePhone();

    vexa::IConnectionManager& manager_;
    std::mutex lock_;  // the phone list
    std::vector<vexa::DeviceRecord> phones_;
    std::wstring currentSerial_;
    vexa::DeviceRecord current_{};
    std::wstring deviceType_;
    std::wstring firmwareVersion_;
    FirmwareNoticeRecord notice_;
};

}  // namespace vexa::notice
