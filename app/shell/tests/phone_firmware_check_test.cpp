// The phone firmware check against the simulated firmware interface: version texts, channel
// keys, the manifest query with its statuses, faults, proxy use and time-outs, the whole check
// and the revision list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/shell/phone_firmware_check.h"
#include "common/settings_records.h"
#include "platform/base/text_convert.h"
#include "servicesim/services/firmware_service.h"
#include "settings/QLM.h"
#include "testsupport/free_port.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::shell {
namespace {

using servicesim::Fault;
using servicesim::kFirmwareInterface;

constexpr wchar_t kSamplePhone[] = L"Z1_V2.1.0_20140301";

// Sends the real queries to the service simulator, whose log and faults the tests use to see what
// was asked and to steer what comes back.
class FirmwareCheckTest : public test::ServiceSimulatorTest {
  protected:
    void SetUp() override {
        test::ServiceSimulatorTest::SetUp();
        // Manifest files are created below TEMP, so pointing it at the test's own folder keeps
        // them away from the user's real one.
        temp_.emplace("TEMP", folders_.root());
    }

    std::vector<servicesim::ServiceRequest> ManifestRequests() {
        return services_.Log().Matching("/", kFirmwareInterface);
    }

    static void SetProxy(int usage, const std::wstring& account, const std::wstring& password) {
        InternetSettings settings{};
        // The record starts zeroed because wstring::copy writes no terminator; the zeros behind
        // the copied text end it.
        settings.proxyUsage = usage;
        account.copy(settings.proxyAccount, 255);
        password.copy(settings.proxyPassword, 255);
        ASSERT_TRUE(QLM_SetInternetSettings(&settings));
    }

