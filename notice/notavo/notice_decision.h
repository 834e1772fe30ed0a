// Which one notice the notice program shows, from the three options of the settings, the
// dates of the last firmware and app checks (each kind at most once per calendar day), the
// attached phone and the app-update cache.
#pragma once

#include <functional>

namespace vexa::notice {

enum NoticeKind {
    kFirmwareNotice = 0,
    kAppUpdateNotice = 1,
    kStartOffer = 2,
};

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
};

CalendarDay TodayLocal();

// The steps the decision takes on the phone and the cache.
struct DecisionSteps {
    std::function<void()> initializeBridge;
    // Exactly one allowed phone of the maker, connected.
    std::function<bool()> checkSinglePhone;
    // A newer firmware is offered for the connected phone.
    std::function<bool()> checkFirmware;
    std::function<void()> closePhone;
    std::function<int()> updatableCount;
};

// True when a notice is to be shown, with its kind in *kind (kStartOffer unless another was
// chosen). A day's check date is stored before the check, so a failed check uses it up.
bool DecideNotice(const CalendarDay& today, const DecisionSteps& steps, NoticeKind* kind);

}  // namespace vexa::notice
