// A fixture for data-system tests against the phone simulator: a simulated phone with the
// sample data on a loopback address of the test's own, and a request target that reaches
// it while the link is up.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/request_target.h"
#include "phonesim/simulator.h"

namespace vexa::test {

// What the last error holds before each test, to see that a failure left it alone.
inline constexpr int kUntouchedError = 12345;

class SimulatedPhoneTest : public ::testing::Test {
  protected:
    explicit SimulatedPhoneTest(const char* address)
        : simulator_(phonesim::SimulatorOptions{address, 0}) {}

    void SetUp() override {
        korSetLastError(kUntouchedError);
        simulator_.Store().UseSamplePhone(7);
        ASSERT_TRUE(simulator_.Start());
        target_ = std::make_unique<EndpointRequestTarget>(
            simulator_.Address(), simulator_.ProtocolPort(), [this] { return linkUp_.load(); });
    }

    // Runs f with a section of the phone's store, under the store's lock.
    template <typename Section, typename F>
    auto WithSection(F f) {
        auto lock = simulator_.Store().Lock();
        return f(simulator_.Store().Section<Section>());
    }

    // Replies every request of that module and operation with the given reply.
    void Answer(std::uint8_t module, std::uint8_t operation, phonesim::Reply reply) {
        simulator_.Handlers().Register(
            module, operation,
            [reply](const phonesim::Request&, phonesim::PhoneStore&) { return reply; });
    }

    void SetFaults(phonesim::FaultSwitches faults) { simulator_.SetFaults(faults); }
    static phonesim::FaultSwitches ClosesBeforeReply() {
        phonesim::FaultSwitches faults;
        faults.end = phonesim::ConnectionEnd::kCloseBeforeReply;
        return faults;
    }
    static phonesim::FaultSwitches Silent() {
        phonesim::FaultSwitches faults;
        faults.noReply = true;
        return faults;
    }

    std::size_t RequestCount() { return simulator_.Requests().Count(); }
    phonesim::Request LastRequest() {
        const auto all = simulator_.Requests().All();
        return all.empty() ? phonesim::Request{} : all.back();
    }

    phonesim::PhoneSimulator simulator_;
    std::unique_ptr<EndpointRequestTarget> target_;
    std::atomic<bool> linkUp_{true};
};

// A target whose connection never connected, so that sending on it fails.
class UnsendableTarget final : public RequestTarget {
  public:
    CCommandSocket* CreateCommandSocket() override { return new CCommandSocket("127.0.0.1", 1); }
};

}  // namespace vexa::test
