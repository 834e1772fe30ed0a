// What the backup dialogs share: their text ids, the filter of the package file dialog, the
// keys they swallow and the current phone session.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/file_dialog.h"
#include "platform/ui/wnd.h"

namespace vexa {
class TSession;
}

namespace vexa::backup {

inline constexpr unsigned kSaveTitleText = 133;       // "保存"
inline constexpr unsigned kCancellingText = 662;      // "正在取消"
inline constexpr unsigned kBackupDoneText = 776;      // "备份完成"
inline constexpr unsigned kPackageFailedText = 903;   // "创建备份文件失败"
inline constexpr unsigned kNothingChosenText = 904;   // "请选择需要备份的内容"
inline constexpr unsigned kPackingText = 906;         // "正在生成备份文件"
inline constexpr unsigned kPackageFilterText = 907;   // "备份文件(*.bkg)|*.bkg||"
inline constexpr unsigned kLoadFailedText = 979;      // "加载失败"
inline constexpr unsigned kChoosePackageText = 134;   // "请选择一个备份文件进行还原"
inline constexpr unsigned kFileBusyText = 276;        // "文件已被占用,请先关闭"
inline constexpr unsigned kRestoreTitleText = 631;    // "还原"
inline constexpr unsigned kRestoreFailedText = 633;   // "还原失败"
inline constexpr unsigned kDamagedPackageText = 663;  // "文件已损坏"
inline constexpr unsigned kOpenTitleText = 768;       // "打开"
inline constexpr unsigned kRestoreDoneText = 775;     // "还原完成"
inline constexpr unsigned kEmptyPackageText = 897;    // "指定文件中无内容"
inline constexpr unsigned kNoKindChosenText = 901;    // "请选择需要还原的内容"
inline constexpr unsigned kRestoreFilterText = 902;   // "备份文件(*.bkg;*.bkp)|*.bkg;*.bkp||"
inline constexpr unsigned kUnpackingText = 905;       // "正在解压备份文件"

// The filters of a "description|pattern|...||" text, one per pair.
std::vector<FileDialogFilter> FiltersFromText(const std::wstring& text);

// Enter, Escape and Alt+F4, which the backup dialogs swallow.
bool IsClosingKey(const MSG& msg);

// The device library's current session, or null; the caller holds a device operation.
vexa::TSession* CurrentBackupSession();

}  // namespace vexa::backup
