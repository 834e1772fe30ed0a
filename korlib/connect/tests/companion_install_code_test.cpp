/*
 * Feeds package manager failure texts to CompanionInstallCode and checks the number each gives; 1
 * comes back for the unknown failure, for a text in other letter case and for the empty text.
 */
#include "korlib/connect/companion_install_code.h"

#include <gtest/gtest.h>

namespace {

TEST(CompanionInstallCode, PackageManagerFailuresMapToTheirCodes) {
    const struct {
        const wchar_t* text;
        int code;
    } cases[] = {
        {L"INSTALL_FAILED_ALREADY_EXISTS", 2},
        {L"INSTALL_FAILED_INSUFFICIENT_STORAGE", 5},
        {L"INSTALL_FAILED_OLDER_SDK", 13},
        {L"INSTALL_FAILED_INVALID_INSTALL_LOCATION", 20},
        {L"INSTALL_FAILED_INTERNAL_ERROR", 22},
        {L"INSTALL_FAILED_UNKNOWN", 1},
        {L"install_failed_older_sdk", 1},  // the texts are compared exactly
        {L"", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompanionInstallCode(c.text), c.code) << c.text;
    }
}

}  // namespace
