// The home page's rules that depend on their inputs only: whether a phone's Android version
// offers the phone screen, the text of the last backup's age, and which restore a backup
// file's name asks for.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace vexa::shell {

// The Android version text with every '.' removed, read as a decimal number from its start
// ("4.0.3" gives 403, "4.1" gives 41; no leading digit gives 0; a number too large for an
// int gives INT_MAX).
int AndroidVersionNumber(std::wstring_view version);
// The phone screen needs a version number of at least 235.
bool IsPhoneScreenVersion(std::wstring_view version);

// The last-backup time as it is stored: twelve digits of local time, "%04d%02d%02d%02d%02d"
// (year, month, day, hour, minute).
std::wstring FormatBackupTime(const SYSTEMTIME& localTime);

// The text of the node "backup_time" for a stored last-backup time at the moment `now`:
// "从未进行过备份" without a time, else "上次备份时间：" and the age ("10分钟之内" also for
// a time in the future, then minutes, hours, days, months of 30 days and years of 365). A
// stored text that is not twelve digits of a valid local time counts as no time.
std::wstring BackupTimeText(std::wstring_view stored, std::time_t now);

// What a chosen restore file is, by its extension (case-sensitive).
enum class RestoreKind { Backup /* ".bkg" */, OlderBackup /* ".bkp" */, Unknown };
RestoreKind RestoreKindOf(const std::wstring& path);

}  // namespace vexa::shell
