// A firmware offer that a web page of the maker's site hands to the running program through
// the browser control: the offer file "TempFirmareInfo.xml" it writes, read into a
// ReleaseInfo, and the comparison of the offer with the connected phone.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::shell {

// The eight texts of a firmware offer.
struct ReleaseInfo {
    std::wstring Model;
    std::wstring Version;
    std::wstring Url;
    std::wstring Size;
    std::wstring ReleaseDate;
    std::wstring Descriptions;
    std::wstring DescripName;
    std::wstring Md5;
};

inline constexpr char kWebOfferFileName[] = "TempFirmareInfo.xml";
inline constexpr std::uint64_t kMaxWebOfferBytes = 64 * 1024;
// What every web offer counts as, in megabytes.
inline constexpr wchar_t kWebOfferSizeMb[] = L"300";

// Only an offer file the browser control of this user wrote is read (and then deleted): a
// file directly in the private runtime folder named "TempFirmareInfo.xml" or, as the browser
// control makes it unique, "TempFirmareInfo-XXXXXX.xml" (six letters or digits), a regular
// file of this user (no link) of at most kMaxWebOfferBytes.
bool IsOfferFileName(const std::string& name);
bool IsAcceptedWebOfferFile(const std::wstring& path);

// Reads the offer file: false (the file stays) when it cannot be read or lacks a Version or
// a Url that is not blank; true fills `info` (Size, when given, becomes "300") and deletes
// the file.
bool ReadWebFirmwareRequest(const std::wstring& path, ReleaseInfo& info);

// Compares the offer with the phone's firmware version; false with the string number of the
// reason: 1167 a version that cannot be read, 1168 another project, 1169 not newer.
bool CheckWebOffer(const ReleaseInfo& info, const std::wstring& phoneVersion, unsigned& errorId);

}  // namespace vexa::shell
