// A fresh program folder per test, with helpers to lay down and inspect the settings file.
#pragma once

#include <optional>
#include <string>

#include "testsupport/temp_folders.h"

namespace vexa::settings::test {

class SettingsTest : public vexa::test::TempFoldersTest {
  protected:
    std::string SettingsPath() const { return folders_.programFolder() + "/Mobivane.ini"; }
    // Replaces the settings file with this text.
    void WriteSettings(const std::string& text) const;
    // The stored text of a key, nothing when it is missing.
    std::optional<std::wstring> Stored(const wchar_t* section, const wchar_t* key) const;
    // Stores a text under a key, null removes it.
    void Store(const wchar_t* section, const wchar_t* key, const wchar_t* value) const;
};

}  // namespace vexa::settings::test
