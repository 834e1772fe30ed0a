// The texts the phone file manager shows, by their string-table numbers. The model below the
// window layer does not read the table itself: the program (or a test) names the function
// that does, once at start-up, before any model is made.
#pragma once

#include <string>

namespace fs_text {

inline constexpr unsigned kPhoneStorage = 836;  // "手机存储"
inline constexpr unsigned kMemoryCard = 868;    // "存储卡"
inline constexpr unsigned kCopyPrefix = 869;    // "复件%d_"
inline constexpr unsigned kCannotMoveBetweenStorages = 877;
inline constexpr unsigned kSameNameAtTarget = 882;
inline constexpr unsigned kPathNameTooLong = 1003;  // "路径名过长！"
inline constexpr unsigned kFileSuffix = 1066;       // "文件"
inline constexpr unsigned kFolderType = 1067;       // "文件夹"
inline constexpr unsigned kIntoItself = 1097;
inline constexpr unsigned kItemsContainEachOther = 1107;
inline constexpr unsigned kSourceMissing = 1109;

using TextSource = std::wstring (*)(unsigned id);

// Names the function that gives a text by its number; null gives empty texts.
void SetTextSource(TextSource source);
std::wstring Load(unsigned id);

}  // namespace fs_text
