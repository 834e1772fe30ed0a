// The notice program's look at the phone: Debian's adb server with whole simulated phones,
// the device library's connection manager, and the simulated firmware interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/korlib.h"
#include "common/session.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "notice/notavo/notavo_phone.h"
#include "phonesim/device/simulated_device.h"
#include "servicesim/service_simulator.h"
#include "testsupport/service_simulator_fixture.h"

namespace {

using vexa::notice::NotavoPhone;
using vexa::phonesim::SimulatedDevice;
using vexa::phonesim::SimulatedDeviceOptions;

// Joins an adb server, simulated phones and simulated services for each test. A test attaches its
// phones first and then calls korInitialize, and TearDown ends the library.
class NotavoPhoneTest : public korlib_test::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Started before the settings are written, because ServiceSettingsLines makes its lines
        // from services_.
        ASSERT_TRUE(services_.Start());
        folders_.WriteFile("program/Mobivane.ini",
                           "[config]\n" + vexa::test::ServiceSettingsLines(services_));
        temp_.emplace("TEMP", folders_.root());
        // A fatal failure inside a helper leaves only the helper; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(PrepareUsbSession());
    }
    void TearDown() override {
        // The library is ended first, while the phones and services it may still be using exist.
        korCleanup();
        devices_.clear();
        services_.Stop();
        temp_.reset();
    }

    // A whole simulated phone of the maker with the given model and firmware, attached.
    SimulatedDevice& Attach(const char* model, const char* firmware) {
        SimulatedDeviceOptions options;
        options.fileRoot = folders_.root() + "/phone" + std::to_string(devices_.size());
        std::filesystem::create_directories(options.fileRoot);
        // The last part of the address is 191 for the first phone and 192 for the second. It holds
        // for nine phones; a tenth would give 1910, which is out of range.
        options.companionAddress = "127.0.0.19" + std::to_string(devices_.size() + 1);
        auto device = std::make_unique<SimulatedDevice>(options);
        device->Companion().Store().UseSamplePhone(5);
        // Written after the sample phone is loaded, so that the test's firmware is the one that
        // stands.
        device->Companion().Store().device.firmwareVersion = firmware;
        device->Phone().SetProperty("ro.product.model", model);
        // EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(device->AttachTo(server_.Endpoint()));
        devices_.push_back(std::move(device));
        // The reference is to the object on the heap, so it stays good when devices_ grows, until
        // TearDown clears it.
        return *devices_.back();
    }

    vexa::servicesim::ServiceSimulator services_;
    std::optional<vexa::test::ScopedVariable> temp_;
    std::vector<std::unique_ptr<SimulatedDevice>> devices_;
};

TEST_F(NotavoPhoneTest, SinglePhoneConnectedAndItsNewerFirmwareFound) {
    Attach("Z1", "Z1_V2.1.0_20140301");
    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    NotavoPhone phone(*bridge);
    ASSERT_TRUE(phone.CheckSinglePhone());
    // The check leaves a session open for the firmware questions that follow; CloseCurrentPhone
    // ends it below.
    EXPECT_NE(bridge->GetSession(), nullptr);
    EXPECT_EQ(phone.FirmwareVersion(), L"Z1_V2.1.0_20140301");
    EXPECT_FALSE(phone.DeviceType().empty());
    ASSERT_TRUE(phone.CheckFirmware());
    // The phone reports V2.1.0 and the service offers V2.2.0, so there is something newer to tell
    // of.
    EXPECT_EQ(phone.Notice().version, L"Z1_V2.2.0_20140501");
    EXPECT_FALSE(phone.Notice().sizeMb.empty());
    EXPECT_FALSE(phone.Notice().description.empty());
    phone.CloseCurrentPhone();
    EXPECT_EQ(bridge->GetSession(), nullptr);
}

// The notice program asks with its own agent and no Referer; with the channel switched to beta
// it takes the beta channel's offer as it is, older though it is than the phone's firmware.
TEST_F(NotavoPhoneTest, TheSwitchedChannelsOfferIsTakenWithoutComparingVersions) {
    // The service lines are given again beside the option, and before korInitialize, so that the
    // library starts with both.
    folders_.WriteFile(
        "program/Mobivane.ini",
        "[config]\n" + vexa::test::ServiceSettingsLines(services_) + "FirmwareUpdateOption=2\n");
    Attach("Z1", "Z1_V2.1.0_20140301");
    vexa::IConnectionManager* bridge = korInitialize();
    NotavoPhone phone(*bridge);
    ASSERT_TRUE(phone.CheckSinglePhone());
    // Cleared after the phone is connected, so that the log holds only what CheckFirmware asks.
    services_.Log().Clear();
    ASSERT_TRUE(phone.CheckFirmware());
    EXPECT_EQ(phone.Notice().version, L"Z1_BETA_V2.0.0_20140101");
    const auto queries = services_.Log().Matching("/", vexa::servicesim::kFirmwareInterface);
    // Must be fatal, since queries[0] is read next. Exactly one also shows that the switched
    // channel is asked once, with no second request for the normal one.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].Param("phonetype"), "Z1_BETA");
    EXPECT_EQ(queries[0].Header("user-agent"), "mobivane-agent/1.0");
    EXPECT_EQ(queries[0].Header("referer"), "");
    phone.CloseCurrentPhone();
}

TEST_F(NotavoPhoneTest, ProjectNumberIsCheckedUnderItsModelName) {
    // Only the firmware's prefix differs from the first test; the model property is still Z1.
    Attach("Z1", "P1301_V2.1.0_20140301");
    vexa::IConnectionManager* bridge = korInitialize();
    NotavoPhone phone(*bridge);
    ASSERT_TRUE(phone.CheckSinglePhone());
    EXPECT_TRUE(phone.CheckFirmware()) << "P1301 is asked for as Z1";
    phone.CloseCurrentPhone();
}

TEST_F(NotavoPhoneTest, NoSinglePhoneForRefusedModelsOrTwoPhones) {
    // The firmware is one that the first test accepts, so the refusal comes from the model.
    // PhoneCount is still 1: a refused phone is counted.
    Attach("K512", "Z1_V2.1.0_20140301");
    vexa::IConnectionManager* bridge = korInitialize();
    NotavoPhone phone(*bridge);
    EXPECT_FALSE(phone.CheckSinglePhone());
    EXPECT_EQ(phone.PhoneCount(), 1u);
    EXPECT_EQ(bridge->GetSession(), nullptr);

    // This phone would pass alone, but the refused one beside it still counts, so neither is
    // chosen and no session is opened.
    Attach("Z1", "Z1_V2.1.0_20140301");
    EXPECT_FALSE(phone.CheckSinglePhone());
    EXPECT_EQ(phone.PhoneCount(), 2u);
    EXPECT_EQ(bridge->GetSession(), nullptr);
}

}  // namespace
