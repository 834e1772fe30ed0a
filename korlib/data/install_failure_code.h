// The codes by which the app system reports why the phone's package manager refused a
// package: 2 for "INSTALL_FAILED_ALREADY_EXISTS" up to 22 for "INSTALL_FAILED_INTERNAL_ERROR",
// 1 for any other text.
#pragma once

#include <string_view>

int InstallFailureCode(std::wstring_view failureText);
