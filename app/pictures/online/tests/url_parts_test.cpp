/*
 * Pins how addresses are split, how queries become maps and which addresses yield a host. ParseUrl
 * is checked by exact positions, including odd addresses whose outcome follows from the order of
 * its searches. HttpHostOf is checked apart because it does its own, stricter reading and does not
 * use ParseUrl.
 */
#include "app/pictures/online/url_parts.h"

#include <gtest/gtest.h>

namespace vexa::pictures {
namespace {

// A null url means that parsing leaves the address unchanged. Positions follow the order of the
// fields in UrlParts, with -1 for a part not found.
struct ParseCase {
    const wchar_t* address;
    const wchar_t* url;  // after parsing ("/" appended without a path)
    int schemeEnd, hostStart, portStart, pathStart, fileStart, queryStart, fragmentStart;
    const wchar_t* query;
};

TEST(ParseUrl, FindsThePartsOfAddresses) {
    const ParseCase cases[] = {
        {L"http://h/wallpaper?imgid=12&name=sea&ext=jpg", nullptr, 4, 7, -1, 8, -1, 19, -1,
         L"imgid=12&name=sea&ext=jpg"},
        {L"http://127.0.0.1:80/a/b.jpg?x=1#top", nullptr, 4, 7, 17, 19, 22, 28, 32, L"x=1"},
        {L"http://h", L"http://h/", 4, 7, -1, 8, -1, -1, -1, L""},
        // Without a path the "/" is appended after the "?", which then starts no query.
        {L"http://h?x=1", L"http://h?x=1/", 4, 7, -1, 12, -1, -1, -1, L""},
        // No scheme when a "." or "/" comes before the ":".
        {L"www.h.com:8080/p", nullptr, -1, 0, 10, 14, -1, -1, -1, L""},
        {L"a/b:c", nullptr, -1, 0, -1, 1, -1, -1, -1, L""},
        // A ":" in the query is not a port.
        {L"http://h/w?name=a:b&ext=jpg", nullptr, 4, 7, -1, 8, -1, 11, -1, L"name=a:b&ext=jpg"},
        // A "." in the query puts the file name at the last "/" before it.
        {L"http://h/p/w?name=a.b", nullptr, 4, 7, -1, 8, 11, 13, -1, L"name=a.b"},
        // A "#" before the "?" does not end the query.
        {L"http://h/a#b?c=1", nullptr, 4, 7, -1, 8, -1, 13, 11, L"c=1"},
        {L"http://h/a?b=1#", nullptr, 4, 7, -1, 8, -1, 11, 15, L"b=1"},
        {L"", L"/", -1, 0, -1, 0, -1, -1, -1, L""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address);
        const UrlParts parts = ParseUrl(c.address);
        EXPECT_EQ(parts.url, c.url ? c.url : c.address);
        EXPECT_EQ(parts.schemeEnd, c.schemeEnd);
        EXPECT_EQ(parts.hostStart, c.hostStart);
        EXPECT_EQ(parts.portStart, c.portStart);
        EXPECT_EQ(parts.pathStart, c.pathStart);
        EXPECT_EQ(parts.fileStart, c.fileStart);
        EXPECT_EQ(parts.queryStart, c.queryStart);
        EXPECT_EQ(parts.fragmentStart, c.fragmentStart);
        EXPECT_EQ(parts.GetQuery(), c.query);
    }
}

TEST(ParseUrl, AnEmptyQueryGivesNoMap) {
    EXPECT_FALSE(ParseUrl(L"http://h/wallpaper").GetQueryMap());
    EXPECT_FALSE(ParseUrl(L"http://h/wallpaper?").GetQueryMap());
    // The query would start at 19, where the "#" already stands, so its length is 0.
    EXPECT_FALSE(ParseUrl(L"http://h/wallpaper?#x").GetQueryMap());
    ASSERT_TRUE(ParseUrl(L"http://h/wallpaper?a").GetQueryMap());
}

TEST(ParseUrlQuery, KeepsFirstValuesAndEscapesAsWritten) {
    // Seven pieces give five entries. The second "name" loses to the first, and "=v" loses to the
    // empty piece between the two "&", which has already taken the empty name.
    const QueryMap map = ParseUrlQuery(L"name=%E6%B5%B7&name=second&flag&x=a=b&&ext=jpg+png&=v");
    const QueryMap expected = {
        {L"name", L"%E6%B5%B7"}, {L"flag", L""}, {L"x", L"a=b"}, {L"", L""}, {L"ext", L"jpg+png"}};
    EXPECT_EQ(map, expected);
    EXPECT_EQ(GetQueryValue(map, L"name"), L"%E6%B5%B7");
    EXPECT_EQ(GetQueryValue(map, L"missing"), L"");
}

TEST(HttpHostOf, TakesOnlyPlainHostsOfHttpAddresses) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"http://Wall.Example.com/x", L"wall.example.com"},
        {L"HTTPS://127.0.0.1:8080/x?y", L"127.0.0.1"},
        {L"http://h?x=1", L"h"},
        {L"http://h#x", L"h"},
        {L"ftp://h/x", L""},
        {L"file:///etc/passwd", L""},
        {L"javascript:alert(1)", L""},
        {L"http://allowed.com@evil.com/", L""},
        {L"http://evil.com\\@allowed.com/", L""},
        {L"http://h:80x/", L""},
        {L"http:///x", L""},
    };
    for (const auto& [address, host] : cases) {
        EXPECT_EQ(HttpHostOf(address), host) << address;
    }
}

}  // namespace
}  // namespace vexa::pictures
