/*
 * Decides whether a firmware offer file may be read, reads it and compares it with the phone.
 * IsAcceptedWebOfferFile checks place, name, type, owner and size without opening the file.
 * ReadWebFirmwareRequest does not repeat those checks, so callers need to make them first; it
 * deletes the file once the offer is complete. CheckWebOffer then works on the texts alone and
 * reports the first reason for refusal.
 */
#include "app/shell/web_firmware_offer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/ui/xml_manager.h"
#include "outside/tessel/tessel.h"
#include "platform/base/runtime_folder.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"

namespace vexa::shell {
namespace {

constexpr unsigned kBadVersionId = 1167;
constexpr unsigned kOtherModelId = 1168;
constexpr unsigned kNotNewerId = 1169;

std::wstring Trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    // Blank text must leave here, because substr would throw when given npos as its start.
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// The text of /root/<name>; false when the element is missing.
bool ElementText(CXMLManager& document, const wchar_t* name, std::wstring& text) {
    xmlNode* node = nullptr;
    if (!document.SelectSingleNode(std::wstring(L"/root/") + name, nullptr, node) || !node) {
        return false;
    }
    text = CXMLManager::GetText(node);
    return true;
}

bool ProjectKey(const std::wstring& version, std::wstring& key) {
    return libTessel_ParseProjectInfo(version.c_str(), 0, &key, nullptr, nullptr) != 0;
}

}  // namespace

bool IsOfferFileName(const std::string& name) {
    static constexpr std::string_view kStem = "TempFirmareInfo";
    static constexpr std::string_view kExtension = ".xml";
    if (name == kWebOfferFileName) {
        return true;
    }
    // The browser control's unique form: the stem, "-" and six letters or digits.
    if (name.size() != kStem.size() + 7 + kExtension.size() || !name.starts_with(kStem) ||
        name[kStem.size()] != '-' || !name.ends_with(kExtension)) {
        return false;
    }
    return std::all_of(name.begin() + kStem.size() + 1, name.end() - kExtension.size(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool IsAcceptedWebOfferFile(const std::wstring& path) {
    const std::string folder = platform::RuntimeFolder();
    const std::string file = text::WideToUtf8(path);
    const std::size_t slash = file.rfind('/');
    struct stat info {};
    // lstat describes a link itself instead of its target, so a link fails the regular-file test.
    // The fields of `info` are read only after lstat succeeded.
    return !folder.empty() && slash != std::string::npos && file.substr(0, slash) == folder &&
           IsOfferFileName(file.substr(slash + 1)) && ::lstat(file.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
           static_cast<std::uint64_t>(info.st_size) <= kMaxWebOfferBytes;
}

bool ReadWebFirmwareRequest(const std::wstring& path, ReleaseInfo& info) {
    // Filled locally so that a false return leaves the caller's `info` untouched.
    ReleaseInfo read;
    {
        CXMLManager document;
        if (!document.LoadFile(path) || !ElementText(document, L"Version", read.Version) ||
            Trimmed(read.Version).empty() || !ElementText(document, L"Url", read.Url) ||
            Trimmed(read.Url).empty()) {
            return false;
        }
        ElementText(document, L"DescripName", read.DescripName);
        ElementText(document, L"Descriptions", read.Descriptions);
        ElementText(document, L"Md5", read.Md5);
        ElementText(document, L"Model", read.Model);
        ElementText(document, L"ReleaseDate", read.ReleaseDate);
        if (ElementText(document, L"Size", read.Size)) {
            read.Size = kWebOfferSizeMb;  // every web offer counts as 300 megabytes
        }
    }
    ::unlink(text::WideToUtf8(path).c_str());
    info = read;
    return true;
}

// Readability comes first, since the project keys exist only for versions that parse; then the
// project, then the order of the versions. On success errorId is left as it was.
bool CheckWebOffer(const ReleaseInfo& info, const std::wstring& phoneVersion, unsigned& errorId) {
    std::wstring phoneKey;
    std::wstring offerKey;
    const std::wstring offered = Trimmed(info.Version);
    if (!ProjectKey(phoneVersion, phoneKey) || !ProjectKey(offered, offerKey)) {
        errorId = kBadVersionId;
        return false;
    }
    if (!text::EqualsIgnoringCase(Trimmed(phoneKey), Trimmed(offerKey))) {
        errorId = kOtherModelId;
        return false;
    }
    int newer = 0;
    // A comparison that fails is treated like an offer that is not newer.
    if (!libTessel_IsNewVersion(offered.c_str(), phoneVersion.c_str(), &newer) || !newer) {
        errorId = kNotNewerId;
        return false;
    }
    return true;
}

}  // namespace vexa::shell
