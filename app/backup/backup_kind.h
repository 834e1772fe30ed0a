// The data kinds of a backup package, shared by the backup, its choice dialog and the restore:
// their order, labels, member file names, row texts and outcomes.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vexa::backup {

enum BackupKind : int {
    BACKUP_KIND_CONTACTS = 0,
    BACKUP_KIND_SMS = 1,
    BACKUP_KIND_CALL_LOG = 2,
    BACKUP_KIND_APPS = 3,
    BACKUP_KIND_BOOKMARKS = 4,
    BACKUP_KIND_CALENDAR = 5,
    BACKUP_KIND_SETTINGS = 6,
    BACKUP_KIND_ALARMS = 7,
    BACKUP_KIND_MMS = 8,
};

inline constexpr int kBackupKindCount = 9;
inline constexpr int kAllBackupKinds = (1 << kBackupKindCount) - 1;
// The order in which kinds are processed, listed and shown.
inline constexpr std::array<int, kBackupKindCount> kBackupKindOrder{0, 1, 3, 2, 4, 5, 6, 7, 8};

constexpr int KindBit(int kind) {
    return 1 << kind;
}

// The outcome of one kind, and the key of its row texts.
enum BackupItemState : int {
    kItemName = 0,
    kItemRunning = 1,
    kItemDone = 2,
    kItemFailed = 3,
    kItemCancelled = 4,
    kItemCount = 5,
    kItemSkipped = 6,
};

// The kind's label text id ("联系人", ...).
unsigned KindLabelId(int kind);
// The member file of the kind ("contact.vcf", ...); empty for apps, whose members are named
// after their packages.
std::wstring KindMemberName(int kind);
// The text id of a backup row in the state (running, cancelled, failed or done); 0 otherwise.
unsigned BackupRowTextId(int kind, int state);
// The same of a restore row.
unsigned RestoreRowTextId(int kind, int state);

// True for an Android package name: dot-separated parts of letters, digits and "_", each
// starting with a letter, at least two parts.
bool IsAndroidPackageName(std::wstring_view name);

}  // namespace vexa::backup
