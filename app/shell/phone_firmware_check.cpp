/*
 * Asks the web site for the manifest of one firmware key and judges the offer in it.
 * CheckPhoneFirmware runs the whole path: it picks the key, downloads the manifest into a per-user
 * temporary folder, lets libTessel read it from there, and compares versions where the style asks
 * for it. ParseFirmwareVersion has to fill the record first, since both keys and the version to
 * compare come from it. A failed step ends the check early with a status.
 */
#include "app/shell/phone_firmware_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "app/ui/common_util.h"
#include "app/ui/web_transfer.h"
#include "outside/jotter/jotter.h"
#include "outside/tessel/tessel.h"
#include "platform/base/program_folder.h"
#include "platform/base/runtime_folder.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::shell {
namespace {

using text::Utf8ToWide;
using text::WideToUtf8;

// Spelled out as ASCII ranges, so the locale has no say in what stays unencoded.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string PercentEncode(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned, so that bytes from 0x80 up index kHex correctly: 0xE4 gives 14 and 4, hence "%E4".
    for (const unsigned char c : bytes) {
        if (IsUnreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

std::string SafeFileStem(const std::wstring& key) {
    std::string stem;
    for (const wchar_t c : key) {
        const bool safe = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
                          (c >= L'0' && c <= L'9') || c == L'.' || c == L'_' || c == L'-';
        // One "_" for each replaced character, so "a/b" becomes "a_b" and cannot name a subfolder;
        // "a:b" maps to the same stem.
        stem += safe ? static_cast<char>(c) : '_';
    }
    return stem;
}

std::string TemporaryFolder() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return "/tmp";
}

std::wstring WebSite() {
    wchar_t site[1024] = L"";
    return QLM_GetVexaWebUrl(site, static_cast<int>(std::size(site))) ? site : L"";
}

// Created, or emptied when it exists, for reading and writing; never through a link.
std::FILE* OpenManifestFile(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    // O_TRUNC drops the manifest of an earlier query, O_NOFOLLOW makes the open fail on a symbolic
    // link, and 0600 keeps a new file to its owner.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w+b");
    // A successful fdopen takes over fd; only on failure is it still ours to close.
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace

std::string FirmwareManifestAddress(const std::wstring& site, const std::wstring& key) {
    std::string address = WideToUtf8(site);
    while (!address.empty() && address.back() == '/') {
        address.pop_back();
    }
    return address + "/" + WideToUtf8(kFirmwareQuery) + PercentEncode(WideToUtf8(key));
}

std::string FirmwareManifestPath(const std::wstring& key) {
    const std::string folder = TemporaryFolder() + "/VexaPhoneZunari-" + std::to_string(::getuid());
    // The empty path makes OpenManifestFile return null, which the query reports as
    // FW_CHECK_FILE_FAILED.
    if (!platform::EnsurePrivateFolder(folder)) {
        return {};
    }
    return folder + "/" + SafeFileStem(key) + ".manifest";
}

bool ParseFirmwareVersion(const std::wstring& romVersion, FirmwareVersionInfo& out) {
    std::wstring officialKey;
    std::wstring betaKey;
    if (!libTessel_ParseProjectInfo(romVersion.c_str(), 0, &officialKey, &betaKey, &out.isBeta)) {
        return false;
    }
    out.romVersion = romVersion;
    out.officialKey = officialKey;
    out.betaKey = betaKey;
    return true;
}

// kBetaToOfficial acts only on a beta phone and kOfficialToBeta only on an official one: with
// option 1 and isBeta 0 the official key stays and switched is 0.
void SelectFirmwareKey(const FirmwareVersionInfo& info, std::wstring& key, int& switched) {
    int option = 0;
    if (!QLM_GetFirmwareUpdateOption(&option)) {
        option = kDefaultFirmwareUpdateOption;
    }
    key = info.isBeta ? info.betaKey : info.officialKey;
    switched = 0;
    if (option == kBetaToOfficial && info.isBeta) {
        key = info.officialKey;
        switched = 1;
    } else if (option == kOfficialToBeta && !info.isBeta) {
        key = info.betaKey;
        switched = 1;
    }
}

FirmwareCheckStatus QueryFirmwareManifest(const std::wstring& key, FirmwareCheckResult& out,
                                          const FirmwareCheckStyle& style) {
    const std::wstring site = WebSite();
    const std::string path = FirmwareManifestPath(key);
    std::FILE* file = OpenManifestFile(path);
    if (file == nullptr) {
        LOG_Error("[FirmwareCheck] the manifest file cannot be created.%s:%d", __FILE__, __LINE__);
        return FW_CHECK_FILE_FAILED;
    }
    const app::WebTransferResult transfer = app::FetchToFile(
        FirmwareManifestAddress(site, key), style.sendReferer ? WideToUtf8(site) : std::string(),
        file, style.userAgent);
    // Closed before any result is looked at, so a failed transfer leaks no handle, and libTessel
    // then opens a fully flushed file by its path. A failing fclose, such as on a full disk,
    // counts as a failed transfer.
    const bool written = std::fclose(file) == 0;
    if (!transfer.CompleteWith200() || !written) {
        LOG_Error("[FirmwareCheck] manifest query failed, error %d, status %ld.%s:%d",
                  transfer.error, transfer.status, __FILE__, __LINE__);
        return FW_CHECK_NETWORK_FAILED;
    }
    std::wstring scratch;
    int size = 0;
    // Filled in a local first, so out changes only when there is an offer.
    FirmwareCheckResult offer;
    const std::wstring manifest = Utf8ToWide(path);
    if (libTessel_Check(0, manifest.c_str(), &scratch, &size, &offer.version, &offer.releaseDate,
                        &offer.url, &offer.description) != TESSEL_CHECK_OFFER) {
        return FW_CHECK_NONE;
    }
    offer.sizeBytes = size;
    out = offer;
    return FW_CHECK_NEWER;
}

FirmwareCheckStatus CheckPhoneFirmware(const FirmwareVersionInfo& info, FirmwareCheckResult& out,
                                       int& switched, const FirmwareCheckStyle& style) {
    std::wstring key;
    SelectFirmwareKey(info, key, switched);
    const FirmwareCheckStatus status = QueryFirmwareManifest(key, out, style);
    if (status != FW_CHECK_NEWER || (switched && !style.compareSwitchedOffer)) {
        return status;
    }
    int newer = 0;
    // A comparison that fails counts as not newer. By then out already holds the offer, so callers
    // must go by the status.
    if (libTessel_IsNewVersion(out.version.c_str(), info.romVersion.c_str(), &newer) && newer) {
        return FW_CHECK_NEWER;
    }
    return FW_CHECK_NONE;
}

void FetchVersionReviseFile() {
    CCommonUtil::DownloadVersionRevise(Utf8ToWide(platform::ProgramFile("PhoneVersionRevise.txt")));
}

}  // namespace vexa::shell
