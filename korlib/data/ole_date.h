// OLE automation dates: a double whose whole part counts days from 1899-12-30 and whose
// fraction is the time of day. Before that day the whole part counts backwards while the
// fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00. Dates run from
// the year 100 to the year 9999; milliseconds are not kept.
#pragma once

#include "platform/base/win_types.h"

// False for a time outside the range or one that is not a real date and time of day.
bool SystemTimeToOleDate(const SYSTEMTIME& time, double* date);
// Rounds to the nearest second and fills the day of week; false outside the range (the
// output is then untouched).
bool OleDateToSystemTime(double date, SYSTEMTIME* time);
// The date `days` (a fraction for a part of a day) later or earlier, across the reversed
// fractions before 1899-12-30.
double AddToOleDate(double date, double days);
