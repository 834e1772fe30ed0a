// The session queries against the simulated phone, through a Wi-Fi session that the device
// library opens and makes current.
#include "app/ui/phone_session_queries.h"

#include <gtest/gtest.h>

#include <string>

#include "app/ui/device_operation_guard.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/simulator.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::SimulatorOptions;

constexpr const char* kPhoneAddress = "127.0.0.121";

class PhoneSessionQueries : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(phone_.Start());
        ASSERT_TRUE(phone_.Discovery().Start(kPhoneAddress, 0));
        // No bridge program: the library leaves every bridge server alone.
        folders_.WriteFile(
            "program/Korlib.ini",
            "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                std::to_string(phone_.ProtocolPort()) + "\n[discovery]\nAddress=" + kPhoneAddress +
                "\nPort=" + std::to_string(phone_.Discovery().Port()) +
                "\n[handoff]\nPort=" + std::to_string(vexa::test::FreeTcpPort()) + "\n");
    }
    void TearDown() override { korCleanup(); }

    // Opens a Wi-Fi session with the simulated phone; the library makes it current.
    vexa::TSession* OpenCurrentSession() {
        vexa::IConnectionManager* bridge = korInitialize();
        if (!bridge) {
            return nullptr;
        }
        int error = 0;
        return bridge->OpenWifiSession(L"1234", &error);
    }

    void SetServiceVersion(const std::string& version) {
        const auto lock = phone_.Store().Lock();
        phone_.Store().device.serviceVersion = version;
    }

    PhoneSimulator phone_{SimulatorOptions{kPhoneAddress, 0}};
};

TEST_F(PhoneSessionQueries, AnswerFromTheConnectedSession) {
    SetServiceVersion("3.2");
    DeviceGuardState frame;
    ASSERT_NE(OpenCurrentSession(), nullptr);
    const std::size_t openBefore = ProtectionRecords().Count();

    EXPECT_TRUE(IsDeviceConnected());
    vexa::TMediaMsgSystem* messages = GetMmsSystem();
    EXPECT_NE(messages, nullptr);
    EXPECT_EQ(GetMmsSystem(), messages) << "the session's own system, made once";
    bool aboveOne = false;
    EXPECT_EQ(IsServiceMajorVersionAboveOne(aboveOne), 1);
    EXPECT_TRUE(aboveOne);

    EXPECT_EQ(ProtectionRecords().Count(), openBefore) << "every query ended its operation";
    EXPECT_TRUE(frame.IsIdle());
}

TEST_F(PhoneSessionQueries, AServiceOfMajorVersionOneIsNotAboveOne) {
    SetServiceVersion("1.9");
    DeviceGuardState frame;
    ASSERT_NE(OpenCurrentSession(), nullptr);
    bool aboveOne = true;
    EXPECT_EQ(IsServiceMajorVersionAboveOne(aboveOne), 1);
    EXPECT_FALSE(aboveOne);
}

TEST_F(PhoneSessionQueries, AClosedSessionIsNotConnectedAndKeepsTheVersionAnswer) {
    DeviceGuardState frame;
    vexa::TSession* session = OpenCurrentSession();
    ASSERT_NE(session, nullptr);
    session->Close();  // stays current until the library releases it

    EXPECT_FALSE(IsDeviceConnected());
    bool aboveOne = true;
    EXPECT_EQ(IsServiceMajorVersionAboveOne(aboveOne), 1);
    EXPECT_TRUE(aboveOne) << "left as it was";
}

TEST_F(PhoneSessionQueries, AnswerNothingWithoutASessionOrWhenTheGuardRefuses) {
    const auto expectNothing = [](const char* why) {
        SCOPED_TRACE(why);
        EXPECT_FALSE(IsDeviceConnected());
        EXPECT_EQ(GetMmsSystem(), nullptr);
        bool aboveOne = true;
        EXPECT_EQ(IsServiceMajorVersionAboveOne(aboveOne), 0);
        EXPECT_TRUE(aboveOne);
    };
    {
        DeviceGuardState frame;
        expectNothing("no device library");
        ASSERT_NE(korInitialize(), nullptr);
        expectNothing("no session");
    }
    ASSERT_NE(OpenCurrentSession(), nullptr);
    expectNothing("no main frame");
    DeviceGuardState frame;
    frame.ForbidOperations();
    expectNothing("a disconnect under way");
    frame.AllowOperations();
    EXPECT_TRUE(IsDeviceConnected());
}

}  // namespace
