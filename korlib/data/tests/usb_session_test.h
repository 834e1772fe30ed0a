// A fixture for tests over a real USB session: Debian's adb server (the bridge test's) with a
// whole simulated phone holding the sample data attached, the companion packages beside the
// program and the device library's session to the phone open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "phonesim/device/simulated_device.h"
#include "platform/base/text_convert.h"

namespace vexa::test {

class UsbSessionTest : public korlib_test::BridgeTest {
  protected:
    // Each test program gives its phone's companion an address of its own.
    explicit UsbSessionTest(const char* companionAddress) : companionAddress_(companionAddress) {}

    void SetUp() override {
        BridgeTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(PrepareUsbSession());
        std::filesystem::create_directories(PhoneRoot());
        // The manager first, as the program makes it: then the phone arrives.
        IConnectionManager* bridge = korInitialize();
        ASSERT_NE(bridge, nullptr);
        phonesim::SimulatedDeviceOptions options;
        options.fileRoot = PhoneRoot();
        options.companionAddress = companionAddress_;
        device_ = std::make_unique<phonesim::SimulatedDevice>(options);
        device_->Companion().Store().UseSamplePhone(2);
        ASSERT_TRUE(device_->AttachTo(server_.Endpoint()));

        int error = -1;
        session_ = bridge->OpenSession(text::Utf8ToWide(device_->Serial()).c_str(), &error);
        ASSERT_NE(session_, nullptr) << error;
        ASSERT_FALSE(session_->IsWifi());
    }
    void TearDown() override {
        korCleanup();
        device_.reset();
    }

    std::filesystem::path PhoneRoot() const {
        return std::filesystem::path(folders_.root()) / "phone";
    }
    std::filesystem::path OnPhone(const std::string& phonePath) const {
        return PhoneRoot() / std::filesystem::path(phonePath).relative_path();
    }

    std::unique_ptr<phonesim::SimulatedDevice> device_;
    TSession* session_ = nullptr;

  private:
    const char* companionAddress_;
};

}  // namespace vexa::test
