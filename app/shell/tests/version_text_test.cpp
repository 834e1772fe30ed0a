/*
 * Checks how a version is shortened for display: cut at a parenthesis, and given one small "v"
 * unless it starts with "@" or "-".
 */
#include "app/ui/version_text.h"

#include <gtest/gtest.h>

TEST(FormatVersionName, ShortensAndPrefixesVersions) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"1.2.3(build 5)", L"v1.2.3"},
        {L"V2.0", L"v2.0"},
        {L"v2.0", L"v2.0"},
        {L"(beta)1.0", L"v(beta)1.0"},  // a parenthesis in front is not a cut
        {L"@home(x)", L"@home"},
        {L"@", L"@"},
        {L"-", L"-"},
        {L"", L""},
        {L"3.1 (2)", L"v3.1 "},
        {L"V(1)", L"v"},
    };
    for (const auto& [version, shown] : cases) {
        // The narrow copy is only for the failure message.
        EXPECT_EQ(FormatVersionName(version), shown) << std::string(version.begin(), version.end());
    }
}
