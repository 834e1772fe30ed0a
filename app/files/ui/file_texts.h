// The numbers of the file manager's texts in the program's string table, and filling the
// "%d" or "%s" slot of a text.
#pragma once

#include <string>

namespace files_text {

inline constexpr unsigned kLoading = 328;       // "正在加载 ..."
inline constexpr unsigned kHint = 330;          // "提示"
inline constexpr unsigned kListView = 613;      // "列表"
inline constexpr unsigned kIconView = 621;      // "缩略图"
inline constexpr unsigned kUnknownError = 149;  // "未知错误！"
inline constexpr unsigned kNoSpace = 870;
inline constexpr unsigned kNameTooLong = 872;
inline constexpr unsigned kNameBadCharacters = 873;
inline constexpr unsigned kNameExists = 874;
inline constexpr unsigned kConfirmDeleteRows = 875;
inline constexpr unsigned kConfirmDeleteFolder = 878;
inline constexpr unsigned kEnterKeyword = 879;
inline constexpr unsigned kChooseFolder = 881;
inline constexpr unsigned kCopyCancelled = 883;
inline constexpr unsigned kReplaceTitle = 884;
inline constexpr unsigned kReplaceTips = 885;
inline constexpr unsigned kReplaceContent = 886;
inline constexpr unsigned kExportingFile = 889;
inline constexpr unsigned kImportingFile = 890;
inline constexpr unsigned kExportingForOpen = 891;
inline constexpr unsigned kFileExistsReplace = 893;
inline constexpr unsigned kNameEmpty = 894;
inline constexpr unsigned kExportTitle = 980;
inline constexpr unsigned kImportTitle = 981;
inline constexpr unsigned kExportCancelled = 982;
inline constexpr unsigned kImportCancelled = 983;
inline constexpr unsigned kCopyTitle = 984;
inline constexpr unsigned kCutTitle = 986;
inline constexpr unsigned kCutCancelled = 988;
inline constexpr unsigned kCopyFailed = 989;
inline constexpr unsigned kImportFailed = 995;
inline constexpr unsigned kExportFailed = 996;
inline constexpr unsigned kPathNameTooLong = 1003;
inline constexpr unsigned kBadName = 1005;
inline constexpr unsigned kDriveRoot = 1061;
inline constexpr unsigned kPreparingImport = 1089;
inline constexpr unsigned kPreparingExport = 1090;
inline constexpr unsigned kPreparingCopy = 1093;
inline constexpr unsigned kPreparingCut = 1094;
inline constexpr unsigned kCopyingFile = 1095;
inline constexpr unsigned kCuttingFile = 1096;
inline constexpr unsigned kTimeLeft = 1098;
inline constexpr unsigned kUnsupported = 1099;
inline constexpr unsigned kPathTooLong = 1100;
inline constexpr unsigned kMinutes = 1102;
inline constexpr unsigned kSeconds = 1103;
inline constexpr unsigned kHours = 1104;

// The text with its first "%d" replaced by the number.
std::wstring WithNumber(unsigned id, int number);
// The text with its first "%s" replaced by the value.
std::wstring WithText(unsigned id, const std::wstring& value);

}  // namespace files_text
