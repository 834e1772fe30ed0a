// Records that cross the interface of the settings library (QLM_ functions) besides plain
// values. Plain records, filled and owned by the caller.
#pragma once

#include <cstdint>

// A point in time as the settings file keeps it: twelve digits "YYYYMMDDHHMM".
struct SettingTime {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    std::int32_t hour;
    std::int32_t minute;
};

// The proxy settings of the suite's HTTP requests. Usage 0: no proxy; 1: the user's system
// proxy with account and password; 2 and 3 (stored and read alike): server, port, account
// and password from these settings. Texts are null-terminated; the password is clear text
// in memory only.
struct InternetSettings {
    std::int32_t proxyUsage;
    wchar_t proxyServer[256];
    std::int32_t proxyPort;
    wchar_t proxyAccount[256];
    wchar_t proxyPassword[256];
};