    std::optional<test::ScopedVariable> temp_;
};

TEST_F(FirmwareCheckTest, ParsesTheVersionOrLeavesTheRecordAlone) {
    FirmwareVersionInfo info;
    // The beta mark belongs to the channel key: the text before it is the official key Z1, and
    // with it the key is Z1_BETA.
    ASSERT_TRUE(ParseFirmwareVersion(L"Z1_BETA_V2.2.0_20140501", info));
    EXPECT_EQ(info.romVersion, L"Z1_BETA_V2.2.0_20140501");
    EXPECT_EQ(info.officialKey, L"Z1");
    EXPECT_EQ(info.betaKey, L"Z1_BETA");
    EXPECT_EQ(info.isBeta, 1);

    // A text that does not parse must leave the record at its defaults, not half filled.
    FirmwareVersionInfo untouched;
    EXPECT_FALSE(ParseFirmwareVersion(L"unknown build", untouched));
    EXPECT_TRUE(untouched.romVersion.empty());
    EXPECT_TRUE(untouched.officialKey.empty());
    EXPECT_EQ(untouched.isBeta, 0);
}

TEST_F(FirmwareCheckTest, TheOptionPicksTheChannelKey) {
    struct Case {
        int option;
        int isBeta;
        const wchar_t* key;
        int switched;
    };
    // Option 0 stays on the phone's own channel, 1 takes the official key and 2 the beta key.
    // `switched` is 1 just when the key belongs to the other channel, as with option 1 on a beta
    // phone.
    const Case cases[] = {
        {0, 0, L"Z1", 0},      {0, 1, L"Z1_BETA", 0}, {1, 0, L"Z1", 0},      {1, 1, L"Z1", 1},
        {2, 0, L"Z1_BETA", 1}, {2, 1, L"Z1_BETA", 0}, {7, 1, L"Z1_BETA", 0},  // out of range reads
                                                                              // as 0
    };
    for (const Case& c : cases) {
        // The option is read from the settings during the selection, so each case writes it first.
        WriteSettings("FirmwareUpdateOption=" + std::to_string(c.option) + "\n");
        const FirmwareVersionInfo info{L"v", L"Z1", L"Z1_BETA", c.isBeta};
        std::wstring key;
        // Starts at a value the function does not produce in these cases, so a result left unset
        // would show.
        int switched = -1;
        SelectFirmwareKey(info, key, switched);
        EXPECT_EQ(key, c.key) << c.option << " " << c.isBeta;
        EXPECT_EQ(switched, c.switched) << c.option << " " << c.isBeta;
    }
}

TEST_F(FirmwareCheckTest, AnOfferIsReadWithTheSiteAsRefererAndTheProgramsAgent) {
    FirmwareCheckResult offer;
    ASSERT_EQ(QueryFirmwareManifest(L"Z1", offer), FW_CHECK_NEWER);
    EXPECT_EQ(offer.version, L"Z1_V2.2.0_20140501");
    EXPECT_EQ(offer.releaseDate, L"2014-05-01");
    // The offer's address has to be complete, with the service's base address in front of the
    // path.
    EXPECT_EQ(offer.url,
              text::Utf8ToWide(services_.BaseAddress()) + L"/d/files/mobivane/firmware/update.zip");
    EXPECT_EQ(offer.description, L"1. 优化通话音质\n2. 提升待机时间\n3. 修复已知问题");
    EXPECT_EQ(offer.sizeBytes, static_cast<std::int32_t>(services_.Firmware().Archive().size()));

    const auto requests = ManifestRequests();
    // Asserted, not just expected, because the next lines index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("phonetype"), "Z1");
    EXPECT_EQ(requests[0].Header("referer"), services_.BaseAddress() + "/");
    EXPECT_EQ(requests[0].Header("user-agent"), "mobivane/2.1");
    EXPECT_FALSE(requests[0].viaProxy);

    // A key the service has no offer for is an ordinary answer and not a failure, and the record
    // stays empty.
    FirmwareCheckResult none;
    EXPECT_EQ(QueryFirmwareManifest(L"Q9", none), FW_CHECK_NONE);
    EXPECT_TRUE(none.version.empty());
}

TEST_F(FirmwareCheckTest, AnythingButACompleteAnswerWith200IsANetworkFailure) {
    // 206 is in the list because it is a success code for HTTP in general, but a partial manifest
    // must not be read as an offer.
    const Fault faults[] = {Fault::kPartial206, Fault::kNotFound404, Fault::kError500,
                            Fault::kClose};
    for (const Fault fault : faults) {
        services_.Faults().Set({fault, kFirmwareInterface});
        // A fresh record for each fault, so the empty version below cannot hide something left by
        // an earlier round.
        FirmwareCheckResult offer;
        EXPECT_EQ(QueryFirmwareManifest(L"Z1", offer), FW_CHECK_NETWORK_FAILED)
            << static_cast<int>(fault);
        EXPECT_TRUE(offer.version.empty());
    }
    // An empty answer with 200 is a manifest that offers nothing.
    services_.Faults().Set({Fault::kEmptyBody, kFirmwareInterface});
    FirmwareCheckResult offer;
    EXPECT_EQ(QueryFirmwareManifest(L"Z1", offer), FW_CHECK_NONE);

    // The fault is cleared before the service stops, so the failure that follows comes from the
    // missing connection alone.
    services_.Faults().Clear();
    services_.Stop();
    EXPECT_EQ(QueryFirmwareManifest(L"Z1", offer), FW_CHECK_NETWORK_FAILED);
}

TEST_F(FirmwareCheckTest, AStalledAnswerEndsAfterTheLowSpeedTimeout) {
    WriteSettings("[network]\nLowSpeedTimeout=1\n");
    services_.Faults().Set({Fault::kStall, kFirmwareInterface});
    const auto start = std::chrono::steady_clock::now();
    FirmwareCheckResult offer;
    EXPECT_EQ(QueryFirmwareManifest(L"Z1", offer), FW_CHECK_NETWORK_FAILED);
    // The limit is far above the configured one second, to leave room for a slow machine while
    // still proving that the time-out ended the query.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
        << "the stall itself never ends";
}

TEST_F(FirmwareCheckTest, AManifestThatCannotBeCreatedIsAFileFailure) {
    // TEMP names a regular file here, so no folder can be created below it. This variable lives
    // inside the test and hides the fixture's setting for that time.
    test::ScopedVariable temp("TEMP", folders_.WriteFile("not-a-folder", "x"));
    FirmwareCheckResult offer;
    EXPECT_EQ(QueryFirmwareManifest(L"Z1", offer), FW_CHECK_FILE_FAILED);
    // The manifest file is prepared before the service is asked; when that fails, no request goes
    // out.
    EXPECT_TRUE(ManifestRequests().empty());
}

TEST_F(FirmwareCheckTest, TheKeyIsEncodedInTheQueryAndNamesAPrivateFile) {
    // The key holds what could break a path or a query: slashes, a step to the parent folder, a
    // blank, separators and a character outside ASCII.
    const std::wstring key = L"Z1/../a b&q=中";
    FirmwareCheckResult offer;
    EXPECT_EQ(QueryFirmwareManifest(key, offer), FW_CHECK_NONE);
    const auto requests = ManifestRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("phonetype"), text::WideToUtf8(key));
    // The raw target is checked as well as the decoded value. An unescaped & would end the
    // parameter early, and the blank is sent as %20.
    EXPECT_NE(requests[0].target.find("phonetype=Z1%2F..%2Fa%20b%26q%3D%E4%B8%AD"),
              std::string::npos);

