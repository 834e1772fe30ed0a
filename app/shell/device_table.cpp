/*
 * Keeps a fixed array of phone records in step with the serials the connection manager lists.
 * ScanSerials decides which phones hold a slot, FillBrandAndModel then completes the new records,
 * and CopyRecords hands them out. An empty serial marks a free slot. The two steps share
 * otherBrands_: the second adds to it, the first filters by it.
 */
#include "app/shell/device_table.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "outside/jotter/jotter.h"

namespace {

bool SameSerial(const std::wstring& a, const wchar_t* b) {
    return wcscasecmp(a.c_str(), b) == 0;
}

// Removes the first serial of the list that equals `serial` without regard to case.
bool TakeSerial(std::vector<std::wstring>& serials, const wchar_t* serial) {
    const auto found =
        std::find_if(serials.begin(), serials.end(),
                     [serial](const std::wstring& s) { return SameSerial(s, serial); });
    if (found == serials.end()) {
        return false;
    }
    serials.erase(found);
    return true;
}

bool Listed(const std::vector<std::wstring>& serials, const std::wstring& serial) {
    return std::any_of(serials.begin(), serials.end(),
                       [&serial](const std::wstring& s) { return SameSerial(s, serial.c_str()); });
}

// The field takes at most 63 characters, which leaves room for the terminator.
void CopySerial(wchar_t (&field)[64], const std::wstring& serial) {
    const std::size_t length = std::min<std::size_t>(serial.size(), std::size(field) - 1);
    std::wmemcpy(field, serial.data(), length);
    field[length] = L'\0';
}

}  // namespace

// Only the slots are emptied; the remembered serials in otherBrands_ stay.
void DeviceTable::ClearAll() {
    slots_.fill(vexa::DeviceRecord{});
}

bool DeviceTable::ScanSerials() {
    wchar_t* list = nullptr;
    int count = 0;
    if (!manager_.GetAllDeviceSerialNo(&list, &count)) {
        LOG_Error("[CDeviceCheckThread] GetAllDeviceSerialNo failed. %s:%d", __FILE__, __LINE__);
        ClearAll();
        return true;
    }
    const std::unique_ptr<wchar_t[]> owned(list);
    std::vector<std::wstring> serials;
    // The serials lie one after another, each with its own terminator, hence the step of length
    // plus one: from "AB" to the next serial is 3 characters. The count ends the walk, and a null
    // list yields no serials.
    for (const wchar_t* serial = list; serial && static_cast<int>(serials.size()) < count;
         serial += std::wcslen(serial) + 1) {
        serials.emplace_back(serial);
    }

    // Phones of another brand stay out of the table while they stay attached.
    std::erase_if(otherBrands_, [&serials](const std::wstring& s) { return !Listed(serials, s); });
    // Has to follow the removal above: taking these serials out first would make the remembered
    // phones look detached, and they would be forgotten.
    std::erase_if(serials, [this](const std::wstring& s) { return Listed(otherBrands_, s); });

    bool changed = false;
    // TakeSerial removes each matched serial, so only new phones remain for the second loop. With
    // slots A, B and a listing of B, C, A is cleared, B stays and C goes into the first slot.
    for (vexa::DeviceRecord& slot : slots_) {
        if (!IsFree(slot) && !TakeSerial(serials, slot.serial)) {
            slot = {};
            changed = true;
        }
    }
    auto next = serials.begin();
    for (vexa::DeviceRecord& slot : slots_) {
        if (next == serials.end()) {
            break;
        }
        if (IsFree(slot)) {
            CopySerial(slot.serial, *next++);
            changed = true;
        }
    }
    return changed;
}

bool DeviceTable::FillBrandAndModel() {
    for (vexa::DeviceRecord& slot : slots_) {
        if (IsFree(slot) || (slot.brand[0] != L'\0' && slot.model[0] != L'\0')) {
            continue;
        }
        if (!manager_.ReadDeviceBrandAndModel(&slot)) {
            LOG_Error("[CDeviceCheckThread] ReadDeviceBrandAndModel failed. %s:%d", __FILE__,
                      __LINE__);
            // One failed read drops the finished records as well; the next ScanSerials enters the
            // listed phones again as new.
            ClearAll();
            return false;
        }
        if (wcscasecmp(slot.brand, vexa::kMakerBrand) != 0) {
            // The serial is saved before the slot is reset, which would erase it.
            otherBrands_.emplace_back(slot.serial);
            slot = {};
        }
    }
    return true;
}

int DeviceTable::CopyRecords(vexa::DeviceRecord* records, int room) const {
    int copied = 0;
    for (const vexa::DeviceRecord& slot : slots_) {
        if (copied >= room) {
            break;
        }
        if (!IsFree(slot)) {
            records[copied++] = slot;
        }
    }
    return copied;
}
