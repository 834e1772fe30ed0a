#include "korlib/connect/link_settings.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/package_header.h"
#include "platform/base/private_profile.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"

namespace {

std::string ReadText(const wchar_t* section, const wchar_t* key, const std::string& path) {
    wchar_t value[1024] = {};
    vexa::platform::GetPrivateProfileString(section, key, L"", value, 1024, path);
    return vexa::text::WideToUtf8(value);
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool IsIpv4Address(const std::string& text) {
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

}  // namespace

LinkSettings ReadLinkSettings() {
    LinkSettings settings;
    settings.phoneChannelPort = kPhoneChannelPort;
    const std::string path = vexa::platform::ProgramFile(kLinkSettingsFile);

    if (std::string program = ReadText(L"bridge", L"Program", path); !program.empty()) {
        settings.bridgeProgram = std::move(program);
    }
    if (auto port = ParsePort(ReadText(L"bridge", L"Port", path))) {
        settings.bridgePort = *port;
    } else if (const char* variable = std::getenv(kBridgePortVariable)) {
        settings.bridgePort = ParsePort(variable).value_or(kDefaultBridgePort);
    }
    if (auto port = ParsePort(ReadText(L"phone", L"ChannelPort", path))) {
        settings.phoneChannelPort = *port;
    }
    if (std::string address = ReadText(L"discovery", L"Address", path); IsIpv4Address(address)) {
        settings.discoveryAddress = std::move(address);
    }
    if (auto port = ParsePort(ReadText(L"discovery", L"Port", path))) {
        settings.discoveryPort = *port;
    }
    if (auto port = ParsePort(ReadText(L"handoff", L"Port", path))) {
        settings.installHandOffPort = *port;
    }
    return settings;
}
