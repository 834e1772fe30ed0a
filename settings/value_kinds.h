// The kinds of value the settings file holds and the exact rules by which each is read and
// written. Every function returns 1 on success and 0 on failure, as the exports do.
#pragma once

#include <string>

#include "common/settings_records.h"
#include "platform/base/win_types.h"
#include "settings/settings_file.h"

namespace vexa::settings {

// Text: read into the caller's buffer (cut to size - 1); fails for a null buffer or a size
// below 2. A missing key reads as the empty text.
int GetText(const SettingsFile& file, const Setting& setting, wchar_t* buffer, int size);
// Writes the text as it stands; a null text removes the key. Also sets folders.
int SetText(const SettingsFile& file, const Setting& setting, const wchar_t* value);

// Folder: at most 259 characters into the caller's string, which keeps its old content
// when there is no path.
int GetFolder(const SettingsFile& file, const Setting& setting, std::wstring& out);

// Integer: *out is the stored decimal number, 0 when missing or not a number.
int GetInteger(const SettingsFile& file, const Setting& setting, int* out);
int SetInteger(const SettingsFile& file, const Setting& setting, int value);
// The stored form of an integer: decimal, with a minus sign when negative.
std::wstring DecimalText(int value);

// Option: an integer that is written to *out on every path, 0 when the read fails.
int GetOption(const SettingsFile& file, const Setting& setting, int* out);
// The firmware update option: as an option, but values outside 0..2 read as 0.
int GetFirmwareOption(const SettingsFile& file, const Setting& setting, int* out);

// Flag: *out is 1 only when the stored integer is exactly 1. The setter stores "1" for any
// non-zero value and "0" for zero.
int GetFlag(const SettingsFile& file, const Setting& setting, int* out);
int SetFlag(const SettingsFile& file, const Setting& setting, int value);

// Date "YYYY.MM.DD" into wYear, wMonth and wDay, every other field 0. A stored text shorter
// than ten characters gives the digits it has.
int GetDate(const SettingsFile& file, const Setting& setting, SYSTEMTIME* date);
int SetDate(const SettingsFile& file, const Setting& setting, const SYSTEMTIME* date);

// Time "YYYYMMDDHHMM". The getter clears the record first, also when it then fails; fields
// the text does not supply stay 0. The setter refuses fields that do not fit their digits.
int GetTime(const SettingsFile& file, const Setting& setting, SettingTime* time);
int SetTime(const SettingsFile& file, const Setting& setting, const SettingTime* time);

// Comma-separated list: a text whose *count is the number of commas plus one.
int GetList(const SettingsFile& file, const Setting& setting, wchar_t* buffer, int size,
            int* count);

// The name of the first key of the section whose value holds the model, else the value of
// the section's key "default".
int LookupModel(const SettingsFile& file, const wchar_t* section, const wchar_t* model,
                wchar_t* out, int size);

// A store page address: the key of the section that [tivola] UrlType names.
int GetStorePageAddress(const SettingsFile& file, const wchar_t* pageKey, std::wstring& out);

}  // namespace vexa::settings
