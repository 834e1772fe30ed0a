// The table of attached maker phones that the device check keeps: up to 32 slots matched
// against the connection manager's serial listing, brand and model read once per phone.
// Not locked: its owner serialises the calls.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/connection_manager.h"

class DeviceTable {
  public:
    explicit DeviceTable(vexa::IConnectionManager& manager) : manager_(manager) {}

    // Matches the slots to a fresh listing: listed phones keep their slot, unlisted ones
    // leave, new serials take free slots in slot order (any beyond the last slot are
    // dropped). True when the table changed; a failed listing empties it and counts as a
    // change.
    bool ScanSerials();
    // Reads brand and model for every slot that lacks them and drops phones of another
    // brand. Such a phone is remembered while it stays listed, so that it is neither read
    // nor reported again at every check. False when a read failed; the table is then empty.
    bool FillBrandAndModel();
    // Copies the used slots in slot order without gaps, at most `room`; returns how many.
    int CopyRecords(vexa::DeviceRecord* records, int room) const;

  private:
    static bool IsFree(const vexa::DeviceRecord& slot) { return slot.serial[0] == L'\0'; }
    void ClearAll();

    vexa::IConnectionManager& manager_;
    std::array<vexa::DeviceRecord, vexa::kMaxDeviceRecords> slots_{};
    // Listed serials of phones whose brand is not the maker's.
    std::vector<std::wstring> otherBrands_;
};
