// How many contacts, short messages, installed packages and photos the phone holds, asked
// in one request without listing any of them. Reached through TSession::GetSummarySystem,
// owned by the session.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include <cstdint>

namespace vexa {

class TSummarySystem {
  public:
    // Slot 0.
    virtual ~TSummarySystem() = default;
    // Slot 1: asks the phone; a total the reply does not name keeps its value.
    virtual bool Refresh() = 0;
    // Slots 2 to 5: the totals of the last refresh, 0 before the first.
    virtual std::int32_t GetContactTotal() const = 0;
    virtual std::int32_t GetShortMsgTotal() const = 0;
    virtual std::int32_t GetAppTotal() const = 0;
    virtual std::int32_t GetPhotoTotal() const = 0;
};

}  // namespace vexa
