/*
 * Looks up the text ids and member file name of a backup kind in one table, and checks Android
 * package names. The kind number is the index into the table, so each lookup tests its range first
 * and answers 0 or an empty name for an unknown kind. A state without a row text also gives 0.
 */
#include "app/backup/backup_kind.h"

#include <algorithm>

namespace vexa::backup {

namespace {

struct KindTexts {
    unsigned label;
    const wchar_t* member;
    // Running, cancelled, failed, done: of the backup, then of the restore.
    std::array<unsigned, 4> rows;
    std::array<unsigned, 4> restoreRows;
};

// An entry's position is its kind number, not its place in the processing order: entry 3 is the
// apps, although they are handled before the call log. A new kind needs its entry at the matching
// position.
constexpr std::array<KindTexts, kBackupKindCount> kKinds{{
    {267, L"contact.vcf", {940, 941, 942, 943}, {908, 909, 910, 911}},
    {727, L"msg.csv", {944, 945, 946, 947}, {912, 913, 914, 915}},
    {728, L"CallRecord.csv", {948, 949, 950, 951}, {916, 917, 918, 919}},
    {898, L"", {952, 953, 954, 955}, {920, 921, 922, 923}},
    {899, L"WebMark.bac", {956, 957, 958, 959}, {924, 925, 926, 927}},
    {729, L"Calendar.bac", {960, 961, 962, 963}, {928, 929, 930, 931}},
    {900, L"SysSetting.bac", {964, 965, 966, 967}, {932, 933, 934, 935}},
    {733, L"Clock.bac", {968, 969, 970, 971}, {936, 937, 938, 939}},
    {888, L"Mms.bac", {1113, 1114, 1115, 1116}, {1117, 1118, 1119, 1120}},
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

namespace {

// The texts are not stored in the order of the state numbers, so the state cannot serve as an
// index: kItemDone is 2 but its text is the fourth. Contacts that are done get 943 for a backup
// and 911 for a restore.
unsigned RowTextOf(const std::array<unsigned, 4>& rows, int state) {
    switch (state) {
        case kItemRunning:
            return rows[0];
        case kItemCancelled:
            return rows[1];
        case kItemFailed:
            return rows[2];
        case kItemDone:
            return rows[3];
        default:
            return 0;
    }
}

}  // namespace

unsigned BackupRowTextId(int kind, int state) {
    return ValidKind(kind) ? RowTextOf(kKinds[kind].rows, state) : 0;
}

unsigned RestoreRowTextId(int kind, int state) {
    return ValidKind(kind) ? RowTextOf(kKinds[kind].restoreRows, state) : 0;
}

bool IsAndroidPackageName(std::wstring_view name) {
    int parts = 0;
    std::size_t start = 0;
    // With <= a trailing dot still yields one more, empty part: for "a." start becomes 2, equal to
    // the size, and the name is rejected. An empty name fails the same way.
    while (start <= name.size()) {
        // Without a further dot, find gives npos, which min cuts to the size, so the last part
        // ends with the name.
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
