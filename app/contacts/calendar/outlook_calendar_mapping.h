// Phone events and the PC calendar's appointments, field by field: title, location and
// description to Subject, Location and Body, the times, the all-day flag, the last reminder
// and the repeat rule to the recurrence pattern, and back.
#pragma once

#include <memory>

#include "app/contacts/calendar/outlook_appointment.h"

namespace vexa {
class Calendar;
}

// 1 shifted left by the date's day of the week (Sunday 0), computed from year, month and
// day; 0x40000000 for a date that does not exist.
int OutlookWeekdayBit(const SYSTEMTIME& date);

// The appointment of a phone event (EntryID left empty).
OutlookAppointment AppointmentFromEvent(const vexa::Calendar& event);

// A new phone event of calendar 1 with the appointment's values. Only a series master repeats;
// the phone derives day, weekday and week order from the start.
std::unique_ptr<vexa::Calendar> EventFromAppointment(const OutlookAppointment& appointment);
