/*
 * Pins the rules for reading a link, allowing its host, reading a probe's header lines and
 * spotting repeated clicks, without a network or real waiting. The header lines of a row go one
 * after another into a single ProbeResult, which is then judged as a whole. Link and header rows
 * are independent of each other, while the click rows share one RecentRequests and carry their own
 * times, so their order matters.
 */
#include "app/pictures/online/download_link.h"

#include <gtest/gtest.h>

#include "app/pictures/online/probe_answer.h"
#include "app/pictures/online/recent_requests.h"

namespace vexa::pictures {
namespace {

TEST(ReadDownloadLink, PicturesAndPackagesNeedTheirValues) {
    struct Case {
        const wchar_t* address;
        DownloadKind kind;
        DownloadLink::Problem problem;
        const wchar_t* id;
        const wchar_t* name;
        const wchar_t* ext;
    };
    // The rows with a missing value also show that the values found are still handed out: without
    // "ext" the id "12" and the name "sea" remain. "/app?" has a "?" but nothing after it, which
    // counts as no query rather than as missing values.
    const Case cases[] = {
        {L"http://h/wallpaper?imgid=12&name=sea&ext=jpg", DownloadKind::kWallpaper,
         DownloadLink::kNone, L"12", L"sea", L"jpg"},
        {L"http://h/wallpaper?imgid=12&name=sea", DownloadKind::kWallpaper,
         DownloadLink::kMissingValues, L"12", L"sea", L""},
        {L"http://h/wallpaper?imgid=&name=sea&ext=jpg", DownloadKind::kWallpaper,
         DownloadLink::kMissingValues, L"", L"sea", L"jpg"},
        {L"http://h/wallpaper/sea.jpg", DownloadKind::kWallpaper, DownloadLink::kNoQuery, L"", L"",
         L""},
        // A package is an "apk" whatever its query says.
        {L"http://h/app?apkid=7&name=game&ext=zip", DownloadKind::kPackage, DownloadLink::kNone,
         L"7", L"game", L"apk"},
        {L"http://h/app?name=game", DownloadKind::kPackage, DownloadLink::kMissingValues, L"",
         L"game", L"apk"},
        {L"http://h/app?", DownloadKind::kPackage, DownloadLink::kNoQuery, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address);
        const DownloadLink link = ReadDownloadLink(c.address, c.kind);
        EXPECT_EQ(link.problem, c.problem);
        // Without a query ReadDownloadLink returns before it fills in any value, so the empty
        // strings of those rows are only placeholders.
        if (c.problem != DownloadLink::kNoQuery) {
            EXPECT_EQ(link.id, c.id);
            EXPECT_EQ(link.name, c.name);
            EXPECT_EQ(link.ext, c.ext);
        }
    }
}

TEST(IsAllowedDownloadHost, FollowsTheSettingOrTheSiteHost) {
    // Mixed case and a port on purpose: HttpHostOf reduces this to "wall.example.com", so neither
    // the port nor the case takes part in the comparison.
    const std::wstring site = L"http://Wall.Example.com:8080/start";
    EXPECT_TRUE(IsAllowedDownloadHost(L"http://wall.example.com/w?x", L"", site));
    // A setting of blanks only is trimmed to nothing and falls back to the site's host like an
    // empty one.
    EXPECT_TRUE(IsAllowedDownloadHost(L"https://WALL.example.com:9/w", L" ", site));
    EXPECT_FALSE(IsAllowedDownloadHost(L"http://other.example.com/w", L"", site));
    // Hosts are compared whole, so a host that merely begins with the allowed one does not match.
    EXPECT_FALSE(IsAllowedDownloadHost(L"http://wall.example.com.evil/w", L"", site));
    // The "@" makes HttpHostOf return an empty host, which is refused before the setting is looked
    // at. The ftp address below ends the same way because of its scheme.
    EXPECT_FALSE(IsAllowedDownloadHost(L"http://wall.example.com@evil/w", L"", site));
    EXPECT_FALSE(IsAllowedDownloadHost(L"ftp://wall.example.com/w", L"", site));
    // The blank after the comma and the capital "I" must both be ignored for the first check to
    // pass.
    const std::wstring list = L"cdn.example.com, Img.Example.com";
    EXPECT_TRUE(IsAllowedDownloadHost(L"http://img.example.com/a", list, site));
    EXPECT_TRUE(IsAllowedDownloadHost(L"http://cdn.example.com/a", list, site));
    // A list replaces the site's own host instead of adding to it, so the site must be named in
    // the list to stay allowed.
    EXPECT_FALSE(IsAllowedDownloadHost(L"http://wall.example.com/a", list, site));
}

TEST(ReadProbeHeaderLine, KeepsStatusTypeAndLengthByTheExactRules) {
    struct Case {
        std::vector<std::string> lines;
        int status;
        const char* type;
        std::int32_t length;
        ProbeVerdict verdict;
    };
    // The lower-case "content-type" row keeps status 200 but no type, hence kOther. For "x"
    // strtoll converts nothing and gives 0. The row with the zero byte passes its length, 24 + 1 +
    // 4 + 2 = 31, because a string built from the bare literal would already stop at that byte and
    // leave the cut untested.
    const Case cases[] = {
        {{"HTTP/1.1 200 OK\r\n", "Content-Type: image/jpeg\r\n", "Content-Length: 5120\r\n",
          "\r\n"},
         200,
         "image/jpeg",
         5120,
         ProbeVerdict::kWallpaper},
        {{"HTTP/1.1 200 OK\r\n", "Content-Type: image/jpg\r\n"},
         200,
         "image/jpg",
         0,
         ProbeVerdict::kWallpaper},
        {{"HTTP/1.1 200 OK\r\n", "Content-Type: image/jpeg; q=1\r\n"},
         200,
         "image/jpeg; q=1",
         0,
         ProbeVerdict::kOther},
        {{"HTTP/1.1 200 OK\r\n", "content-type: image/jpeg\r\n"}, 200, "", 0, ProbeVerdict::kOther},
        {{"HTTP/1.1 200 OK\r\n", "Content-Type: application/vnd.android.package-archive\r\n",
          "Content-Length: 99\r\n"},
         200,
         "application/vnd.android.package-archive",
         99,
         ProbeVerdict::kPackage},
        {{"HTTP/1.1 302 Found\r\n", "Content-Type: image/jpeg\r\n"},
         0,
         "image/jpeg",
         0,
         ProbeVerdict::kFollow},
        // HTTP/2 has no reason phrase: not 200 by these rules.
        {{"HTTP/2 200\r\n", "Content-Type: image/jpeg\r\n"},
         0,
         "image/jpeg",
         0,
         ProbeVerdict::kFollow},
        {{"HTTP/1.1 200 OK\r\n", "Content-Type: text/html\r\n"},
         200,
         "text/html",
         0,
         ProbeVerdict::kOther},
        // Out-of-range lengths are clamped, not undefined.
        {{"Content-Length: 99999999999\r\n"}, 0, "", INT32_MAX, ProbeVerdict::kFollow},
        {{"Content-Length: -99999999999\r\n"}, 0, "", INT32_MIN, ProbeVerdict::kFollow},
        {{"Content-Length: x\r\n"}, 0, "", 0, ProbeVerdict::kFollow},
        // A zero byte ends the line; the type is cut at 259 bytes.
        {{std::string("Content-Type: image/jpeg\0tail\r\n", 31)},
         0,
         "image/jpeg",
         0,
         ProbeVerdict::kFollow},
    };
    for (const Case& c : cases) {
        // The trace names a row by its first line, so each row needs at least one.
        SCOPED_TRACE(testing::Message() << c.lines.front());
        ProbeResult result;
        for (const std::string& line : c.lines) {
            ReadProbeHeaderLine(line, result);
        }
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.contentType, c.type);
        EXPECT_EQ(result.contentLength, c.length);
        // The status is judged before the type: the 302 row holds "image/jpeg" and is still
        // kFollow.
        EXPECT_EQ(JudgeProbe(result), c.verdict);
    }
    ProbeResult longType;
    // The limit counts the bytes after the 14 of "Content-Type: ", so 259 of the 400 remain.
    ReadProbeHeaderLine("Content-Type: " + std::string(400, 'x') + "\r\n", longType);
    EXPECT_EQ(longType.contentType.size(), kMaxContentType);
}

TEST(RecentRequests, OneRequestPerItemWithinHalfASecond) {
    using namespace std::chrono_literals;
    // Any fixed start will do, since the window is judged by differences only. Passing the time
    // with each click keeps the clock out of the test.
    const RecentRequests::Clock::time_point t0{};
    struct Click {
        const wchar_t* id;
        std::chrono::milliseconds at;
        bool repeated;
    };
    // A repeat does not move the stored time: the click at 499 ms is measured from 0, not from
    // 400, and the one at 500 ms is accepted because exactly 500 ms is no longer a repeat. From
    // then on "12" counts from 500.
    const Click clicks[] = {
        {L"12", 0ms, false},    {L"12", 400ms, true},  // 400 ms: one task
        {L"13", 450ms, false},  {L"12", 499ms, true}, {L"12", 500ms, false},
        {L"12", 1100ms, false},  // 600 ms after the last accepted: two tasks
        {L"13", 1100ms, false},
    };
    RecentRequests recent;
    for (const Click& click : clicks) {
        EXPECT_EQ(recent.IsRepeatedClick(click.id, t0 + click.at), click.repeated)
            << click.id << " at " << click.at.count();
    }
    // Old entries are thinned on every click.
    EXPECT_EQ(recent.Size(), 2u);
    // Both stored entries date from 1100 ms, so this click sweeps them out and leaves only "14".
    EXPECT_FALSE(recent.IsRepeatedClick(L"14", t0 + 5000ms));
    EXPECT_EQ(recent.Size(), 1u);
    recent.Clear();
    // Only 1 ms after the last accepted click this would be a repeat, had Clear not dropped the
    // entry.
    EXPECT_FALSE(recent.IsRepeatedClick(L"14", t0 + 5001ms));
}

}  // namespace
}  // namespace vexa::pictures
