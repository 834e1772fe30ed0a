// A firmware offer of the maker's web site, as the browser hands it over in an address of
// the suite's scheme:
//
//   vexazunari://upgrade?PhoneName=..&Firmware=..&DownloadUrl=..&Size=..&ReleaseDate=..
//                       &Descriptions=..&DescripName=..&Md5=..
//
// Values are UTF-8, percent-encoded; each is trimmed of surrounding blanks. The MD5 text
// lets the main program check the download's integrity; it proves nothing about its origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct FirmwareOffer {
    std::wstring phoneName;    // the phone model
    std::wstring firmware;     // the firmware version
    std::wstring downloadUrl;  // where the firmware is downloaded from
    std::wstring size;
    std::wstring releaseDate;
    std::wstring descriptions;
    std::wstring descripName;  // the title of the description
    std::wstring md5;
};

inline constexpr std::string_view kOfferScheme = "vexazunari";
// Longer addresses are no offer (no page needs more).
inline constexpr std::size_t kMaxOfferAddress = 64 * 1024;

// The offer of an address; nothing for another scheme or command, bad percent-encoding,
// text that is not UTF-8, or an address that is too long. Unknown parameters are ignored;
// a parameter given twice keeps its first value.
std::optional<FirmwareOffer> ParseOfferAddress(std::string_view address);

// True when the offer names what a request needs: a model, a firmware and an address.
bool IsCompleteOffer(const FirmwareOffer& offer);

// The origin of a web address ("scheme://host[:port]", scheme and host in lower case, the
// scheme's default port left out); empty for an address that is not http or https.
std::string OriginOf(std::string_view address);

// True when the offer's download address lies on one of the sites: origins separated by
// commas or blanks.
bool IsOfferedFromAllowedSite(const FirmwareOffer& offer, std::wstring_view sites);
