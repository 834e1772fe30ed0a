// Opens a web address with the desktop's default browser (the shell's "open" verb), or a
// local file with the desktop's default program for its type.
#pragma once

#include <string>

// Only http, https and mailto addresses are handed on; false for others or when the desktop
// cannot open it.
bool ShellOpenAddress(const std::wstring& address);
// Only an existing regular file is handed on; false for anything else or when the desktop
// cannot open it.
bool ShellOpenFile(const std::wstring& path);
// Only an existing folder is handed on to the desktop's file manager; false for anything
// else or when the desktop cannot open it.
bool ShellOpenFolder(const std::wstring& path);
