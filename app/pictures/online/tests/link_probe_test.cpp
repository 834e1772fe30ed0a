// The probe against the service simulator's wallpaper site: what each kind of link answers,
// that only the headers are read, and that nothing but http and https is asked.
#include "app/pictures/online/link_probe.h"

#include <gtest/gtest.h>

#include <chrono>

#include "servicesim/service_simulator.h"

namespace vexa::pictures {
namespace {

using servicesim::ServiceSimulator;
using servicesim::WallpaperSiteService;

// GoogleTest builds a new fixture object for each test, so no test shares its simulator object
// with another.
class LinkProbeTest : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test probes a simulator that
    // did not start.
    void SetUp() override { ASSERT_TRUE(services_.Start()); }
    std::string Address(const std::string& target) const {
        return services_.BaseAddress() + target;
    }
    ServiceSimulator services_;
};

TEST_F(LinkProbeTest, ReadsEachKindOfLinkOfTheSite) {
    const auto picture = static_cast<std::int32_t>(WallpaperSiteService::SamplePicture().size());
    const auto package = static_cast<std::int32_t>(WallpaperSiteService::SamplePackage().size());
    struct Case {
        const char* target;
        int status;
        const char* type;
        std::int32_t length;
        ProbeVerdict verdict;
    };
    // A length of -1 means that the row does not check it. The "typed" row stays kOther because ";
    // q=1" is part of the stored type, and the "lower" row because its type was never read,
    // although its length was.
    const Case cases[] = {
        {"/wallpaper?imgid=12&name=sea&ext=jpg", 200, "image/jpeg", picture,
         ProbeVerdict::kWallpaper},
        {"/wallpaper/typed?imgid=14&name=dawn&ext=jpg", 200, "image/jpeg; q=1", picture,
         ProbeVerdict::kOther},
        {"/wallpaper/lower?imgid=15&name=dusk&ext=jpg", 200, "", picture, ProbeVerdict::kOther},
        {"/wallpaper/app?apkid=31&name=Skyline", 200, "application/vnd.android.package-archive",
         package, ProbeVerdict::kPackage},
        {"/wallpaper/moved", 0, "text/html; charset=utf-8", -1, ProbeVerdict::kFollow},
        {"/wallpaper/about.html", 200, "text/html", -1, ProbeVerdict::kOther},
        {"/no/such/page", 0, "text/html; charset=utf-8", -1, ProbeVerdict::kFollow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const ProbeResult result = ProbeLink(Address(c.target));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.contentType, c.type);
        if (c.length >= 0) {
            EXPECT_EQ(result.contentLength, c.length);
        }
        EXPECT_EQ(JudgeProbe(result), c.verdict);
    }
    // The moved link was not followed: only the one request reached the site.
    EXPECT_EQ(services_.Log().Matching("/wallpaper/moved").size(), 1u);
}

TEST_F(LinkProbeTest, StopsAfterTheHeadersOfALargeAnswer) {
    // The size is shifted as a std::size_t; the expected length, 512 << 20 = 536870912, still fits
    // the 32-bit contentLength without being clamped.
    services_.Downloads().AddPatternFile("/store/wallpaper/huge.jpg", std::size_t{512} << 20);
    const auto start = std::chrono::steady_clock::now();
    const ProbeResult result = ProbeLink(Address("/store/wallpaper/huge.jpg"));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.contentLength, 512 << 20);
    // 512 MiB read in full would take far longer than the headers.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The probe's protocol list makes libcurl refuse these schemes before a header arrives, so the
// result keeps its defaults. The gopher address aims at the simulator's own port, where a request
// that did go out could show up in the log.
TEST_F(LinkProbeTest, AsksNothingButHttp) {
    for (const std::string& address :
         {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/x"),
          std::string("gopher://127.0.0.1:") + std::to_string(services_.Port()) + "/x"}) {
        const ProbeResult result = ProbeLink(address);
        // Status 0 alone proves little, as a failed connection gives it too; the log count after
        // the loop is the other half of the check.
        EXPECT_EQ(result.status, 0) << address;
        EXPECT_TRUE(result.contentType.empty()) << address;
    }
    EXPECT_EQ(services_.Log().Count(), 0u);
}

TEST_F(LinkProbeTest, DoesNotWaitForABodyThatStalls) {
    services_.Faults().Set({servicesim::Fault::kStall, "/wallpaper"});
    const auto start = std::chrono::steady_clock::now();
    // The overall limit is raised to 120 s so that it lies well beyond the 60 s checked below. A
    // return before that must come from the end of the headers, not from the time-out.
    const ProbeResult result =
        ProbeLink(Address("/wallpaper?imgid=12&name=sea&ext=jpg"), ProbeLimits{5, 120});
    // This verdict would also hold after a time-out, because ProbeLink returns whatever headers it
    // has read; only the elapsed time tells the two apart.
    EXPECT_EQ(JudgeProbe(result), ProbeVerdict::kWallpaper);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60))
        << "not the overall limit";
}

}  // namespace
}  // namespace vexa::pictures
