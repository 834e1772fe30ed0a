// The parts of a local file path (drive, folder, name, extension), split once.
#pragma once

#include <string>

class FileInfo {
  public:
    explicit FileInfo(const std::wstring& path);
    virtual ~FileInfo() = default;

    // The extension without its dot; empty when the name has none.
    std::wstring GetExtension() const { return extension_; }
    const std::wstring& GetFullPath() const { return fullPath_; }
    const std::wstring& GetDrive() const { return drive_; }
    // Backslash-separated, with the separator at both ends; "\" when the path has no folder.
    const std::wstring& GetFolder() const { return folder_; }
    const std::wstring& GetName() const { return name_; }

  private:
    std::wstring fullPath_;
    std::wstring drive_;
    std::wstring folder_;
    std::wstring name_;
    std::wstring extension_;
};
