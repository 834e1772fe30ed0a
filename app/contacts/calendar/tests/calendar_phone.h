// The calendar tests' phone: a Wi-Fi session with the simulated phone whose calendar holds
// the events a test gives, the process's calendar model emptied and watched, the action bus
// read from the program's "ActionMap.xml", and the time zone pinned.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/contacts/calendar/calendar_action_handlers.h"
#include "app/contacts/calendar/calendar_model.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "phonesim/modules/calendar_section.h"
#include "platform/base/text_convert.h"
#include "platform/base/win_time.h"
#include "testsupport/simulated_wifi_session.h"

namespace calendar_test {

// The zone every calendar test runs in: eight hours east of UTC, no daylight saving time.
inline void PinTimeZone() {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
}

inline SYSTEMTIME Local(int year, int month, int day, int hour = 0, int minute = 0) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    return t;
}

inline std::int64_t MillisecondsOf(const SYSTEMTIME& local) {
    std::int64_t ms = 0;
    vexa::platform::LocalSystemTimeToUnixMilliseconds(local, &ms);
    return ms;
}

inline vexa::phonesim::PhoneEvent PhoneEventAt(const std::string& title, const SYSTEMTIME& start,
                                               int minutes = 60, const std::string& rule = "") {
    vexa::phonesim::PhoneEvent event;
    event.calendarId = 1;
    event.title = title;
    event.start = MillisecondsOf(start);
    event.end = event.start + minutes * 60'000LL;
    event.rule = rule;
    return event;
}

struct Notification {
    int event;
    std::int64_t value;
    bool operator==(const Notification&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Notification& n) {
    return out << "{" << n.event << ", " << n.value << "}";
}

class ModelRecorder : public ICalendarModelObserver {
  public:
    void OnCalendarEvent(int event, std::int64_t value) override {
        std::lock_guard guard(mutex_);
        seen_.push_back({event, value});
    }
    std::vector<Notification> Take() {
        std::lock_guard guard(mutex_);
        return std::exchange(seen_, {});
    }

  private:
    std::mutex mutex_;
    std::vector<Notification> seen_;
};

class CalendarPhoneTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    explicit CalendarPhoneTest(const char* address) : SimulatedWifiSessionTest(address) {}

    void SetUp() override {
        PinTimeZone();
        SimulatedWifiSessionTest::SetUp();
        RegisterCalendarActionHandlers(registry_);
        g_pCalendarModel->Reset();
        g_pCalendarModel->AddObserver(&recorder_);
    }
    void TearDown() override {
        g_pCalendarModel->RemoveObserver(&recorder_);
        g_pCalendarModel->Reset();
        SimulatedWifiSessionTest::TearDown();
    }

    // Posts one action and waits until it has run.
    void Post(std::string_view action, const ActionParams& params) {
        ActionManagerImpl bus(registry_);
        const char* bin = std::getenv("VEXA_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        ASSERT_TRUE(bus.Load(vexa::text::Utf8ToWide(std::string(bin) + "/ActionMap.xml")));
        bus.Post(action, &params);
    }
    void Load(bool force) {
        ActionParams params;
        params.SetInt("force_load", force ? 1 : 0);
        Post("calendar_load_data", params);
    }

    void UseEvents(std::vector<vexa::phonesim::PhoneEvent> events) {
        auto lock = phone_.Store().Lock();
        auto& section = phone_.Store().Section<vexa::phonesim::CalendarSection>();
        section.events.clear();
        for (auto& event : events) {
            section.Add(std::move(event));
        }
    }
    std::vector<vexa::phonesim::PhoneEvent> PhoneEvents() {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<vexa::phonesim::CalendarSection>().events;
    }
    std::vector<CalendarEventHandle> Handles() {
        std::vector<CalendarEventHandle> handles;
        g_pCalendarModel->CopyHandles(handles);
        return handles;
    }

    DeviceGuardState deviceGuard_;  // lets guarded phone operations run, as the main frame does
    ActionHandlerRegistry registry_;
    ModelRecorder recorder_;
};

}  // namespace calendar_test
