/*
 * Derives a shell name from a firmware version and turns such a name into a picture path or,
 * through an INI file, into a screen rectangle. Both named rectangle readers go through
 * ReadShellRect and differ only in the key and in how many leading numbers they skip. The readers
 * take the INI path as a parameter and keep no state; only PhoneShellIniPath remembers a value.
 */
#include "app/shell/phone_shell.h"

#include <cwctype>

#include "app/ui/skin_objects.h"
#include "outside/qorvel/qorvel.h"
#include "platform/base/private_profile.h"
#include "platform/base/text_convert.h"

namespace vexa::shell {
namespace {

constexpr wchar_t kSection[] = L"shell_info";
constexpr DWORD kValueRoom = 256;

// Stops at the first character that is no digit, so L" -12px" gives -12 and L"px" gives 0. The cap
// is applied after each digit, so a long run of digits overflows neither value nor the returned
// int.
int LeadingNumber(const std::wstring& piece) {
    std::size_t i = 0;
    while (i < piece.size() && std::iswspace(piece[i])) {
        ++i;
    }
    bool negative = false;
    if (i < piece.size() && (piece[i] == L'+' || piece[i] == L'-')) {
        negative = piece[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < piece.size() && piece[i] >= L'0' && piece[i] <= L'9'; ++i) {
        value = std::min<long long>(value * 10 + (piece[i] - L'0'), 0x7FFFFFFF);
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::vector<int> ParseShellNumbers(const std::wstring& value) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(L',', start);
        // After the last comma the count is still large enough for substr to take the rest. Empty
        // pieces count too: L"5,,7" gives 5, 0, 7.
        numbers.push_back(LeadingNumber(value.substr(start, comma - start)));
        if (comma == std::wstring::npos) {
            return numbers;
        }
        start = comma + 1;
    }
}

const std::string& PhoneShellIniPath() {
    static const std::string path = [] {
        return text::WideToUtf8(app::AppSkinFolder() + L"/screenshot/phone_shell.ini");
    }();
    return path;
}

std::optional<RECT> ReadShellRect(const std::wstring& key, int skip, const std::string& iniPath) {
    wchar_t buffer[kValueRoom] = {};
    if (platform::GetPrivateProfileString(kSection, key.c_str(), L"", buffer, kValueRoom,
                                          iniPath) == 0) {
        return std::nullopt;
    }
    const std::vector<int> n = ParseShellNumbers(buffer);
    // Guards the index skip + 3 below. With skip 2, L"400,800,20,60,360,640" gives left 20, top
    // 60, right 380, bottom 700.
    if (n.size() < static_cast<std::size_t>(skip) + 4) {
        return std::nullopt;
    }
    const int x = n[skip], y = n[skip + 1], w = n[skip + 2], h = n[skip + 3];
    return RECT{x, y, x + w, y + h};
}

std::optional<RECT> ReadEmbeddedShellRect(const std::wstring& name, const std::string& iniPath) {
    return ReadShellRect(name + L"_embedded", 0, iniPath);
}

std::optional<RECT> ReadShellPictureRect(const std::wstring& name, const std::string& iniPath) {
    return ReadShellRect(name, 2, iniPath);
}

bool IsUsableShellName(const std::wstring& name) {
    // Needs its own test for "..", because the loop below accepts each dot by itself.
    if (name.empty() || name.find(L"..") != std::wstring::npos) {
        return false;
    }
    for (const wchar_t c : name) {
        const bool allowed = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
                             (c >= L'0' && c <= L'9') || c == L'.' || c == L'_' || c == L'-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::wstring ShellNameOfFirmware(const std::wstring& firmwareVersion) {
    const std::size_t underscore = firmwareVersion.find(L'_');
    // L"N1_2.0" gives L"N1". Without an underscore, or with one in first place, the name is empty
    // and the default is returned.
    const std::wstring name =
        underscore == std::wstring::npos ? L"" : firmwareVersion.substr(0, underscore);
    return IsUsableShellName(name) ? name : kDefaultShellName;
}

std::wstring ShellPicturePath(const std::wstring& skinFolder, const std::wstring& name) {
    return skinFolder + L"/screenshot/phone_shell_" + name + L".png";
}

}  // namespace vexa::shell