    const std::string folder = folders_.root() + "/VexaPhoneZunari-" + std::to_string(::getuid());
    // Slashes, the blank, &, = and the Chinese character each become one underscore while the dots
    // stay, so without a slash the name cannot lead out of the folder.
    EXPECT_EQ(FirmwareManifestPath(key), folder + "/Z1_.._a_b_q__.manifest");
    EXPECT_TRUE(std::filesystem::exists(folder + "/Z1_.._a_b_q__.manifest"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The folder carries the user's id in its name and is open to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FirmwareCheckTest, WithoutProxyUsageTheEnvironmentsProxyIsIgnored) {
    const test::RefusingTcpPort nothing;
    // The proxy named here refuses connections, so the query can succeed only by going to the
    // service directly.
    test::ScopedVariable proxy("http_proxy", "http://127.0.0.1:" + std::to_string(nothing.port()));
    SetProxy(0, L"", L"");
    FirmwareCheckResult offer;
    EXPECT_EQ(QueryFirmwareManifest(L"Z1", offer), FW_CHECK_NEWER);
}

TEST_F(FirmwareCheckTest, WithProxyUsageTheSystemProxyGetsTheAccount) {
    // The simulator serves as its own proxy, which lets its log tell whether a request came
    // through one.
    test::ScopedVariable proxy("http_proxy", services_.BaseAddress());
    SetProxy(1, L"user", L"pa:ss");
    FirmwareCheckResult offer;
    EXPECT_EQ(QueryFirmwareManifest(L"Z1", offer), FW_CHECK_NEWER);
    const auto requests = ManifestRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].viaProxy);
    // Basic credentials are joined with a colon before they are encoded. The password has a colon
    // of its own, which must survive, since the first one is the separator.
    EXPECT_EQ(requests[0].Header("proxy-authorization"), "Basic dXNlcjpwYTpzcw==");
}

TEST_F(FirmwareCheckTest, TheWholeCheckComparesTheOfferWithThePhone) {
    FirmwareVersionInfo phone;
    ASSERT_TRUE(ParseFirmwareVersion(kSamplePhone, phone));
    FirmwareCheckResult offer;
    int switched = -1;
    EXPECT_EQ(CheckPhoneFirmware(phone, offer, switched), FW_CHECK_NEWER);
    EXPECT_EQ(switched, 0);
    EXPECT_EQ(offer.version, L"Z1_V2.2.0_20140501");

    // The beta channel offers an older firmware: nothing, also when switched.
    WriteSettings("FirmwareUpdateOption=2\n");
    // `switched` is still set to 1 although there is no offer, so it tells about the channel and
    // not about the result.
    EXPECT_EQ(CheckPhoneFirmware(phone, offer, switched), FW_CHECK_NONE);
    EXPECT_EQ(switched, 1);

    // The same version is not newer.
    WriteSettings("");
    // Empty settings return the choice to the phone's own channel, where the offer is replaced by
    // the very version the phone has.
    services_.Firmware().SetOffer("Z1", servicesim::FirmwareOffer{"Z1_V2.1.0_20140301", "", "", 1});
    EXPECT_EQ(CheckPhoneFirmware(phone, offer, switched), FW_CHECK_NONE);
}

TEST_F(FirmwareCheckTest, TheRevisionListLandsInTheProgramFolder) {
    // The call returns nothing, so the test judges it by the file it leaves and by the single
    // request in the log.
    FetchVersionReviseFile();
    EXPECT_EQ(test::TempFolders::ReadFile(folders_.programFolder() + "/PhoneVersionRevise.txt"),
              services_.Firmware().RevisionList());
    const auto requests = services_.Log().Matching(servicesim::kRevisionListPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("user-agent"), "mobivane/2.1");
}

}  // namespace
}  // namespace vexa::shell
