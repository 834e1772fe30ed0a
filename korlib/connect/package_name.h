// Android package names, checked before one goes into a command for the phone.
#pragma once

#include <string_view>

// True for a name of two or more segments joined by '.', each segment an ASCII letter
// followed by ASCII letters, digits or '_' (the rule of Android's package manager).
bool IsValidPackageName(std::wstring_view name);
