// The settings file of the suite, reached only through the private-profile functions. It
// holds nothing besides its path: every read and write goes straight to the file.
#pragma once

#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace vexa::settings {

// One key of the settings file.
struct Setting {
    const wchar_t* section;
    const wchar_t* key;
};

class SettingsFile {
  public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    // "Mobivane.ini" in the program folder, the folder of the library itself.
    static SettingsFile BesideLibrary();

    // A file without a path cannot be read or written: every operation fails.
    bool HasPath() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // The value with no default into a buffer of `room` characters (so at most room - 1
    // kept), up to its first null character. Nothing when there is no path.
    std::optional<std::wstring> Read(const Setting& setting, DWORD room) const;
    // The same into the caller's buffer; false when there is no path.
    bool ReadInto(const Setting& setting, wchar_t* buffer, DWORD size) const;
    // The key names of the section, null-separated as the profile functions list them,
    // into a buffer of `room` characters.
    std::optional<std::wstring> ReadKeyNames(const wchar_t* section, DWORD room) const;
    // The integer reading of the value (default 0). Nothing when there is no path.
    std::optional<int> ReadInteger(const Setting& setting) const;
    // Writes the value (null removes the key); false when there is no path or the write
    // is refused.
    bool Write(const Setting& setting, const wchar_t* value) const;

  private:
    std::string path_;
};

}  // namespace vexa::settings
