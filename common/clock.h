// vexa::Clock: one alarm clock of the phone. Text getters return views into the clock,
// valid until the same field is set again or the clock is destroyed; setters copy, and a
// null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"

namespace vexa {

struct ClockFields;

class KORLIB_API Clock {
  public:
    Clock();
    ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // The phone's id, 0 while the clock is not stored.
    std::uint64_t GetId() const;
    void SetId(std::uint64_t id);
    bool IsTransient() const;

    std::uint32_t GetHour() const;
    void SetHour(std::uint32_t hour);
    std::uint32_t GetMinite() const;
    void SetMinite(std::uint32_t minute);
    // The repeat days, a bit mask as the phone defines it.
    std::uint32_t GetDaysofWeek() const;
    void SetDaysofWeek(std::uint32_t days);
    // Whether the alarm is switched on.
    bool IsAlertOpen() const;
    void SetAlertOpen(bool enabled);
    std::uint32_t GetAlertType() const;
    void SetAlertType(std::uint32_t type);
    const wchar_t* GetTitle() const;
    void SetTitle(const wchar_t* title);
    std::uint32_t GetSnoose() const;
    void SetSnoose(std::uint32_t snooze);
    // The alert sound's path on the phone.
    const wchar_t* GetAlertAudioPath() const;
    void SetAlertAutioPath(const wchar_t* path);
    std::uint32_t GetVolume() const;
    void SetVolume(std::uint32_t volume);

  private:
    friend struct ClockAccess;
    ClockFields* record_;
};

}  // namespace vexa
