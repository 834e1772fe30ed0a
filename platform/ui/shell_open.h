// Opens a web address with the desktop's default browser (the shell's "open" verb).
#pragma once

#include <string>

// Only http, https and mailto addresses are handed on; false for others or when the desktop
// cannot open it.
bool ShellOpenAddress(const std::wstring& address);
