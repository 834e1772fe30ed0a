// A Wi-Fi session with the phone simulator, for tests of what runs over a session: the
// simulator (its sample phone) on a loopback address of the test's own, found through its
// discovery face. No bridge program is named, so no adb server is started or stopped.
//
// Header only: the test links the phone simulator and the device library (shared or
// static) it wants.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/simulator.h"
#include "testsupport/open_wifi_session.h"
#include "testsupport/temp_folders.h"

namespace vexa::test {

class SimulatedWifiSessionTest : public TempFoldersTest {
  protected:
    // `address`: a loopback address no other test uses; `sampleSeed`: the sample phone's.
    explicit SimulatedWifiSessionTest(const char* address, std::uint32_t sampleSeed = 3)
        : address_(address),
          sampleSeed_(sampleSeed),
          phone_(phonesim::SimulatorOptions{address, 0}) {}

    void SetUp() override {
        phone_.Store().UseSamplePhone(sampleSeed_);
        ASSERT_TRUE(phone_.Start());
        ASSERT_TRUE(phone_.Discovery().Start(address_, 0));
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                               std::to_string(phone_.ProtocolPort()) +
                               "\n[discovery]\nAddress=" + address_ +
                               "\nPort=" + std::to_string(phone_.Discovery().Port()) + "\n");
        bridge_ = korInitialize();
        ASSERT_NE(bridge_, nullptr);
        int error = -1;
        session_ = OpenWifiSessionWithin(bridge_, L"1234", &error);
        ASSERT_NE(session_, nullptr) << "error " << error;
    }
    void TearDown() override { korCleanup(); }

    const std::string address_;
    const std::uint32_t sampleSeed_;
    phonesim::PhoneSimulator phone_;
    IConnectionManager* bridge_ = nullptr;
    TSession* session_ = nullptr;
};

}  // namespace vexa::test
