/*
 * Lays down and inspects the settings file for tests: whole files go in as raw bytes, single keys
 * go in and out through the private-profile functions, so stored texts are seen without the
 * getters under test.
 */
#include "settings/tests/settings_fixture.h"

#include <fstream>

#include "platform/base/private_profile.h"

namespace vexa::settings::test {

void SettingsTest::WriteSettings(const std::string& text) const {
    std::ofstream(SettingsPath(), std::ios::binary | std::ios::trunc) << text;
}

std::optional<std::wstring> SettingsTest::Stored(const wchar_t* section, const wchar_t* key) const {
    // A default that starts with a control character is not expected as a stored text, which tells
    // a missing key from an empty one.
    constexpr const wchar_t* kMissing = L"\x1F<missing>";
    wchar_t buffer[8192];
    platform::GetPrivateProfileString(section, key, kMissing, buffer, 8192, SettingsPath());
    if (std::wstring(buffer) == kMissing) {
        return std::nullopt;
    }
    return std::wstring(buffer);
}

void SettingsTest::Store(const wchar_t* section, const wchar_t* key, const wchar_t* value) const {
    ASSERT_TRUE(platform::WritePrivateProfileString(section, key, value, SettingsPath()));
}

}  // namespace vexa::settings::test
