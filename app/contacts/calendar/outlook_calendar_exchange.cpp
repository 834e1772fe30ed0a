#include "app/contacts/calendar/outlook_calendar_exchange.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/contacts/calendar/appointment_ical.h"
#include "app/contacts/calendar/calendar_model.h"
#include "app/contacts/calendar/outlook_calendar_mapping.h"
#include "common/calendar.h"
#include "outside/jotter/jotter.h"
#include "outside/pimstore/pim_folder_store.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace {

constexpr unsigned kSaveFailed = 0x80004005;  // E_FAIL

CalendarOutlookProgress g_calendarOutlookProgress;

// The PIM store's calendar folder standing in for Outlook's default calendar folder.
class CalendarFolder {
  public:
    explicit CalendarFolder(const std::string& folder) : store_(folder, "ics") {}

    // False when the folder is missing and cannot be made.
    bool Open() const { return store_.EnsureFolder(); }

    // Every appointment of the folder's items in item order; none when the folder cannot be
    // listed. A damaged item is left out and logged.
    std::optional<std::vector<OutlookAppointment>> Items() const {
        std::error_code error;
        if (!std::filesystem::is_directory(store_.Folder(), error)) {
            return std::nullopt;
        }
        std::vector<OutlookAppointment> items;
        for (const vexa::pim::PimItemFile& file : store_.List()) {
            const std::optional<std::string> bytes = store_.Read(file.id);
            auto appointments = bytes ? IcalToAppointments(*bytes, file.id) : std::nullopt;
            if (!appointments) {
                LOG_Error("Calendar: %s is no readable calendar item; left out.",
                          file.path.c_str());
                continue;
            }
            std::move(appointments->begin(), appointments->end(), std::back_inserter(items));
        }
        return items;
    }

    // A new appointment with a fresh id; none when the folder is gone.
    std::optional<OutlookAppointment> Add() const {
        std::error_code error;
        if (!std::filesystem::is_directory(store_.Folder(), error)) {
            return std::nullopt;
        }
        OutlookAppointment appointment;
        appointment.EntryID = store_.NewId();
        return appointment;
    }

    // 0, or the failure code.
    unsigned Save(const OutlookAppointment& appointment) const {
        return store_.Write(appointment.EntryID, AppointmentToIcal(appointment)) ? 0 : kSaveFailed;
    }

  private:
    vexa::pim::PimFolderStore store_;
};

// The common start of both directions; none (logged, progress 2) when the folder is unusable.
std::optional<CalendarFolder> OpenCalendarFolder(CalendarOutlookProgress* progress,
                                                 const std::string& path) {
    CalendarFolder folder(path);
    if (path.empty() || !folder.Open()) {
        LOG_Error("获取olFolderCalendar目录失败");
        progress->Notify(CALENDAR_OUTLOOK_ENDED);
        return std::nullopt;
    }
    return folder;
}

void ExportEvents(CalendarOutlookProgress* progress, const CalendarFolder& folder) {
    std::vector<OutlookAppointment> appointments;
    g_pCalendarModel->ReadEvents([&](CalendarEventHandle, const vexa::Calendar& event) {
        appointments.push_back(AppointmentFromEvent(event));
    });
    progress->ResetCancel();
    progress->SetTotal(static_cast<int>(appointments.size()));
    if (!folder.Items()) {
        LOG_Error("同步日程到Outlook失败：获取的目录对象为空。");
        progress->Notify(CALENDAR_OUTLOOK_ENDED);
        return;
    }
    for (const OutlookAppointment& values : appointments) {
        if (progress->IsCancelRequested()) {
            progress->Notify(CALENDAR_OUTLOOK_STOPPED);
            return;
        }
        std::optional<OutlookAppointment> item = folder.Add();
        if (!item) {
            LOG_Error("同步日程到Outlook失败：呼叫目录对象的Add方法失败。");
            progress->Notify(CALENDAR_OUTLOOK_ENDED);
            return;
        }
        const std::string id = item->EntryID;
        *item = values;
        item->EntryID = id;
        if (const unsigned result = folder.Save(*item); result != 0) {
            LOG_Error("同步日程到Outlook失败：呼叫日程项的Save方法失败，HRESULT=%08x\n", result);
        }
        progress->AddDone();
        progress->Notify(CALENDAR_OUTLOOK_COPIED);
    }
    progress->Notify(CALENDAR_OUTLOOK_ENDED);
}

