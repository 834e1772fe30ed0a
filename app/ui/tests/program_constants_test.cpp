/*
 * Checks the order in which a phone number is looked up: as stored, then with +86, 12593 and 12520
 * in front, stopping at the first hit. The lookup callback records every number it is asked for.
 */
#include "app/ui/program_constants.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

TEST(DiallingPrefixes, TheNumberAsStoredComesFirstThenEachPrefixInOrder) {
    // The number ending in 2 is listed under two prefixes, and +86 must win because it is tried
    // before 12593.
    const std::map<std::wstring, std::wstring> contacts = {
        {L"13800000001", L"stored"},         {L"+8613800000002", L"plus86"},
        {L"1259313800000002", L"12593 too"}, {L"1259313800000003", L"12593"},
        {L"1252013800000003", L"12520 too"}, {L"1252013800000004", L"12520"},
    };
    std::vector<std::wstring> tried;
    auto lookup = [&](const std::wstring& number) -> std::optional<std::wstring> {
        tried.push_back(number);
        const auto found = contacts.find(number);
        return found == contacts.end() ? std::nullopt : std::optional(found->second);
    };

    struct Case {
        const wchar_t* number;
        std::optional<std::wstring> contact;
    } cases[] = {
        {L"13800000001", L"stored"}, {L"13800000002", L"plus86"},    {L"13800000003", L"12593"},
        {L"13800000004", L"12520"},  {L"13800000005", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindWithDiallingPrefixes(c.number, lookup), c.contact) << c.number;
    }
    EXPECT_EQ(tried.back(), L"1252013800000005");
    // One, two, three and four lookups for the numbers found, and four for the last one, which
    // matches nothing.
    EXPECT_EQ(tried.size(), 1u + 2u + 3u + 4u + 4u);
}

}  // namespace
