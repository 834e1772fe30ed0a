/*
 * Turns each read and write into one call of the private-profile functions on the stored path,
 * with nothing kept between calls. An empty path is checked first and ends the operation before
 * those functions are reached. A missing key is not a failure: it reads as the empty text or as 0.
 */
#include "settings/settings_file.h"

#include <vector>

#include "platform/base/private_profile.h"
#include "platform/base/program_folder.h"

namespace vexa::settings {

SettingsFile SettingsFile::BesideLibrary() {
    return SettingsFile(platform::ProgramFile("Mobivane.ini"));
}

std::optional<std::wstring> SettingsFile::Read(const Setting& setting, DWORD room) const {
    std::vector<wchar_t> buffer(room);
    if (!ReadInto(setting, buffer.data(), room)) {
        return std::nullopt;
    }
    return std::wstring(buffer.data());
}

bool SettingsFile::ReadInto(const Setting& setting, wchar_t* buffer, DWORD size) const {
    if (!HasPath()) {
        return false;
    }
    platform::GetPrivateProfileString(setting.section, setting.key, L"", buffer, size, path_);
    return true;
}

std::optional<std::wstring> SettingsFile::ReadKeyNames(const wchar_t* section, DWORD room) const {
    if (!HasPath()) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(room);
    const DWORD length =
        platform::GetPrivateProfileString(section, nullptr, L"", buffer.data(), room, path_);
    // The length is needed because nulls separate the names: built from the pointer alone, a list
    // of the names a and b would end after a.
    return std::wstring(buffer.data(), length);
}

std::optional<int> SettingsFile::ReadInteger(const Setting& setting) const {
    if (!HasPath()) {
        return std::nullopt;
    }
    return static_cast<int>(platform::GetPrivateProfileInt(setting.section, setting.key, 0, path_));
}

bool SettingsFile::Write(const Setting& setting, const wchar_t* value) const {
    return HasPath() &&
           platform::WritePrivateProfileString(setting.section, setting.key, value, path_);
}

}  // namespace vexa::settings
