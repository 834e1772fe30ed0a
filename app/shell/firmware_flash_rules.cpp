/*
 * Judges whether a firmware package fits a phone and whether a downloaded one carries a valid
 * signature. PackageFirmwareVersion takes from an archive the kind of version text that
 * CompareFlashVersions weighs against the phone's, and FlashFailureTextId maps the resulting code
 * to a string number. DownloadedFirmwareIsSigned fetches the signature and leaves the
 * cryptographic check to FileMatchesSignature. No state is kept between calls, and failures come
 * back as return values.
 */
#include "app/shell/firmware_flash_rules.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cwctype>
#include <iterator>
#include <memory>

#include "app/ui/web_transfer.h"
#include "outside/foldex/foldex.h"
#include "outside/tessel/tessel.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "settings/QLM.h"

namespace vexa::shell {
namespace {

constexpr char kMetadataEntry[] = "META-INF/com/android/metadata";

std::wstring Trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) {
        return {};
    }
    // Once a first character is found a last one exists too, so the length cannot underflow: for "
    // ab " the positions 1 and 2 give length 2.
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// A version that cannot be parsed and one without a key both give an empty text, so callers test
// for that alone.
std::wstring ProjectKey(const std::wstring& version) {
    std::wstring key;
    if (!libTessel_ParseProjectInfo(version.c_str(), 0, &key, nullptr, nullptr)) {
        return {};
    }
    return key;
}

// The maker's key of the settings, trimmed; empty when none is set.
std::wstring ConfiguredSigningKey() {
    wchar_t key[256] = L"";
    if (!QLM_GetFirmwareSigningKey(key, static_cast<int>(std::size(key)))) {
        return {};
    }
    return Trimmed(key);
}

// Unmaps the file on every way out of the check. MAP_FAILED means there is nothing to unmap, which
// also covers an empty file.
struct Mapping {
    void* address = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping() {
        if (address != MAP_FAILED) {
            ::munmap(address, size);
        }
    }
};

}  // namespace

unsigned FlashFailureTextId(int code) {
    switch (code) {
        case kFlashNoRoom:
            return 634;
        case kFlashPhoneVersionUnknown:
            return 153;
        case kFlashPackageVersionUnknown:
            return 1158;
        case kFlashFileMissing:
            return 1110;
        case kFlashUploadFailed:
            return 144;
        case kFlashNotNewer:
            return 1152;
        case kFlashOtherPhone:
            return 1148;
        case kFlashPackageBroken:
            return kPackageBrokenTextId;
        default:
            return 0;
    }
}

bool IsFirmwarePackagePath(const std::wstring& path) {
    return text::EndsWithIgnoringCase(path, L"PKG");
}

std::wstring PackageFirmwareVersion(const std::wstring& archivePath) {
    char* buffer = nullptr;
    const int length =
        ZipExtractItem(text::WideToUtf8(archivePath).c_str(), kMetadataEntry, &buffer);
    std::wstring version;
    if (length >= 0 && buffer != nullptr) {
        const std::string content(buffer, static_cast<std::size_t>(length));
        // "a=1.2\nb=3" gives "1.2". A first line without "=" is taken whole, while content without
        // any line feed gives an empty version.
        const std::size_t end = content.find('\n');
        const std::string line = end == std::string::npos ? std::string() : content.substr(0, end);
        const std::size_t equals = line.find('=');
        version = text::AnsiToWide(equals == std::string::npos ? line : line.substr(equals + 1));
    }
    ZipFreeBuffer(buffer);
    return version;
}

// Both keys must be known before they are compared, otherwise two unreadable versions would count
// as the same project. The first check that fails decides the code.
int CompareFlashVersions(const std::wstring& phoneVersion, const std::wstring& packageVersion) {
    const std::wstring phoneKey = Trimmed(ProjectKey(phoneVersion));
    if (phoneKey.empty()) {
        return kFlashPhoneVersionUnknown;
    }
    const std::wstring packageKey = Trimmed(ProjectKey(packageVersion));
    if (packageKey.empty()) {
        return kFlashPackageVersionUnknown;
    }
    if (!text::EqualsIgnoringCase(phoneKey, packageKey)) {
        return kFlashOtherPhone;
    }
    int newer = 0;
    // The package's version goes first and the phone's second. A comparison that fails is treated
    // like a package that is not newer.
    if (!libTessel_IsNewVersion(packageVersion.c_str(), phoneVersion.c_str(), &newer) || !newer) {
        return kFlashNotNewer;
    }
    return 0;
}

bool FileMatchesSignature(const std::string& path, const std::string& signature,
                          const std::wstring& publicKeyHex) {
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t keyLength = 0;
    const std::string hex = text::WideToUtf8(Trimmed(publicKeyHex));
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure. With no end pointer given, sodium_hex2bin rejects text with a stray character, and
    // the length test catches short keys: 62 digits decode to 31 bytes, not 32.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES ||
        sodium_hex2bin(key, sizeof(key), hex.data(), hex.size(), nullptr, &keyLength, nullptr) !=
            0 ||
        keyLength != sizeof(key)) {
        return false;
    }
    const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // Only a regular file has an st_size that stands for its content, and that size is used for
    // the mapping.
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    Mapping mapping;
    mapping.size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of 0, so an empty file is verified through a pointer to an empty
    // string instead.
    if (mapping.size > 0) {
        mapping.address = ::mmap(nullptr, mapping.size, PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (mapping.address == MAP_FAILED) {
            return false;
        }
    }
    const auto* bytes = mapping.size > 0 ? static_cast<const unsigned char*>(mapping.address)
                                         : reinterpret_cast<const unsigned char*>("");
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       bytes, mapping.size, key) == 0;
}

bool FirmwareSigningKeyIsSet() {
    return !ConfiguredSigningKey().empty();
}

bool DownloadedFirmwareIsSigned(const std::wstring& url, const std::wstring& file) {
    const std::wstring key = ConfiguredSigningKey();
    wchar_t referer[1024] = L"";
    // Without a key or a URL the answer is false before anything is fetched.
    if (key.empty() || url.empty()) {
        return false;
    }
    QLM_GetDownloadRefererUrl(referer, static_cast<int>(std::size(referer)));
    // The temporary file disappears when it is closed, which the deleter does on every return; a
    // null pointer is not passed to fclose.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> sig(std::tmpfile(), std::fclose);
    if (!sig) {
        return false;
    }
    const app::WebTransferResult result =
        app::FetchToFile(text::WideToUtf8(url) + ".sig", text::WideToUtf8(referer), sig.get());
    if (!result.CompleteWith200()) {
        return false;
    }
    // The download leaves the position behind the written bytes, and the C library requires a
    // repositioning between writing and reading.
    std::rewind(sig.get());
    // Room for one byte more than a signature makes an oversized file noticeable: 65 bytes read
    // fail the size test in FileMatchesSignature, as does anything shorter than 64.
    std::string signature(crypto_sign_BYTES + 1, '\0');
    signature.resize(std::fread(signature.data(), 1, signature.size(), sig.get()));
    return FileMatchesSignature(text::WideToUtf8(file), signature, key);
}

}  // namespace vexa::shell
