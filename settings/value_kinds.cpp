/*
 * Translates between program values and the texts of a settings file, keeping no state: reads and
 * writes go through the SettingsFile passed in. Setters format a value into one text, and the date
 * and time getters parse it back by fixed positions or widths, so each such pair must agree on its
 * layout. Getters differ in what the output holds after a failure.
 */
#include "settings/value_kinds.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace vexa::settings {
namespace {

// Room of the buffers the values are read into, terminating null included.
constexpr DWORD kFolderRoom = 260;
constexpr DWORD kDateRoom = 20;
constexpr DWORD kTimeRoom = 13;  // "YYYYMMDDHHMM" and the null
constexpr DWORD kKeyListRoom = 300;
constexpr DWORD kModelListRoom = 200;

constexpr const wchar_t* kStoreSection = L"tivola";
constexpr const wchar_t* kStoreUrlType = L"UrlType";

// Builds a number from the characters at [from, from + count) that the text has, digit by
// digit as the stored format is read: no check that they are digits.
WORD NumberAt(const std::wstring& text, size_t from, size_t count) {
    // Unsigned arithmetic lets a character below '0' wrap around instead of overflowing a signed
    // value.
    std::uint32_t value = 0;
    for (size_t i = from; i < from + count && i < text.size(); ++i) {
        value =
            value * 10 + (static_cast<std::uint32_t>(text[i]) - static_cast<std::uint32_t>(L'0'));
    }
    return static_cast<WORD>(value);
}

// Widths such as %02d only set a minimum, so a month of 123 would take three digits and shift
// every field after it.
bool FitsDigits(int value, int maximum) {
    return value >= 0 && value <= maximum;
}

std::wstring Format(const wchar_t* format, auto... values) {
    wchar_t buffer[64];
    // swprintf returns a negative number when the text and its null do not fit.
    const int length = std::swprintf(buffer, std::size(buffer), format, values...);
    return length < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(length));
}

}  // namespace

int GetText(const SettingsFile& file, const Setting& setting, wchar_t* buffer, int size) {
    if (!file.HasPath() || !buffer || size < 2) {
        return 0;
    }
    return file.ReadInto(setting, buffer, static_cast<DWORD>(size)) ? 1 : 0;
}

int SetText(const SettingsFile& file, const Setting& setting, const wchar_t* value) {
    return file.Write(setting, value) ? 1 : 0;
}

int GetFolder(const SettingsFile& file, const Setting& setting, std::wstring& out) {
    const auto value = file.Read(setting, kFolderRoom);
    if (!value) {
        return 0;
    }
    out = *value;
    return 1;
}

int GetInteger(const SettingsFile& file, const Setting& setting, int* out) {
    if (!file.HasPath() || !out) {
        return 0;
    }
    *out = 0;
    *out = file.ReadInteger(setting).value_or(0);
    // A missing number still counts as success here; GetOption returns 0 for it.
    return 1;
}

std::wstring DecimalText(int value) {
    return Format(L"%d", value);
}

int SetInteger(const SettingsFile& file, const Setting& setting, int value) {
    return file.Write(setting, DecimalText(value).c_str()) ? 1 : 0;
}

int GetOption(const SettingsFile& file, const Setting& setting, int* out) {
    if (!out) {
        return 0;
    }
    const auto value = file.ReadInteger(setting);
    *out = value.value_or(0);
    return value ? 1 : 0;
}

int GetFirmwareOption(const SettingsFile& file, const Setting& setting, int* out) {
    const int result = GetOption(file, setting, out);
    // As unsigned, -1 becomes a huge number, so one comparison rejects both ends. The result is
    // left alone: a stored 7 gives *out 0 and still returns 1.
    if (out && static_cast<unsigned>(*out) > 2u) {
        *out = 0;
    }
    return result;
}

// An empty read result compares unequal to 1, so a missing flag gives 0 and success.
int GetFlag(const SettingsFile& file, const Setting& setting, int* out) {
    if (!file.HasPath() || !out) {
        return 0;
    }
    *out = file.ReadInteger(setting) == 1 ? 1 : 0;
    return 1;
}

int SetFlag(const SettingsFile& file, const Setting& setting, int value) {
    return file.Write(setting, value != 0 ? L"1" : L"0") ? 1 : 0;
}

