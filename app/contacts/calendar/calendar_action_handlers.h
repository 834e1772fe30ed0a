// The calendar's actions on the action bus: load, add, update and delete events of the
// calendar model, write them to vCalendar files, read such files, and the two directions of
// the exchange with the PC's calendar. Events travel as model ids ("source",
// "pointer_calendar"); the window to tell of a finished file export as its 64-bit handle
// ("calendar_view_wnd").
#pragma once

#include "app/ui/action_handler.h"

// Posted to "calendar_view_wnd" when the file export has finished (WM_APP + 1).
inline constexpr unsigned kCalendarFilesWritten = 0x8001;

#define VEXA_CALENDAR_ACTION(Name)                         \
    class Name : public ActionHandler {                    \
      public:                                              \
        void Execute(const ActionParams* params) override; \
    }

VEXA_CALENDAR_ACTION(CalendarLoadDataHandler);
VEXA_CALENDAR_ACTION(CalendarAddHandler);
VEXA_CALENDAR_ACTION(CalendarUpdateHandler);
VEXA_CALENDAR_ACTION(CalendarDeleteHandler);
VEXA_CALENDAR_ACTION(CalendarToFileHandler);
VEXA_CALENDAR_ACTION(FileToCalendarHandler);
VEXA_CALENDAR_ACTION(CalendarToOutlookHandler);
VEXA_CALENDAR_ACTION(OutlookToCalendarHandler);

#undef VEXA_CALENDAR_ACTION

// Registers every handler above under its class name.
void RegisterCalendarActionHandlers(ActionHandlerRegistry& registry = ProgramActionHandlers());
