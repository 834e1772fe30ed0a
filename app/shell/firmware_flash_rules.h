// The decisions of the firmware flash that need no window: the failure codes and their texts,
// the firmware version inside an update archive, the comparison with the phone's, and the
// check of a downloaded firmware against its detached Ed25519 signature.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::shell {

// Why a flash ended without success (set by the flash worker).
enum FlashFailure : int {
    kFlashStillAttached = 0,  // accepted, but the phone stayed attached past the time limit
    kFlashNoSession = 1,
    kFlashNoRoom = 4,
    kFlashRefused = 5,
    kFlashPhoneVersionUnknown = 7,
    kFlashPackageVersionUnknown = 8,
    kFlashFileMissing = 10,
    kFlashUploadFailed = 11,
    kFlashNotNewer = 12,
    kFlashOtherPhone = 13,
    kFlashPackageBroken = 14,
    kFlashSessionLost = 15,  // the initial value
    // A downloaded firmware whose signature is missing or does not match.
    kFlashBadSignature = 16,
};

// The string number of a failure's text; 0 for the codes that show the tip dialog (0, 1, 5,
// 15) and for kFlashBadSignature, whose text is kBadSignatureText.
unsigned FlashFailureTextId(int code);
inline constexpr unsigned kPackageBrokenTextId = 1170;
inline constexpr wchar_t kBadSignatureText[] = L"升级失败（升级包未通过签名校验，未上传到手机）";

// True when the path's last three characters are "pkg" in any case.
bool IsFirmwarePackagePath(const std::wstring& path);

// The firmware version an update archive names: the first line of its entry
// "META-INF/com/android/metadata" after the first "="; empty when there is none.
std::wstring PackageFirmwareVersion(const std::wstring& archivePath);

// 0 when the package may be flashed over the phone's firmware, else the failure code: 7 the
// phone's project key is empty, 8 the package's, 13 they differ, 12 not newer.
int CompareFlashVersions(const std::wstring& phoneVersion, const std::wstring& packageVersion);

// True when `signature` (64 bytes) is the Ed25519 signature of the whole file under the public
// key given as 64 hex digits. The file is mapped, not read into memory.
bool FileMatchesSignature(const std::string& path, const std::string& signature,
                          const std::wstring& publicKeyHex);

// Whether the settings hold the maker's key that a downloaded firmware's signature is checked
// against (`FirmwareSigningKey`); without it no download can be flashed.
bool FirmwareSigningKeyIsSet();
// What the offer says in that case.
inline constexpr wchar_t kSigningKeyMissingText[] =
    L"固件升级需要厂商的签名密钥：请在设置文件 Mobivane.ini 中填写 FirmwareSigningKey 后再升级。"
    L"未设置时不会下载固件。";

// Downloads "<url>.sig" (at most 64 bytes are kept; anything else fails) and checks the
// downloaded firmware file against it with the key of the settings.
bool DownloadedFirmwareIsSigned(const std::wstring& url, const std::wstring& file);

}  // namespace vexa::shell