void ImportAppointments(CalendarOutlookProgress* progress, const CalendarFolder& folder) {
    const std::optional<std::vector<OutlookAppointment>> items = folder.Items();
    if (!items) {
        LOG_Error("同步日程到手机失败：获取的目录对象为空。");
        progress->Notify(CALENDAR_OUTLOOK_ENDED);
        return;
    }
    progress->ResetCancel();
    progress->SetTotal(static_cast<int>(items->size()));
    for (const OutlookAppointment& appointment : *items) {
        if (progress->IsCancelRequested()) {
            progress->Notify(CALENDAR_OUTLOOK_STOPPED);
            return;
        }
        g_pCalendarModel->Add(EventFromAppointment(appointment).release());
        progress->AddDone();
        progress->Notify(CALENDAR_OUTLOOK_COPIED);
    }
    progress->Notify(CALENDAR_OUTLOOK_ENDED);
}

}  // namespace

CalendarOutlookProgress* const g_pCalendarOutlookProgress = &g_calendarOutlookProgress;

void CalendarOutlookProgress::AddObserver(ICalendarOutlookObserver* observer) {
    std::lock_guard guard(observerLock_);
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void CalendarOutlookProgress::RemoveObserver(ICalendarOutlookObserver* observer) {
    std::lock_guard guard(observerLock_);
    std::erase(observers_, observer);
}

void CalendarOutlookProgress::Notify(int code) {
    std::lock_guard guard(observerLock_);
    for (ICalendarOutlookObserver* observer : observers_) {
        if (observer != nullptr) {
            observer->OnOutlookProgress(code);
        }
    }
}

void CalendarOutlookProgress::SetTotal(int total) {
    std::lock_guard guard(countLock_);
    total_ = total;
    done_ = 0;
}

void CalendarOutlookProgress::AddDone() {
    std::lock_guard guard(countLock_);
    ++done_;
}

int CalendarOutlookProgress::GetTotal() const {
    std::lock_guard guard(countLock_);
    return total_;
}

int CalendarOutlookProgress::GetDone() const {
    std::lock_guard guard(countLock_);
    return done_;
}

void CalendarOutlookProgress::RequestCancel() {
    std::lock_guard guard(cancelLock_);
    cancel_ = true;
}

void CalendarOutlookProgress::ResetCancel() {
    std::lock_guard guard(cancelLock_);
    cancel_ = false;
}

bool CalendarOutlookProgress::IsCancelRequested() const {
    std::lock_guard guard(cancelLock_);
    return cancel_;
}

std::string OutlookCalendarFolder() {
    wchar_t buffer[4096] = {};
    if (QLM_GetPimCalendarPath(buffer, 4096) != 0 && buffer[0] != L'\0') {
        return vexa::text::WideToUtf8(buffer);
    }
    return vexa::pim::DefaultPimFolder("calendar");
}

void ExportCalendarToOutlook(CalendarOutlookProgress* progress) {
    ExportCalendarToOutlook(progress, OutlookCalendarFolder());
}

void ImportCalendarFromOutlook(CalendarOutlookProgress* progress) {
    ImportCalendarFromOutlook(progress, OutlookCalendarFolder());
}

void ExportCalendarToOutlook(CalendarOutlookProgress* progress, const std::string& path) {
    if (progress == nullptr) {
        return;
    }
    try {
        if (const std::optional<CalendarFolder> folder = OpenCalendarFolder(progress, path)) {
            ExportEvents(progress, *folder);
        }
    } catch (...) {
        LOG_Error("同步日程到Outlook失败：捕获到未知异常。");
        progress->Notify(CALENDAR_OUTLOOK_ENDED);
    }
}

void ImportCalendarFromOutlook(CalendarOutlookProgress* progress, const std::string& path) {
    if (progress == nullptr) {
        return;
    }
    try {
        if (const std::optional<CalendarFolder> folder = OpenCalendarFolder(progress, path)) {
            ImportAppointments(progress, *folder);
        }
    } catch (...) {
        LOG_Error("同步日程到手机失败：捕获到未知异常。");
        progress->Notify(CALENDAR_OUTLOOK_ENDED);
    }
}
