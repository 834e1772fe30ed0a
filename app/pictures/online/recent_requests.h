// The items of the online wallpaper site asked for lately, so that a double click on a link
// makes one task: a request for the same id less than 500 ms after the last accepted one is a
// repeat. Entries older than that are dropped on every click.
#pragma once

#include <chrono>
#include <map>
#include <string>

namespace vexa::pictures {

class RecentRequests {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kRepeatWindow{500};

    // True for a repeat (the stored time stays); otherwise the id's time becomes now.
    bool IsRepeatedClick(const std::wstring& id, Clock::time_point now = Clock::now());
    void Clear() { requests_.clear(); }
    std::size_t Size() const { return requests_.size(); }

  private:
    std::map<std::wstring, Clock::time_point> requests_;
};

}  // namespace vexa::pictures
