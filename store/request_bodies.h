// The XML bodies of the store requests, character for character as the store expects them.
// Texts from outside (package names, IMEI, phone name, keyword) are XML-escaped, so that
// they can never add elements or attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct StoreUpgradeQuery;

namespace vexa::tivola {

// The store's endpoints, below its base address.
inline constexpr char kCheckUpgradePath[] = "/MobileAPI/CheckUpgrade.ashx";
inline constexpr char kProductDetailPath[] = "/MobileAPI/GetProductDetail.ashx";
inline constexpr char kThemeListPath[] = "/MobileAPI/GetLatelyAndHotHasCategory.ashx";
inline constexpr char kThemeSearchPath[] = "/MobileAPI/SearchHasCategory.ashx";
inline constexpr char kDownloadStatusPath[] = "/MobileAPI/OuterGetDownloadStatus.ashx";

// The longest keyword a search takes, in characters.
inline constexpr std::size_t kMaxKeywordLength = 706;

// The query's texts in the ANSI code page as the caller gave them; only products of kind 2.
std::string UpgradeBody(const StoreUpgradeQuery& query);
std::string ProductDetailBody(std::int32_t productId);
std::string ThemeDetailBody(std::int32_t productId);
std::string ThemeListBody(std::int32_t startPosition, std::int32_t pageSize);
// UTF-8; nothing for a keyword longer than kMaxKeywordLength.
std::optional<std::string> ThemeSearchBody(std::wstring_view keyword);
std::string DownloadStatusBody(std::int32_t productId);

}  // namespace vexa::tivola
