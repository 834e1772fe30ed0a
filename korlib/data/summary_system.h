// TSummarySystemImpl: the phone's totals, one module 22 request through the system's
// request target. The reply's count gives the number of pairs in its body, each a Byte
// naming the module the total belongs to and the Int32 total; the four getters give those of
// contacts (3), short messages (5), packages (2) and photos (13), TotalOf any module's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "common/summary_system.h"

class RequestTarget;

class TSummarySystemImpl final : public vexa::TSummarySystem {
  public:
    // The target must outlive the system.
    explicit TSummarySystemImpl(RequestTarget& target);

    bool Refresh() override;
    std::int32_t GetContactTotal() const override { return contacts_; }
    std::int32_t GetShortMsgTotal() const override { return shortMessages_; }
    std::int32_t GetAppTotal() const override { return packages_; }
    std::int32_t GetPhotoTotal() const override { return photos_; }
    // The total of any module the last refresh named; nothing for the others.
    std::optional<std::int32_t> TotalOf(std::uint8_t module) const;

  private:
    RequestTarget& target_;
    std::int32_t contacts_ = 0;
    std::int32_t shortMessages_ = 0;
    std::int32_t packages_ = 0;
    std::int32_t photos_ = 0;
    std::map<std::uint8_t, std::int32_t> totals_;
};
