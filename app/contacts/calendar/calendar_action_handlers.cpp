/*
 * Turns queued actions into calls on the one calendar model or on the file and Outlook exchange
 * functions. The handlers keep no state of their own: each reads what it needs from the parameters
 * and passes it on. Add and update build an event from the same parameters and differ in who owns
 * it afterwards. Update and delete name their event by a model id, which is range-checked here and
 * looked up by the model.
 */
#include "app/contacts/calendar/calendar_action_handlers.h"

#include <string>
#include <vector>

#include "app/contacts/calendar/calendar_event_params.h"
#include "app/contacts/calendar/calendar_model.h"
#include "app/contacts/calendar/outlook_calendar_exchange.h"
#include "app/contacts/calendar/vcalendar_export.h"
#include "app/ui/action_params.h"
#include "common/calendar.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"

namespace {

// Lets the handlers read parameters without a null check. The empty set is static, so the returned
// reference stays valid after the call.
const ActionParams& Or(const ActionParams* params) {
    static const ActionParams kNoParams;
    return params ? *params : kNoParams;
}

// A number given either as a 32-bit or as a 64-bit entry.
std::int64_t Number(const ActionParams& params, std::string_view key) {
    return params.GetType(key) == ActionParamType::Int64 ? params.GetInt64(key)
                                                         : params.GetInt(key);
}

// Ids outside 1 to INT32_MAX become 0, which the model never hands out, so its lookup refuses
// them. Without the upper bound, 4294967297 would be cut to 32 bits and reach event 1.
CalendarEventHandle EventId(const ActionParams& params, std::string_view key) {
    const std::int64_t id = Number(params, key);
    return id > 0 && id <= INT32_MAX ? static_cast<CalendarEventHandle>(id) : 0;
}

}  // namespace

void CalendarLoadDataHandler::Execute(const ActionParams* params) {
    g_pCalendarModel->Load(Or(params).GetInt("force_load") == 1);
}

void CalendarAddHandler::Execute(const ActionParams* params) {
    // Ownership goes to the model with the release; it deletes the event itself when it cannot be
    // stored.
    g_pCalendarModel->Add(BuildCalendarEvent(Or(params)).release());
}

void CalendarUpdateHandler::Execute(const ActionParams* params) {
    const ActionParams& p = Or(params);
    // Stays owned here and is freed on return, since the model only borrows it for the update.
    const auto values = BuildCalendarEvent(p);
    g_pCalendarModel->Update(EventId(p, "source"), *values);
}

void CalendarDeleteHandler::Execute(const ActionParams* params) {
    g_pCalendarModel->Delete(EventId(Or(params), "pointer_calendar"));
}

void CalendarToFileHandler::Execute(const ActionParams* params) {
    const ActionParams& p = Or(params);
    std::vector<std::string> texts;
    // The conversion runs under the model's event lock, because the events may be freed once it is
    // released. The texts are copies, so the files can be written afterwards without holding up
    // other users of the model.
    g_pCalendarModel->ReadEvents([&](CalendarEventHandle, const vexa::Calendar& event) {
        if (std::optional<std::string> text = CalendarToVCalendar(&event)) {
            texts.push_back(std::move(*text));
        }
    });
    const wchar_t* folder = p.GetString("output_directory");
    WriteVCalendarFiles(vexa::text::WideToUtf8(folder ? folder : L""), texts);
    const auto window =
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(Number(p, "calendar_view_wnd")));
    // The window may have been closed during the export. The message is posted, not sent, so this
    // thread does not wait for the window's thread.
    if (window != nullptr && IsWindow(window)) {
        PostMessage(window, kCalendarFilesWritten, 0, 0);
    }
}

void FileToCalendarHandler::Execute(const ActionParams* params) {
    const ActionParams& p = Or(params);
    if (!p.HasValue("ics_file")) {
        return;
    }
    // The entry holds either a list of paths or a single path; the list is tried first.
    if (const std::vector<std::wstring>* files = p.GetStringList("ics_file")) {
        for (const std::wstring& file : *files) {
            ReadCalendarFile(vexa::text::WideToUtf8(file));
        }
    } else if (const wchar_t* file = p.GetString("ics_file")) {
        ReadCalendarFile(vexa::text::WideToUtf8(file));
    }
}

void CalendarToOutlookHandler::Execute(const ActionParams*) {
    ExportCalendarToOutlook(g_pCalendarOutlookProgress);
}

void OutlookToCalendarHandler::Execute(const ActionParams*) {
    ImportCalendarFromOutlook(g_pCalendarOutlookProgress);
}

// A handler declared in the header also needs its line here to be registered.
void RegisterCalendarActionHandlers(ActionHandlerRegistry& registry) {
    REGISTER_ACTION_HANDLER(registry, CalendarLoadDataHandler);
    REGISTER_ACTION_HANDLER(registry, CalendarAddHandler);
    REGISTER_ACTION_HANDLER(registry, CalendarUpdateHandler);
    REGISTER_ACTION_HANDLER(registry, CalendarDeleteHandler);
    REGISTER_ACTION_HANDLER(registry, CalendarToFileHandler);
    REGISTER_ACTION_HANDLER(registry, FileToCalendarHandler);
    REGISTER_ACTION_HANDLER(registry, CalendarToOutlookHandler);
    REGISTER_ACTION_HANDLER(registry, OutlookToCalendarHandler);
}