int GetDate(const SettingsFile& file, const Setting& setting, SYSTEMTIME* date) {
    if (!file.HasPath() || !date) {
        return 0;
    }
    const auto text = file.Read(setting, kDateRoom);
    if (!text) {
        return 0;
    }
    *date = SYSTEMTIME{};
    // The offsets step over the separators at 4 and 7 without checking them. "2024.1" gives year
    // 2024, month 1 and day 0.
    date->wYear = NumberAt(*text, 0, 4);
    date->wMonth = NumberAt(*text, 5, 2);
    date->wDay = NumberAt(*text, 8, 2);
    return 1;
}

int SetDate(const SettingsFile& file, const Setting& setting, const SYSTEMTIME* date) {
    if (!file.HasPath() || !date) {
        return 0;
    }
    const std::wstring text =
        Format(L"%04d.%02d.%02d", int{date->wYear}, int{date->wMonth}, int{date->wDay});
    return file.Write(setting, text.c_str()) ? 1 : 0;
}

int GetTime(const SettingsFile& file, const Setting& setting, SettingTime* time) {
    if (!time) {
        return 0;
    }
    *time = SettingTime{};
    const auto text = file.Read(setting, kTimeRoom);
    if (!text) {
        return 0;
    }
    // The field widths keep every number within four digits and a sign.
    std::swscanf(text->c_str(), L"%4d%2d%2d%2d%2d", &time->year, &time->month, &time->day,
                 &time->hour, &time->minute);
    // A short text is still a success: "202405" gives year 2024, month 5 and zeros for the rest.
    return 1;
}

int SetTime(const SettingsFile& file, const Setting& setting, const SettingTime* time) {
    if (!file.HasPath() || !time) {
        return 0;
    }
    if (!FitsDigits(time->year, 9999) || !FitsDigits(time->month, 99) ||
        !FitsDigits(time->day, 99) || !FitsDigits(time->hour, 99) ||
        !FitsDigits(time->minute, 99)) {
        return 0;
    }
    const std::wstring text = Format(L"%04d%02d%02d%02d%02d", time->year, time->month, time->day,
                                     time->hour, time->minute);
    return file.Write(setting, text.c_str()) ? 1 : 0;
}

int GetList(const SettingsFile& file, const Setting& setting, wchar_t* buffer, int size,
            int* count) {
    // The commas are counted in the text as cut to the buffer: "a,b,c" gives 3 and an empty text
    // gives 1.
    if (!count || !GetText(file, setting, buffer, size)) {
        return 0;
    }
    *count = static_cast<int>(std::count(buffer, buffer + std::wcslen(buffer), L',')) + 1;
    return 1;
}

int LookupModel(const SettingsFile& file, const wchar_t* section, const wchar_t* model,
                wchar_t* out, int size) {
    if (!file.HasPath() || !model || !out || size < 2) {
        return 0;
    }
    const auto names = file.ReadKeyNames(section, kKeyListRoom);
    if (!names) {
        return 0;
    }
    for (size_t at = 0; at < names->size();) {
        // The names lie in one string with nulls between them. When no null follows, find gives
        // npos and min turns it into the string's end: "A", null, "BC" yields "A", then "BC".
        const size_t end = std::min(names->find(L'\0', at), names->size());
        const std::wstring name = names->substr(at, end - at);
        at = end + 1;
        const auto value = file.Read({section, name.c_str()}, kModelListRoom);
        // The model may stand anywhere in the value, so "X1" also matches "X10", and the first
        // matching key wins.
        if (!value || value->find(model) == std::wstring::npos) {
            continue;
        }
        // A name that does not fit with its null fails outright, while the default value below is
        // cut by GetText.
        if (name.size() > static_cast<size_t>(size - 1)) {
            return 0;
        }
        std::copy(name.begin(), name.end(), out);
        out[name.size()] = L'\0';
        return 1;
    }
    return GetText(file, {section, L"default"}, out, size);
}

int GetStorePageAddress(const SettingsFile& file, const wchar_t* pageKey, std::wstring& out) {
    const auto urlType = file.Read({kStoreSection, kStoreUrlType}, kFolderRoom);
    if (!urlType) {
        return 0;
    }
    // An empty section name succeeds with an empty address, and no page is looked up.
    if (urlType->empty()) {
        out.clear();
        return 1;
    }
    return GetFolder(file, {urlType->c_str(), pageKey}, out);
}

}  // namespace vexa::settings
