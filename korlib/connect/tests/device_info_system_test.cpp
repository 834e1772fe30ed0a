// The device information against the phone simulator: what each refresh asks, what it
// keeps, and what the getters make of it.
#include "korlib/connect/device_info_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/simulator.h"

namespace {

using vexa::phonesim::DeviceProfile;
using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::PhoneStore;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;
using vexa::phonesim::SimCard;
using vexa::phonesim::SimulatorOptions;
using vexa::phonesim::WireWriter;

constexpr const char* kAddress = "127.0.0.82";

// SetProfile decides what the simulated phone answers, a refresh fetches it over Channel(), and
// Asked() shows which requests that took.
class DeviceInfoSystemTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(simulator_.Start()); }

    void SetProfile(const DeviceProfile& profile) {
        // Held until the function returns, so the simulator cannot read a half-replaced profile
        // while it answers a request.
        const auto lock = simulator_.Store().Lock();
        simulator_.Store().device = profile;
    }
    // The (module, operation) of every request the phone received, in order.
    std::vector<std::pair<int, int>> Asked() {
        std::vector<std::pair<int, int>> asked;
        for (const Request& request : simulator_.Requests().All()) {
            asked.emplace_back(request.header.module, request.header.operation);
        }
        return asked;
    }
    TDeviceInfoSystemImpl Info() const { return TDeviceInfoSystemImpl(); }
    // Built anew for each call, because the port is known only once SetUp has started the
    // simulator.
    vexa::platform::SocketEndpoint Channel() const {
        return vexa::platform::SocketEndpoint::Tcp(kAddress, simulator_.ProtocolPort());
    }

    PhoneSimulator simulator_{SimulatorOptions{kAddress, 0}};
};

TEST_F(DeviceInfoSystemTest, KeepsWhatThePhoneTellsAndNothingBefore) {
    TDeviceInfoSystemImpl info = Info();
    int major = 0;
    int minor = 0;
    int size[2] = {-1, -1};
    EXPECT_TRUE(info.GetServiceVersion(&major, &minor));
    // Folds both numbers into one check: 200 is version 2.0, what the object reports before any
    // refresh.
    EXPECT_EQ(major * 100 + minor, 200);
    EXPECT_STREQ(info.GetDeviceType(), L"");
    EXPECT_FALSE(info.GetScreenSize(size));
    EXPECT_FALSE(info.IsDualSim());
    EXPECT_TRUE(info.IsSimReady());
    EXPECT_EQ(info.GetPlatformType(), 3);

    DeviceProfile profile;
    profile.serviceVersion = "3.12";
    profile.companionVersion = "2.1.0-Beta";
    profile.androidVersion = "4.4.2";
    profile.screenSize = "800:480";
    profile.deviceId = "860123456789012";
    profile.deviceType = "\xE7\xA5\x96\xE7\xBA\xB3 Z1";  // 祖纳 Z1
    profile.firmwareVersion = "Z1_V2.1.0";
    // Lower case on purpose: the state is compared without regard to case, so this phone counts as
    // ready with one SIM.
    profile.simState = "ok";
    SetProfile(profile);

    ASSERT_TRUE(info.RefreshServiceVersion(Channel()));
    ASSERT_TRUE(info.RefreshCompanionVersion(Channel()));
    ASSERT_TRUE(info.RefreshDeviceInfo(Channel()));
    // RefreshDeviceInfo makes the last two requests, the device's details and then its platform
    // value. No SIM list follows, as the state is not dual.
    EXPECT_EQ(Asked(), (std::vector<std::pair<int, int>>{{19, 10}, {54, 1}, {19, 16}, {19, 54}}));
    info.GetServiceVersion(&major, &minor);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 12);
    EXPECT_EQ(info.CompanionVersion(), L"2.1.0-Beta");
    EXPECT_STREQ(info.GetAndroidVersion(), L"4.4.2");
    EXPECT_STREQ(info.GetDeviceId(), L"860123456789012");
    EXPECT_STREQ(info.GetDeviceType(), L"\u7956\u7EB3 Z1");
    EXPECT_STREQ(info.GetFirmwareVersion(), L"Z1_V2.1.0");
    ASSERT_TRUE(info.GetScreenSize(size));
    // The phone's "800:480" comes out with 480 first and 800 second.
    EXPECT_EQ(size[0], 480);
    EXPECT_EQ(size[1], 800);
    EXPECT_FALSE(info.IsDualSim());
    EXPECT_TRUE(info.IsSimReady());
    // With a single ready SIM the mask is 1 although no list was asked for, which is why slot 1
    // has no name.
    EXPECT_EQ(info.GetSimMask(), 1);
    EXPECT_EQ(info.GetSimName(1), L"");
    EXPECT_EQ(info.GetPlatformType(), 0);
}

