/*
 * Turns one device check into a connected phone and then into a filled notice record.
 * CheckSinglePhone copies the found records into phones_ and, when exactly one permitted model
 * remains, opens its session and keeps its device type and firmware text. CheckFirmware works from
 * that kept text, so it has to come after CheckSinglePhone; CloseCurrentPhone ends the session.
 */
#include "notice/notavo/notavo_phone.h"

#include <cwchar>

#include "app/shell/device_check_thread.h"
#include "app/shell/phone_firmware_check.h"
#include "common/device_info_system.h"
#include "common/session.h"
#include "notice/notavo/project_model_aliases.h"

namespace vexa::notice {

namespace {

std::wstring Text(const wchar_t* text) {
    return text ? text : L"";
}

}  // namespace

bool IsSingleDeviceAllowed(const vexa::DeviceRecord& record) {
    return std::wcscmp(record.model, L"K512") != 0 && std::wcscmp(record.model, L"R286") != 0;
}

bool NotavoPhone::CheckSinglePhone() {
    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    // Goes in as the array's capacity and comes back as the number of records to copy.
    int count = vexa::kMaxDeviceRecords;
    {
        // The main program's check thread, asked to stop right after its first check.
        CDeviceCheckThread check(manager_);
        check.Start([] {});
        check.Stop();
        check.GetRecords(records, &count);
    }
    {
        std::lock_guard guard(lock_);
        phones_.clear();
        for (int i = 0; i < count; ++i) {
            // Records with an empty serial are dropped here, so they do not count towards the
            // exactly-one test.
            if (records[i].serial[0]) {
                phones_.push_back(records[i]);
            }
        }
        if (phones_.size() != 1 || !IsSingleDeviceAllowed(phones_.front())) {
            return false;
        }
    }
    // Called after the guard's scope has ended, because ConnectSinglePhone takes lock_ itself and
    // std::mutex is not recursive.
    ConnectSinglePhone();
    return true;
}

std::size_t NotavoPhone::PhoneCount() {
    std::lock_guard guard(lock_);
    return phones_.size();
}

void NotavoPhone::ConnectSinglePhone() {
    vexa::DeviceRecord phone{};
    {
        std::lock_guard guard(lock_);
        phone = phones_.front();
        bool listed = false;
        for (const auto& record : phones_) {
            listed = listed || currentSerial_ == record.serial;
        }
        // A serial that is no longer listed is just forgotten, so the close below runs only for a
        // phone that is still attached.
        if (!listed) {
            currentSerial_.clear();
        }
    }
    if (!currentSerial_.empty()) {
        CloseCurrentPhone();
    }
    int error = 0;
    vexa::TSession* session = manager_.OpenSession(phone.serial, &error);
    if (!session) {
        return;
    }
    currentSerial_ = phone.serial;
    current_ = phone;
    if (vexa::TDeviceInfoSystem* info = session->GetDeviceInfoSystem()) {
        deviceType_ = Text(info->GetDeviceType());
        firmwareVersion_ = Text(info->GetFirmwareVersion());
    }
}

bool NotavoPhone::CheckFirmware() {
    notice_.phoneFirmware = firmwareVersion_;
    shell::FirmwareVersionInfo info;
    if (!shell::ParseFirmwareVersion(firmwareVersion_, info)) {
        return false;
    }
    // The project is both channels' key: the beta key is the project with "_BETA".
    const std::wstring model = MapProjectAlias(info.officialKey);
    // An official key of "P1301" turns the pair into "Z1" and "Z1_BETA"; a key without an alias
    // leaves both as parsed.
    if (model != info.officialKey) {
        info.officialKey = model;
        info.betaKey = model + L"_BETA";
    }
    shell::FirmwareCheckResult offer;
    int switched = 0;
    if (shell::CheckPhoneFirmware(info, offer, switched, shell::kNoticeProgramCheck) !=
        shell::FW_CHECK_NEWER) {
        return false;
    }
    notice_.version = offer.version;
    // The shift divides by 1048576 and drops the remainder: 157286400 bytes give "150".
    notice_.sizeMb = std::to_wstring(offer.sizeBytes >> 20);
    notice_.secondOffer = offer.releaseDate;
    notice_.description = offer.description;
    return true;
}

void NotavoPhone::CloseCurrentPhone() {
    if (vexa::TSession* session = manager_.GetSession()) {
        session->Close();
        manager_.CloseSession();
    }
    currentSerial_.clear();
    current_ = {};
}

}  // namespace vexa::notice
