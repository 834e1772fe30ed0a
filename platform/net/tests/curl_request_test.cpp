// The program's HTTP request against the simulated download server: whole and ranged
// answers, a server that ignores the range, error answers whose pages never reach the body,
// a redirect to a local file, and the proxy of the settings.
#include "platform/net/curl_request.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/service_simulator_fixture.h"

namespace vexa::net {
namespace {

using servicesim::Fault;

// Accepts everything and keeps each status given to Begin, so a test sees how often it was called
// as well as with what.
class RecordedBody : public ResponseBody {
  public:
    bool Begin(long status) override {
        statuses.push_back(status);
        return true;
    }
    bool Write(const char* data, std::size_t size) override {
        bytes.append(data, size);
        return true;
    }
    std::vector<long> statuses;
    std::string bytes;
};

class CurlRequestTest : public test::ServiceSimulatorTest {
  protected:
    // libcurl's global set-up runs once for the suite, before a test opens a handle.
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    static void TearDownTestSuite() { curl_global_cleanup(); }

    std::string Address(const std::string& path) const { return services_.BaseAddress() + path; }

    // Performs a GET of path from offset; the status it answered.
    long Fetch(const std::string& path, std::uint64_t offset, RecordedBody& body, bool& ok) {
        // A new request each time, so no range or receiver carries over from an earlier fetch.
        CurlRequest request;
        EXPECT_TRUE(request.Open(Address(path)));
        request.SetResumeFrom(offset);
        request.SetBody(&body);
        // No answer has status -1, so a Perform that stored nothing would show.
        long status = -1;
        ok = request.Perform(&status);
        return status;
    }

    const std::string kApk = std::string(servicesim::kDownloadApkFolder) + "org.sample.notes.apk";
};

TEST_F(CurlRequestTest, WholeAndRangedAnswersWithTheProgramsAgentAndReferer) {
    const std::string file = services_.Downloads().File(kApk);
    // The ranged requests below start at byte 3000, so the file must be longer for a rest to
    // exist.
    ASSERT_GT(file.size(), 3000u);

    CurlRequest request;
    const std::string address = Address(kApk);
    // Goes through the wide overload of Open; Fetch uses the narrow one.
    ASSERT_TRUE(request.Open(std::wstring(address.begin(), address.end())));
    request.SetReferer("http://maker.invalid/");
    RecordedBody whole;
    request.SetBody(&whole);
    long status = 0;
    EXPECT_TRUE(request.Perform(&status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(whole.statuses, std::vector<long>{200});
    // Compared inside EXPECT_TRUE, so a mismatch does not print the whole file.
    EXPECT_TRUE(whole.bytes == file);
    const auto first = services_.Log().Matching(kApk);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Header("user-agent"), "mobivane/2.1");
    EXPECT_EQ(first[0].Header("referer"), "http://maker.invalid/");
    EXPECT_EQ(first[0].Header("range"), "");

    RecordedBody rest;
    bool ok = false;
    EXPECT_EQ(Fetch(kApk, 3000, rest, ok), 206);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rest.statuses, std::vector<long>{206});
    EXPECT_TRUE(rest.bytes == file.substr(3000));
    // The log now holds both requests for this path, and the last is the ranged one.
    EXPECT_EQ(services_.Log().Matching(kApk).back().Header("range"), "bytes=3000-");

    // The server now answers the same range with 200 and the whole file. That must count as a
    // success, with Begin told 200 so that a receiver can start over.
    services_.Downloads().SetIgnoreRange(true);
    RecordedBody again;
    EXPECT_EQ(Fetch(kApk, 3000, again, ok), 200);
    EXPECT_TRUE(ok);
    EXPECT_EQ(again.statuses, std::vector<long>{200});
    EXPECT_TRUE(again.bytes == file);
}

TEST_F(CurlRequestTest, ErrorAnswersAndLocalRedirectsNeverReachTheBody) {
    struct Case {
        const char* what;
        std::string path;
        Fault fault;
        long status;
    };
    // Two mechanisms are covered: OnWrite refuses the 404 and 500 answers, while libcurl itself
    // declines to follow the redirect to a local file, which leaves 302 as the last status.
    const std::vector<Case> cases = {
        {"missing file", "/store/apk/none.apk", Fault::kNone, 404},
        {"server error", kApk, Fault::kError500, 500},
        {"forced 404", kApk, Fault::kNotFound404, 404},
        {"redirect to file://", servicesim::kDownloadFileRedirectPath, Fault::kNone, 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on each pass, so kNone also replaces the fault of the case before.
        services_.Faults().Set({c.fault, ""});
        RecordedBody body;
        // Starts as true so that the check below shows Perform's own result.
        bool ok = true;
        EXPECT_EQ(Fetch(c.path, 0, body, ok), c.status);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(body.statuses.empty());
        EXPECT_TRUE(body.bytes.empty());
    }
    services_.Faults().Clear();
}

TEST_F(CurlRequestTest, GoesThroughTheProxyOnlyWhenTheSettingsSaySo) {
    // The simulator serves as the proxy too, so both passes reach it and succeed; only viaProxy
    // tells them apart. The variable is set in both, which shows that usage 0 keeps it out.
    test::ScopedVariable system("http_proxy", services_.BaseAddress());
    for (const int usage : {0, 1}) {
        SCOPED_TRACE(usage);
        WriteSettings("[internet]\nProxyUsage=" + std::to_string(usage) + "\n");
        // Emptied so that the single entry expected below belongs to this pass.
        services_.Log().Clear();
        RecordedBody body;
        bool ok = false;
        Fetch(kApk, 0, body, ok);
        EXPECT_TRUE(ok);
        const auto log = services_.Log().Matching(kApk);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].viaProxy, usage == 1);
    }
}

TEST_F(CurlRequestTest, NoAddressesButTheWebs) {
    CurlRequest request;
    // Open only stores the address and succeeds; the limit to web protocols takes effect in
    // Perform.
    ASSERT_TRUE(request.Open("file:///etc/hostname"));
    RecordedBody body;
    request.SetBody(&body);
    long status = -1;
    EXPECT_FALSE(request.Perform(&status));
    // No HTTP answer arrived, so the -1 is replaced by 0.
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(body.bytes.empty());
}

}  // namespace
}  // namespace vexa::net