TEST_F(DeviceInfoSystemTest, SimStateDecidesTheSimFlagsAndTheListRequest) {
    const struct {
        const char* state;
        std::vector<SimCard> cards;
        bool dual;
        bool ready;
        int mask;
        std::wstring firstName;
        std::wstring secondName;
    } cases[] = {
        {"OK", {}, false, true, 1, L"", L""},
        {"FaiLED", {}, false, false, 0, L"", L""},
        {"DUAL", {}, true, true, 0, L"", L""},
        {"DUAL", {{"CMCC", 2}}, true, true, 2, L"", L"CMCC"},
        {"DUAL", {{"CMCC", 1}, {"CU", 2}}, true, true, 3, L"CMCC", L"CU"},
        // a slot listed twice keeps its first name and counts once
        {"DUAL", {{"CT", 1}, {"again", 1}}, true, true, 1, L"CT", L""},
    };
    // Bit 0 of the mask stands for slot 1 and bit 1 for slot 2: a card in slot 2 alone gives 2,
    // cards in both give 1 + 2 = 3. A dual phone that lists no cards has mask 0 yet still counts
    // as ready.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " with " + std::to_string(c.cards.size()));
        DeviceProfile profile;
        profile.simState = c.state;
        profile.sims = c.cards;
        SetProfile(profile);
        // Without this, Asked() would also count the requests of the rows before. The new info
        // object likewise keeps one row's SIM names out of the next.
        simulator_.Requests().Clear();
        TDeviceInfoSystemImpl info = Info();
        ASSERT_TRUE(info.RefreshDeviceInfo(Channel()));
        EXPECT_EQ(info.IsDualSim(), c.dual);
        EXPECT_EQ(info.IsSimReady(), c.ready);
        EXPECT_EQ(info.GetSimMask(), c.mask);
        EXPECT_EQ(info.GetSimName(1), c.firstName);
        EXPECT_EQ(info.GetSimName(2), c.secondName);
        EXPECT_EQ(Asked().size(), c.dual ? 3u : 2u);  // the list is asked for dual SIM only
    }
}

TEST_F(DeviceInfoSystemTest, APhoneWithoutPlatformValueEndsTheRefreshThere) {
    DeviceProfile profile;
    profile.simState = "DUAL";
    profile.sims = {{"CMCC", 1}};
    // With no platform value to give, the second request fails. The refresh stops there, so the
    // SIM list is never asked for although the state is "DUAL".
    profile.platformValue.reset();
    SetProfile(profile);
    TDeviceInfoSystemImpl info = Info();
    EXPECT_FALSE(info.RefreshDeviceInfo(Channel()));
    EXPECT_EQ(Asked(), (std::vector<std::pair<int, int>>{{19, 16}, {19, 54}}));
    EXPECT_EQ(info.GetPlatformType(), 3);
    EXPECT_STREQ(info.GetDeviceType(), L"Z1");  // what came before the failure stays

    profile.platformValue = 7;
    SetProfile(profile);
    ASSERT_TRUE(info.RefreshDeviceInfo(Channel()));
    // An answer of 7 lets the refresh succeed, but the getter reports 3, the same as before any
    // refresh.
    EXPECT_EQ(info.GetPlatformType(), 3);
}

TEST_F(DeviceInfoSystemTest, BadVersionAnswersLeaveTheVersionsAsTheyWere) {
    const struct {
        const char* name;
        std::string body;
    } serviceAnswers[] = {
        {"no dot", WireWriter().Text("OK").Text("5").Take()},
        {"not OK", WireWriter().Text("NO").Text("5.1").Take()},
        {"nothing", ""},
    };
    // One object takes all the bad answers in turn, so a version wrongly kept from one of them
    // would still show in the next check.
    TDeviceInfoSystemImpl info = Info();
    for (const auto& answer : serviceAnswers) {
        SCOPED_TRACE(answer.name);
        // Takes the place of the simulator's own answer for the service version. The body is
        // copied into the handler, which stays registered after this round of the loop.
        simulator_.Handlers().Register(module_system, kServiceVersionOperation,
                                       [body = answer.body](const Request&, PhoneStore&) {
                                           return Reply{1, 2, body};
                                       });
        EXPECT_FALSE(info.RefreshServiceVersion(Channel()));
        int major = 0;
        int minor = 0;
        info.GetServiceVersion(&major, &minor);
        EXPECT_EQ(major * 100 + minor, 200);
    }

    DeviceProfile profile;
    // An empty version text counts as a failed refresh, even though the phone did answer.
    profile.companionVersion = "";
    SetProfile(profile);
    EXPECT_FALSE(info.RefreshCompanionVersion(Channel()));

    // A separate object for a port where the connection itself fails: each of the three refreshes
    // must report that as false.
    TDeviceInfoSystemImpl unreachable;
    const auto nobody = vexa::platform::SocketEndpoint::Tcp(kAddress, 1);  // nothing listens
    EXPECT_FALSE(unreachable.RefreshServiceVersion(nobody));
    EXPECT_FALSE(unreachable.RefreshCompanionVersion(nobody));
    EXPECT_FALSE(unreachable.RefreshDeviceInfo(nobody));
}

}  // namespace
