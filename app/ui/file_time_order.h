// The order of backup files by the time they were last written, newest first.
#pragma once

#include <string>

// "YYYYMMDDhhmm" of the file's last write, in UTC; empty when the file cannot be read.
std::wstring FormatFileWriteTime(const std::wstring& path);

// Sort order: true when the first file was written in a later minute than the second. A
// file without a time sorts after every file with one.
bool IsNewerFile(const std::wstring& first, const std::wstring& second);
