/*
 * Turns the apps of a phone into rows for the app lists and sorts them. RecordOf copies an app
 * into a record that no longer needs the app, RowTextsOf makes the shown texts from that record,
 * and the two sorts put records in order in place. The name sort first builds a list of pinyin
 * readings for each record and then compares these lists alone. No state is kept between calls.
 */
#include "app/apps/page/app_list_rows.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "common/appakg.h"
#include "pinyin/KW.h"

namespace vexa::apps {

namespace {

// Readings of a name's characters, one text per character, for the name sort.
std::vector<std::wstring> CharacterReadings(const std::wstring& name) {
    // Leading blanks are skipped, so they affect neither the comparison nor the length used as
    // tie-break. A name of blanks alone gives no readings.
    std::size_t start = 0;
    while (start < name.size() && std::iswspace(name[start])) {
        ++start;
    }
    std::vector<std::wstring> readings;
    readings.reserve(name.size() - start);
    for (std::size_t i = start; i < name.size(); ++i) {
        // The library takes a text, so the single character gets its own terminator.
        const wchar_t one[2] = {name[i], L'\0'};
        // Starts out empty, so a character for which nothing is written is told from one with a
        // reading and stands for itself.
        wchar_t reading[100] = L"";
        LKW_GetStringPinYin(one, reading, 100);
        readings.emplace_back(reading[0] != L'\0' ? reading : one);
    }
    return readings;
}

// <0, 0, >0 by the first differing reading; 0 when one name's readings begin the other's.
int CompareReadings(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b) {
    // Just the common part is compared; the caller settles a tie by length.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const int order = a[i].compare(b[i]); order != 0) {
            return order;
        }
    }
    return 0;
}

}  // namespace

std::wstring DisplayName(const AppRowRecord& app) {
    return app.name.empty() ? app.package : app.name;
}

std::wstring FormatAppSize(std::uint32_t bytes) {
    wchar_t text[32];
    // The unit is chosen before rounding: 1536 gives "1.5 KB", while 1048575, one byte below the
    // limit, gives "1024.0 KB".
    if (bytes >= 1024u * 1024u) {
        std::swprintf(text, 32, L"%.1f MB", bytes / (1024.0 * 1024.0));
    } else if (bytes >= 1024u) {
        std::swprintf(text, 32, L"%.1f KB", bytes / 1024.0);
    } else {
        std::swprintf(text, 32, L"%u B", bytes);
    }
    return text;
}

std::wstring StorageText(std::int32_t storage) {
    return storage == Appakg::kSdCard ? L"SD卡" : L"手机内存";
}

AppRowRecord RecordOf(const Appakg& app) {
    AppRowRecord record;
    // The getters may give null, and a wstring must not be made from a null pointer.
    record.package = app.GetPackage() ? app.GetPackage() : L"";
    record.name = app.GetName() ? app.GetName() : L"";
    record.version = app.GetVersion() ? app.GetVersion() : L"";
    record.size = app.GetSize();
    record.type = app.GetType();
    record.storage = app.GetStorage();
    const unsigned char* icon = app.GetIcon();
    if (icon && app.GetIconSize() > 0) {
        record.icon.assign(icon, icon + app.GetIconSize());
    }
    return record;
}

AppRowTexts RowTextsOf(const AppRowRecord& app, const AppPageServices& services) {
    // An unset service leaves the version as the phone gave it; calling an empty std::function
    // would throw.
    return AppRowTexts{DisplayName(app),
                       services.formatVersion ? services.formatVersion(app.version) : app.version,
                       FormatAppSize(app.size), StorageText(app.storage)};
}

void SortAppsBySize(std::vector<AppRowRecord>& apps, bool ascending) {
    // Apps of equal size keep their order in both directions. The comparison has to stay strict,
    // as the sort requires.
    std::stable_sort(apps.begin(), apps.end(),
                     [ascending](const AppRowRecord& a, const AppRowRecord& b) {
                         return ascending ? a.size < b.size : a.size > b.size;
                     });
}

void SortAppsByName(std::vector<AppRowRecord>& apps, bool ascending) {
    // The readings are taken once per name, not once per comparison.
    std::vector<std::pair<std::vector<std::wstring>, AppRowRecord>> keyed;
    keyed.reserve(apps.size());
    for (AppRowRecord& app : apps) {
        // std::move is just a cast here: the readings are complete before the pair's constructor
        // takes the record over.
        keyed.emplace_back(CharacterReadings(DisplayName(app)), std::move(app));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        const int order = CompareReadings(a.first, b.first);
        if (order == 0) {
            // "Ab" comes before "Abc" ascending and descending alike, because this branch does not
            // look at the direction.
            return a.first.size() < b.first.size();  // shorter first, either direction
        }
        return ascending ? order < 0 : order > 0;
    });
    for (std::size_t i = 0; i < apps.size(); ++i) {
        apps[i] = std::move(keyed[i].second);
    }
}

}  // namespace vexa::apps
