// A fixture with one private adb server for the whole suite and, per test, a simulated
// phone whose file tree is a fresh folder, attached to that server with "adb connect".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "phonesim/adb/adb_device.h"
#include "phonesim/adb/simulated_phone.h"
#include "phonesim/adb/tests/host_client.h"
#include "platform/base/process.h"
#include "testsupport/adb_server.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim::adb::test {

class AttachedPhoneTest : public ::testing::Test {
  protected:
    // One server for the suite, with a home of its own for its key pair.
    static void SetUpTestSuite() {
        suiteFolders_ = new vexa::test::TempFolders;
        server_ = new vexa::test::AdbServer;
        server_->Start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete suiteFolders_;
        suiteFolders_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server_->IsRunning()) << server_->Error();
        phoneRoot_ = folders_.root() + "/phone";
        std::filesystem::create_directories(phoneRoot_);
        phone_ = std::make_unique<SimulatedPhone>(phoneRoot_);
    }

    void TearDown() override { Detach(); }

    // Starts the device without attaching it.
    bool StartPhone(AdbDeviceOptions options = {}) {
        Detach();
        device_ = std::make_unique<AdbDevice>(*phone_, options);
        return device_->Start();
    }

    // Starts the device and attaches it; the device is online when this returns true.
    bool AttachPhone(AdbDeviceOptions options = {}) {
        if (!StartPhone(options)) {
            return false;
        }
        const platform::RunResult connect = server_->RunClient({"connect", serial()});
        return connect.output.find("connected to") != std::string::npos &&
               vexa::test::WaitForAdbState(server_->Endpoint(), serial(), "device");
    }

    void Detach() {
        if (device_) {
            server_->RunClient({"disconnect", serial()});
            device_->Stop();
            device_.reset();
        }
    }

    std::string serial() const { return device_->serial(); }
    // "adb -P PORT -s SERIAL args...".
    platform::RunResult AdbOnPhone(std::vector<std::string> args) {
        args.insert(args.begin(), {"-s", serial()});
        return server_->RunClient(std::move(args));
    }
    // The output of a shell service opened as the suite's bridge client opens it.
    std::string Shell(const std::string& command) {
        return ShellOutput(server_->Endpoint(), serial(), command);
    }
    std::string PhoneFile(const std::string& phonePath) const { return phoneRoot_ + phonePath; }

    static vexa::test::TempFolders* suiteFolders_;
    static vexa::test::AdbServer* server_;
    vexa::test::TempFolders folders_;
    std::string phoneRoot_;
    std::unique_ptr<SimulatedPhone> phone_;
    std::unique_ptr<AdbDevice> device_;
};

}  // namespace vexa::phonesim::adb::test
