// Appointments as iCalendar text, read and written with libical: SUMMARY, LOCATION,
// DESCRIPTION, DTSTART and DTEND (DATE values for an all-day appointment from midnight to
// midnight, UTC date-times otherwise, with X-MICROSOFT-CDO-ALLDAYEVENT for the all-day flag),
// the reminder as a VALARM before the start, the recurrence pattern as RRULE (BYDAY,
// BYMONTHDAY, BYMONTH, the n-th weekday, UNTIL). A VEVENT with RECURRENCE-ID is a changed
// occurrence of a series, not its master.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/contacts/calendar/outlook_appointment.h"

// One VCALENDAR with one VEVENT whose UID is the appointment's EntryID.
std::string AppointmentToIcal(const OutlookAppointment& appointment);

// Every VEVENT of the text in order, each with the given id; none when the text is no
// iCalendar object with at least one VEVENT. Times in other zones are converted to local time.
std::optional<std::vector<OutlookAppointment>> IcalToAppointments(const std::string& text,
                                                                  const std::string& id);
