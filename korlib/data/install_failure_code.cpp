/*
 * Turns a failure text into its number by its position in a table, so the order of the rows is
 * itself the mapping.
 */
#include "korlib/data/install_failure_code.h"

#include <iterator>

namespace {

// In the order of their codes, from 2.
constexpr std::wstring_view kFailureTexts[] = {
    L"INSTALL_FAILED_ALREADY_EXISTS",
    L"INSTALL_FAILED_INVALID_APK",
    L"INSTALL_FAILED_INVALID_URI",
    L"INSTALL_FAILED_INSUFFICIENT_STORAGE",
    L"INSTALL_FAILED_DUPLICATE_PACKAGE",
    L"INSTALL_FAILED_NO_SHARED_USER",
    L"INSTALL_FAILED_UPDATE_INCOMPATIBLE",
    L"INSTALL_FAILED_SHARED_USER_INCOMPATIBLE",
    L"INSTALL_FAILED_MISSING_SHARED_LIBRARY",
    L"INSTALL_FAILED_REPLACE_COULDNT_DELETE",
    L"INSTALL_FAILED_DEXOPT",
    L"INSTALL_FAILED_OLDER_SDK",
    L"INSTALL_FAILED_CONFLICTING_PROVIDER",
    L"INSTALL_FAILED_NEWER_SDK",
    L"INSTALL_FAILED_TEST_ONLY",
    L"INSTALL_FAILED_CPU_ABI_INCOMPATIBLE",
    L"INSTALL_FAILED_MISSING_FEATURE",
    L"INSTALL_FAILED_CONTAINER_ERROR",
    L"INSTALL_FAILED_INVALID_INSTALL_LOCATION",
    L"INSTALL_FAILED_MEDIA_UNAVAILABLE",
    L"INSTALL_FAILED_INTERNAL_ERROR",
};

}  // namespace

int InstallFailureCode(std::wstring_view failureText) {
    for (std::size_t i = 0; i < std::size(kFailureTexts); ++i) {
        if (kFailureTexts[i] == failureText) {
            // INSTALL_FAILED_INSUFFICIENT_STORAGE stands at index 3 and gives 5. A row put in or
            // taken out anywhere but at the end would shift the codes of the rows after it.
            return static_cast<int>(i) + 2;
        }
    }
    // The comparison is exact, so a text in other letter case or with a trailing space ends here
    // too.
    return 1;
}
