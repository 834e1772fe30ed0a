// DeviceNameAdapter: per phone, the name the user knows it by and the time of its last
// backup from the home page, kept in "MapInfo.ini" beside the program. Phones are keyed by
// their serial number (USB) or the device id they report (Wi-Fi).
//
// The file has one line per phone, in ascending key order: key, ",", name, ",", time,
// "\r\n", in the ANSI code page. Reading stops at the first empty line; a last line
// without its line end is not read. Used from the user-interface thread only.
#pragma once

#include <map>
#include <string>

class DeviceNameAdapter {
  public:
    // The file beside the program unless another path is given.
    DeviceNameAdapter();
    explicit DeviceNameAdapter(std::string path) : path_(std::move(path)) {}

    // Reads the file into the map, creating it empty when missing.
    void Load();
    // Rewrites the file from the map; a failure is logged and leaves the file as it was.
    void Save() const;

    // The stored name (possibly empty); false and an empty text when the key is unknown.
    bool GetName(const std::wstring& key, std::wstring& name) const;
    // The stored time; true only for a known key with a non-empty time.
    bool GetBackupTime(const std::wstring& key, std::wstring& time) const;
    // A comma or line break in the key or name would split the line on the next read: each
    // becomes a space before the entry is stored.
    void SetName(const std::wstring& key, const std::wstring& name);
    // `time` is twelve digits of local time, "%04d%02d%02d%02d%02d".
    void SetBackupTime(const std::wstring& key, const std::wstring& time);

  private:
    struct Entry {
        std::wstring name;
        std::wstring backupTime;
    };
    void ParseLine(const std::wstring& line);

    std::string path_;
    std::map<std::wstring, Entry> entries_;
};
