// The update check against the simulated download server: what each manifest gives, what is
// sent, and the proxy.
#include <gtest/gtest.h>

#include <filesystem>

#include "outside/jotter/jotter.h"
#include "servicesim/service_simulator.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"
#include "updater/vernix/vernix.h"

namespace vexa::vernix {
namespace {

using servicesim::kUpdateFolder;

// Calls the library's public check against a simulated download server and compares the result
// codes, the output texts, the recorded requests and the log. SetUp starts the server and the log
// and clears the proxy, and TearDown undoes the first two. Address turns a manifest name into a
// full wide address, and Check runs the library on the fixture's own buffers. The tests then vary
// the manifest, the running version, the proxy and whether a server is there at all.
class VernixCheckTest : public test::TempFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(services_.Start());
        ASSERT_EQ(LOG_Init(), 1);
        // The proxy setting stays in the library between calls, so it is cleared here to keep one
        // test's proxy out of the next.
        libVernix_SetProxyInfo(L"", L"");
    }
    void TearDown() override {
        LOG_Free();
        services_.Stop();
    }

    std::wstring Address(const std::string& manifest) const {
        const std::string url = services_.BaseAddress() + kUpdateFolder + manifest;
        return std::wstring(url.begin(), url.end());
    }

    std::int32_t Check(const std::string& manifest, const wchar_t* running = L"1.0.1.0") {
        std::fill(std::begin(version_), std::end(version_), L'\0');
        return libVernix_Check(running, Address(manifest).c_str(), version_, url_, desc_);
    }

    // Joins all files of the log folder, so the tests do not depend on a log file's name.
    std::string LogText() const {
        std::string text;
        for (const auto& file :
             std::filesystem::directory_iterator(folders_.programFolder() + "/log")) {
            text += test::TempFolders::ReadFile(file.path());
        }
        return text;
    }

    servicesim::ServiceSimulator services_;
    wchar_t version_[kVernixVersionChars]{};
    wchar_t url_[kVernixUrlChars]{};
    wchar_t desc_[kVernixDescChars]{};
};

TEST_F(VernixCheckTest, ANewerManifestOffersTheSignedSamplePackage) {
    ASSERT_EQ(Check("manifest.xml"), LVSC_NEW_VERSION);
    EXPECT_EQ(std::wstring(version_), L"1.0.2.0");
    // The expected address is the package folder followed by the package's file name.
    const std::string url = services_.BaseAddress() + servicesim::kUpdatePackageFolder +
                            servicesim::kSampleUpdatePackage;
    EXPECT_EQ(std::wstring(url_), std::wstring(url.begin(), url.end()));
    EXPECT_EQ(std::wstring(desc_), L"1. 修复已知问题\n2. 提升连接速度");
    const auto requests = services_.Log().Matching(std::string(kUpdateFolder) + "manifest.xml");
    // Exactly one request means that a successful check neither repeats nor probes first.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("user-agent"), "mobivane-agent/1.0");
    EXPECT_FALSE(requests[0].viaProxy);
}

TEST_F(VernixCheckTest, EachManifestGivesItsResult) {
    // A manifest that arrives but cannot be used is a bad manifest; one that does not arrive with
    // status 200 is an internet error. The moved one belongs to the second kind because redirects
    // are not followed.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"manifest_same.xml", LVSC_UP_TO_DATE},        {"manifest_broken.xml", LVSC_BAD_MANIFEST},
        {"manifest_nobase.xml", LVSC_BAD_MANIFEST},    {"manifest_moved.xml", LVSC_INTERNET_ERROR},
        {"manifest_missing.xml", LVSC_INTERNET_ERROR},
    };
    for (const auto& [manifest, result] : cases) {
        // The marker is renewed for each manifest, and the library is called directly because
        // Check would wipe it.
        wcscpy(version_, L"untouched");
        EXPECT_EQ(libVernix_Check(L"1.0.1.0", Address(manifest).c_str(), version_, url_, desc_),
                  result)
            << manifest;
        EXPECT_EQ(std::wstring(version_), L"untouched") << manifest;
    }
    EXPECT_EQ(Check("manifest.xml", L"1.0.3.0"), LVSC_UP_TO_DATE);
    // The result codes do not give the reason, so the log is searched for the download failure and
    // the XML error.
    const std::string log = LogText();
    EXPECT_NE(log.find("download manifest failed."), std::string::npos);
    EXPECT_NE(log.find("Syntax Error in XML Document"), std::string::npos);
}

TEST_F(VernixCheckTest, TheProxyCarriesTheCheckAndCredentialsNeedAProxy) {
    // The simulator's own port doubles as the proxy, so both ways of reaching it end up in one
    // request log.
    const std::string proxy = "127.0.0.1:" + std::to_string(services_.Port());
    libVernix_SetProxyInfo(std::wstring(proxy.begin(), proxy.end()).c_str(), L"user:secret");
    ASSERT_EQ(Check("manifest.xml"), LVSC_NEW_VERSION);
    // Credentials without a proxy must be dropped: the second request has to arrive directly and
    // without the header.
    libVernix_SetProxyInfo(L"", L"user:secret");
    ASSERT_EQ(Check("manifest.xml"), LVSC_NEW_VERSION);
    const auto requests = services_.Log().Matching(std::string(kUpdateFolder) + "manifest.xml");
    // Checked before indexing; entry 0 is the request through the proxy and entry 1 the direct
    // one.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].viaProxy);
    EXPECT_EQ(requests[0].Header("proxy-authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_FALSE(requests[1].viaProxy);
    EXPECT_EQ(requests[1].Header("proxy-authorization"), "");
}

TEST_F(VernixCheckTest, NoServerIsAnInternetError) {
    // Must stay in scope until the check is done, because it provides the port that refuses
    // connections.
    const test::RefusingTcpPort closed;
    ASSERT_NE(closed.port(), 0);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(closed.port()) + kUpdateFolder + "manifest.xml";
    EXPECT_EQ(libVernix_Check(L"1.0.1.0", std::wstring(url.begin(), url.end()).c_str(), version_,
                              url_, desc_),
              LVSC_INTERNET_ERROR);
}

}  // namespace
}  // namespace vexa::vernix
