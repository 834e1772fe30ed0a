// Whether the maker's firmware interface offers a newer firmware for the connected phone:
// the phone's firmware version is split by libTessel into its channel keys, the key of the
// channel that the firmware update option asks for is looked up on the firmware interface,
// and the offered version is compared with the phone's. Runs on the firmware widget's worker
// thread; no window is touched.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/curl_request.h"

namespace vexa::shell {

// The phone's firmware version as libTessel splits it. A new record holds empty texts and
// isBeta 0.
struct FirmwareVersionInfo {
    std::wstring romVersion;
    std::wstring officialKey;
    std::wstring betaKey;
    int isBeta = 0;
};

// The offer; filled only for FW_CHECK_NEWER.
struct FirmwareCheckResult {
    std::wstring version;
    std::wstring releaseDate;
    std::wstring url;
    std::wstring description;
    std::int32_t sizeBytes = 0;
};

enum FirmwareCheckStatus {
    FW_CHECK_NETWORK_FAILED = 1,  // no transfer, a failed transfer, or a status other than 200
    FW_CHECK_FILE_FAILED = 2,     // the manifest file cannot be created
    FW_CHECK_NEWER = 3,
    FW_CHECK_NONE = 4,  // nothing offered, an unreadable manifest, or an offer that is not newer
};

// The firmware update option: stay on the phone's channel, take the official one, take the
// beta one.
enum FirmwareUpdateOption {
    kDefaultFirmwareUpdateOption = 0,
    kBetaToOfficial = 1,
    kOfficialToBeta = 2,
};

// The interface query of the firmware manifest, below the web site's address.
inline constexpr wchar_t kFirmwareQuery[] = L"?q=interface/mobilefirmware&phonetype=";

// How a program of the suite asks: the main program with its own agent and the web site as
// Referer, comparing every offer with the phone's version; the notice program with an agent of
// its own and no Referer, taking an offer of the other channel without comparing versions
// (a switch of channel may well go to an older version).
struct FirmwareCheckStyle {
    const char* userAgent;
    bool sendReferer;
    bool compareSwitchedOffer;
};
inline constexpr FirmwareCheckStyle kMainProgramCheck{net::kProgramUserAgent, true, true};
inline constexpr FirmwareCheckStyle kNoticeProgramCheck{"mobivane-agent/1.0", false, false};

// False (out untouched) when libTessel cannot split the text.
bool ParseFirmwareVersion(const std::wstring& romVersion, FirmwareVersionInfo& out);
// The key to ask for and whether it is the other channel's than the phone's.
void SelectFirmwareKey(const FirmwareVersionInfo& info, std::wstring& key, int& switched);
// Downloads and reads the manifest of `key`; FW_CHECK_NEWER means that it offers a firmware,
// before any version comparison.
FirmwareCheckStatus QueryFirmwareManifest(const std::wstring& key, FirmwareCheckResult& out,
                                          const FirmwareCheckStyle& style = kMainProgramCheck);
// The whole check.
FirmwareCheckStatus CheckPhoneFirmware(const FirmwareVersionInfo& info, FirmwareCheckResult& out,
                                       int& switched,
                                       const FirmwareCheckStyle& style = kMainProgramCheck);
// Downloads the version-revision list "PhoneVersionRevise.txt" into the program folder; the
// result is not needed by anyone.
void FetchVersionReviseFile();

// The manifest's address for `key`: the site without its trailing "/", a "/", the query, and
// the key as percent-encoded UTF-8.
std::string FirmwareManifestAddress(const std::wstring& site, const std::wstring& key);
// "<private temporary folder>/<key>.manifest", the key's characters outside [A-Za-z0-9._-]
// replaced by "_"; empty when the private folder cannot be made. The folder is
// "$TEMP/VexaPhoneZunari-<uid>" (else $TMPDIR, else /tmp), mode 0700.
std::string FirmwareManifestPath(const std::wstring& key);

}  // namespace vexa::shell
