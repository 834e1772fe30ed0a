/*
 * Turns the package manager's failure text into a number by an exact, case-sensitive search
 * through a fixed table, with 1 for a text that is not in it.
 */
#include "korlib/connect/companion_install_code.h"

#include <array>
#include <utility>

int CompanionInstallCode(std::wstring_view failureText) {
    // The size must match the rows: a spare element would hold 0 and an empty text, and an empty
    // failure text would then give 0 instead of 1.
    static constexpr std::array<std::pair<int, std::wstring_view>, 21> kCodes = {{
        {2, L"INSTALL_FAILED_ALREADY_EXISTS"},
        {3, L"INSTALL_FAILED_INVALID_APK"},
        {4, L"INSTALL_FAILED_INVALID_URI"},
        {5, L"INSTALL_FAILED_INSUFFICIENT_STORAGE"},
        {6, L"INSTALL_FAILED_DUPLICATE_PACKAGE"},
        {7, L"INSTALL_FAILED_NO_SHARED_USER"},
        {8, L"INSTALL_FAILED_UPDATE_INCOMPATIBLE"},
        {9, L"INSTALL_FAILED_SHARED_USER_INCOMPATIBLE"},
        {10, L"INSTALL_FAILED_MISSING_SHARED_LIBRARY"},
        {11, L"INSTALL_FAILED_REPLACE_COULDNT_DELETE"},
        {12, L"INSTALL_FAILED_DEXOPT"},
        {13, L"INSTALL_FAILED_OLDER_SDK"},
        {14, L"INSTALL_FAILED_CONFLICTING_PROVIDER"},
        {15, L"INSTALL_FAILED_NEWER_SDK"},
        {16, L"INSTALL_FAILED_TEST_ONLY"},
        {17, L"INSTALL_FAILED_CPU_ABI_INCOMPATIBLE"},
        {18, L"INSTALL_FAILED_MISSING_FEATURE"},
        {19, L"INSTALL_FAILED_CONTAINER_ERROR"},
        {20, L"INSTALL_FAILED_INVALID_INSTALL_LOCATION"},
        {21, L"INSTALL_FAILED_MEDIA_UNAVAILABLE"},
        {22, L"INSTALL_FAILED_INTERNAL_ERROR"},
    }};
    for (const auto& [code, text] : kCodes) {
        // The whole text has to be equal, so a trailing line break or added detail leads to 1.
        if (text == failureText) {
            return code;
        }
    }
    return 1;
}
