#include "app/backup/backup_kind.h"

#include <algorithm>

namespace vexa::backup {

namespace {

struct KindTexts {
    unsigned label;
    const wchar_t* member;
    // Running, cancelled, failed, done.
    std::array<unsigned, 4> rows;
};

constexpr std::array<KindTexts, kBackupKindCount> kKinds{{
    {267, L"contact.vcf", {940, 941, 942, 943}},
    {727, L"msg.csv", {944, 945, 946, 947}},
    {728, L"CallRecord.csv", {948, 949, 950, 951}},
    {898, L"", {952, 953, 954, 955}},
    {899, L"WebMark.bac", {956, 957, 958, 959}},
    {729, L"Calendar.bac", {960, 961, 962, 963}},
    {900, L"SysSetting.bac", {964, 965, 966, 967}},
    {733, L"Clock.bac", {968, 969, 970, 971}},
    {888, L"Mms.bac", {1113, 1114, 1115, 1116}},
}};

bool ValidKind(int kind) {
    return kind >= 0 && kind < kBackupKindCount;
}

bool IsAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsNameChar(wchar_t c) {
    return IsAsciiLetter(c) || (c >= L'0' && c <= L'9') || c == L'_';
}

}  // namespace

unsigned KindLabelId(int kind) {
    return ValidKind(kind) ? kKinds[kind].label : 0;
}

std::wstring KindMemberName(int kind) {
    return ValidKind(kind) ? kKinds[kind].member : L"";
}

unsigned BackupRowTextId(int kind, int state) {
    if (!ValidKind(kind)) {
        return 0;
    }
    switch (state) {
        case kItemRunning:
            return kKinds[kind].rows[0];
        case kItemCancelled:
            return kKinds[kind].rows[1];
        case kItemFailed:
            return kKinds[kind].rows[2];
        case kItemDone:
            return kKinds[kind].rows[3];
        default:
            return 0;
    }
}

bool IsAndroidPackageName(std::wstring_view name) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t dot = std::min(name.find(L'.', start), name.size());
        const std::wstring_view part = name.substr(start, dot - start);
        if (part.empty() || !IsAsciiLetter(part.front())) {
            return false;
        }
        for (const wchar_t c : part) {
            if (!IsNameChar(c)) {
                return false;
            }
        }
        ++parts;
        start = dot + 1;
    }
    return parts >= 2;
}

}  // namespace vexa::backup
