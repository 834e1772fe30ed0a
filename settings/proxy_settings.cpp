#include "settings/proxy_settings.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/base/user_secret.h"
#include "settings/value_kinds.h"

namespace vexa::settings {
namespace {

constexpr const wchar_t* kSection = L"internet";
constexpr Setting kUsage{kSection, L"ProxyUsage"};
constexpr Setting kServer{kSection, L"ProxyServer"};
constexpr Setting kPort{kSection, L"ProxyPort"};
constexpr Setting kAccount{kSection, L"ProxyAccount"};
constexpr Setting kPassword{kSection, L"ProxyPassword"};

// Texts are read with room for 255 characters, so at most 254 are kept.
constexpr DWORD kTextRoom = 255;
constexpr size_t kMaxTextLength = kTextRoom - 1;
// A protected password is longer than its clear text: this holds the protected form of
// the longest password a record can carry, in any script.
constexpr DWORD kStoredPasswordRoom = 4096;

using Field = wchar_t[256];

// The text of a record field up to its null character, or all of it when it has none.
std::wstring FieldText(const Field& field) {
    return std::wstring(field, wcsnlen(field, std::size(field)));
}

void CopyToField(std::wstring_view text, Field& field) {
    const size_t length = std::min(text.size(), std::size(field) - 1);
    std::copy_n(text.data(), length, field);
    field[length] = L'\0';
}

// The decimal number at the start of the text, 0 when it does not begin with a digit.
std::int32_t LeadingNumber(std::wstring_view text) {
    std::uint32_t number = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            break;
        }
        number = number * 10 + static_cast<std::uint32_t>(c - L'0');
    }
    return static_cast<std::int32_t>(number);
}

// The clear password from its stored form. A clear text left by an older version is
// returned as it stands; a protected text that cannot be opened reads as empty.
std::wstring ClearPassword(const std::wstring& stored) {
    const std::string text = vexa::text::WideToUtf8(stored);
    if (!platform::IsProtectedText(text)) {
        return stored;
    }
    if (const auto clear = platform::UnprotectForUser(text)) {
        return vexa::text::Utf8ToWide(*clear);
    }
    LOG_Error(
        "[InternetSettings] the stored proxy password cannot be opened for this user "
        "and reads as empty.%s:%d",
        __FILE__, __LINE__);
    return {};
}

// The stored form of a password: the empty text for an empty one, else protected for the
// current user. Nothing when it cannot be protected; it is then not stored at all.
std::optional<std::wstring> StoredPassword(const std::wstring& clear) {
    if (clear.empty()) {
        return std::wstring();
    }
    const auto sealed = platform::ProtectForUser(vexa::text::WideToUtf8(clear));
    if (!sealed) {
        LOG_Error(
            "[InternetSettings] the proxy password cannot be protected for this user "
            "(key file %s); it is not stored.%s:%d",
            platform::UserSecretKeyFile().c_str(), __FILE__, __LINE__);
        return std::nullopt;
    }
    return vexa::text::Utf8ToWide(*sealed);
}

void ClearRecord(InternetSettings& settings) {
    settings.proxyUsage = 0;
    settings.proxyServer[0] = L'\0';
    settings.proxyPort = 0;
    settings.proxyAccount[0] = L'\0';
    settings.proxyPassword[0] = L'\0';
}

}  // namespace

int ReadInternetSettings(const SettingsFile& file, InternetSettings* settings) {
    if (!settings) {
        return 0;
    }
    const auto usage = file.Read(kUsage, kTextRoom);
    if (!usage) {
        return 0;
    }
    if (*usage == L"1") {
        settings->proxyUsage = 1;
        settings->proxyServer[0] = L'\0';
        settings->proxyPort = 0;
    } else if (*usage == L"2" || *usage == L"3") {
        settings->proxyUsage = *usage == L"2" ? 2 : 3;
        const auto server = file.Read(kServer, kTextRoom);
        const auto port = file.Read(kPort, kTextRoom);
        if (!server || !port) {
            return 0;
        }
        CopyToField(*server, settings->proxyServer);
        settings->proxyPort = LeadingNumber(*port);
    } else {
        ClearRecord(*settings);
        return 1;
    }
    const auto account = file.Read(kAccount, kTextRoom);
    const auto password = file.Read(kPassword, kStoredPasswordRoom);
    if (!account || !password) {
        return 0;
    }
    CopyToField(*account, settings->proxyAccount);
    CopyToField(ClearPassword(*password).substr(0, kMaxTextLength), settings->proxyPassword);
    return 1;
}

int WriteInternetSettings(const SettingsFile& file, const InternetSettings* settings) {
    if (!settings) {
        return 0;
    }
    const int usage =
        settings->proxyUsage >= 0 && settings->proxyUsage <= 3 ? settings->proxyUsage : 0;
    const bool keepsServer = usage >= 2;
    const bool keepsAccount = usage >= 1;
    const std::wstring server = keepsServer ? FieldText(settings->proxyServer) : L"";
    const std::wstring port = keepsServer ? DecimalText(settings->proxyPort) : L"0";
    const std::wstring account = keepsAccount ? FieldText(settings->proxyAccount) : L"";
    if (!file.Write(kUsage, DecimalText(usage).c_str()) || !file.Write(kServer, server.c_str()) ||
        !file.Write(kPort, port.c_str()) || !file.Write(kAccount, account.c_str())) {
        return 0;
    }
    const auto password =
        StoredPassword(keepsAccount ? FieldText(settings->proxyPassword) : std::wstring());
    return password && file.Write(kPassword, password->c_str()) ? 1 : 0;
}

}  // namespace vexa::settings
